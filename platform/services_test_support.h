// Helpers for the tests of the run-time services: a front end that plays a list
// of actions, one per step, and a cell-by-cell view of the text plane.
#ifndef KAZMAP_PLATFORM_SERVICES_TEST_SUPPORT_H_
#define KAZMAP_PLATFORM_SERVICES_TEST_SUPPORT_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/text_plane.h"
#include "platform/runtime.h"
#include "platform/services.h"

namespace kazmap::platform::services_testing {

// The part of a program the tests' call sites belong to, named and
// numbered as the main program is, so that the reports read as its own.
inline constexpr ProgramPart kTestProgram{"KAZMAP  ", 0x0001, true};
// The call site that tests hand to the operations that can fail.
inline constexpr Routine kTestRoutine{kTestProgram, "MainFlow"};
inline constexpr CallSite kSite{kTestRoutine};

// Thrown by StepFrontEnd when a step comes and no action is left: a test that
// would otherwise wait for ever fails instead.
struct OutOfSteps {};

// Plays one queued action at each step of the machine.
class StepFrontEnd : public pc98::FrontEnd {
 public:
  using Action = std::function<void(pc98::Machine&)>;

  void Then(Action action) { actions_.push_back(std::move(action)); }
  void ThenKey(const pc98::Keystroke& k) {
    Then([k](pc98::Machine& m) { m.keyboard.Arrive(k); });
  }
  void ThenNothing(int steps = 1) {
    for (int i = 0; i < steps; ++i) Then([](pc98::Machine&) {});
  }

  void Step(pc98::Machine& m) override {
    ++steps_;
    if (actions_.empty()) throw OutOfSteps{};
    Action a = std::move(actions_.front());
    actions_.pop_front();
    a(m);
  }

  int steps() const { return steps_; }
  std::size_t left() const { return actions_.size(); }

 private:
  std::deque<Action> actions_;
  int steps_ = 0;
};

// Keystrokes as the keyboard delivers them.
// A keystroke at every step, so that the key prompt after an error ends.
class KeyEveryStep : public pc98::FrontEnd {
 public:
  void Step(pc98::Machine& m) override {
    m.keyboard.Arrive(pc98::Keystroke::Char(' '));
  }
};

inline pc98::Keystroke CharKey(std::uint8_t c, std::uint8_t mods = 0) {
  return pc98::Keystroke::Char(c, mods);
}
inline pc98::Keystroke DoubleKey(std::uint8_t lead, std::uint8_t trail) {
  return pc98::Keystroke::Double(lead, trail);
}
inline pc98::Keystroke NamedKey(pc98::Key key, std::uint8_t mods = 0) {
  return pc98::Keystroke::Named(key, mods);
}
inline pc98::Keystroke CtrlKey(char letter) {
  return CharKey(static_cast<std::uint8_t>(letter & 0x1F), pc98::kCtrl);
}

// A machine with the services over it and a StepFrontEnd, built fresh for each
// test.
struct Rig {
  explicit Rig(const pc98::MachineConfig& config = {})
      : machine(std::make_unique<pc98::Machine>(config)),
        services(std::make_unique<Services>(*machine)) {
    machine->SetFrontEnd(&host);
  }
  StepFrontEnd host;
  std::unique_ptr<pc98::Machine> machine;
  std::unique_ptr<Services> services;

  pc98::Machine& m() { return *machine; }
  Services& f() { return *services; }
  std::string console() const {
    const auto& r = machine->console.output_record();
    return std::string(r.begin(), r.end());
  }
};

// Runs body, which must end the program; returns how it ended. A body that
// returns gives an ending of error -1 so that the comparison fails.
inline Ending EndingOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramEnded& ended) {
    return ended.ending;
  }
  return Ending{Ending::Kind::kError, -1};
}

inline Ending ErrorEnding(int n) { return Ending{Ending::Kind::kError, n}; }
inline Ending BreakEnding() { return Ending{Ending::Kind::kBreak, 0}; }

// One row of the text plane, cell by cell, as Shift-JIS bytes: a single
// cell its byte, a double-byte character its two bytes. A half whose other
// half is missing shows as '<' (left) or '>' (right), so that a stray half
// never looks like a proper character.
inline std::string CellRow(const pc98::TextPlane& text, int row) {
  std::string s;
  for (int col = 1; col <= pc98::kTextColumns; ++col) {
    const pc98::Cell& c = text.at(row, col);
    if (c.half == pc98::CellHalf::kLeft && col < pc98::kTextColumns &&
        text.at(row, col + 1).half == pc98::CellHalf::kRight) {
      s += static_cast<char>(c.code);
      s += static_cast<char>(text.at(row, col + 1).code);
      ++col;
    } else if (c.half == pc98::CellHalf::kLeft) {
      s += '<';
    } else if (c.half == pc98::CellHalf::kRight) {
      s += '>';
    } else {
      s += static_cast<char>(c.code);
    }
  }
  return s;
}

// Text (Shift-JIS bytes) placed from column from_col, blanks around it, to
// the full width of 80 bytes.
inline std::string Padded(std::string_view text, int from_col = 1) {
  std::string s(static_cast<std::size_t>(from_col - 1), ' ');
  s += text;
  if (s.size() < pc98::kTextColumns) s.resize(pc98::kTextColumns, ' ');
  return s;
}

}  // namespace kazmap::platform::services_testing

#endif  // KAZMAP_PLATFORM_SERVICES_TEST_SUPPORT_H_
