// The INT 33h mouse driver: it follows the mouse the host feeds it, keeps
// the pointer within its limits, counts presses and releases, and keeps the
// state its pointer is drawn from (position and visibility). The renderer
// draws the pointer over the display from x(), y() and shown(); the pointer
// is never part of the graphics plane. Functions 0 to 8 and 10 are answered.
//
// What the driver does with input it cannot use as given:
// - limits given maximum first (functions 7 and 8) are swapped into order;
// - every position (set by function 4, by the host's Move, or standing when
//   new limits arrive) is clipped into the limits;
// - a press or release of a button that is already down or up is no event;
// - functions 5 and 6 for a button number other than 0, 1 or 2 answer a count
//   of 0 and leave CX and DX as they came;
// - any function number it does not know returns the registers unchanged.
#ifndef KAZMAP_PC98_MOUSE_DRIVER_H_
#define KAZMAP_PC98_MOUSE_DRIVER_H_

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pc98/damage.h"
#include "pc98/registers.h"

namespace kazmap::pc98 {

// One driver call as issued and as answered.
struct MouseLogEntry {
  Registers in, out;
};

// One line of the register-traffic dump: "AX BX CX DX -> AX BX CX DX", each
// register in signed decimal, without a line end.
std::string FormatLogEntry(const MouseLogEntry& entry);

class MouseDriver {
 public:
  // The state after a reset: full-screen limits, the pointer hidden at the
  // centre of the screen, no buttons down, no counts.
  static constexpr int kScreenMaxX = 639;
  static constexpr int kScreenMaxY = 399;
  static constexpr int kCentreX = 320;
  static constexpr int kCentreY = 200;
  // The buttons followed: 0 left, 1 right, 2 middle (bits 0, 1 and 2 of
  // the button word). Function 0 reports two buttons, as compatible drivers
  // do even for a three-button mouse; the middle one still shows in bit 2.
  static constexpr int kButtons = 3;
  static constexpr int kReportedButtons = 2;
  // The box the pointer's bitmap covers, its hotspot (the pointer's
  // position) in the top-left corner.
  static constexpr int kPointerWidth = 12;
  static constexpr int kPointerHeight = 19;

  explicit MouseDriver(bool present = true);

  // The interrupt: registers as loaded, changed in place to what the driver
  // returns. Without a driver every call returns the registers unchanged
  // but for AX = 0 on function 0. Every call is logged while logging is on,
  // with or without a driver.
  //
  // 0 reset: AX = -1 (0xFFFF), BX = 2 (buttons); limits, position and counts
  //   back to the reset state, the pointer hidden. The buttons held stay as
  //   they are (they follow the hardware).
  // 1 show, 2 hide: a show level as in the usual drivers: reset sets it to
  //   -1 (hidden), 2 lowers it, 1 raises it up to 0; the pointer is shown
  //   at level 0. Callers that alternate strictly see a plain switch.
  // 3: BX button word (bit 0 left, bit 1 right), CX x, DX y.
  // 4: the pointer to (CX, DX), clipped into the limits.
  // 5, 6 for the button in BX (0 left, 1 right): AX button word now, BX
  //   presses (releases) since the last such call for that button, which
  //   starts counting again from 0, CX and DX where the last one happened.
  // 7, 8: horizontal, vertical limits CX..DX (signed).
  // 10: text pointer: accepted, no effect (there is no text pointer over
  //   the graphics display).
  // Before functions 3, 5 and 6 answer, the reading hook runs.
  void Interrupt(Registers& regs) {
    if (log_enabled_) {
      LoggedInterrupt(regs);
    } else {
      Answer(regs);
    }
  }

  // Called before functions 3, 5 and 6 answer: each mouse reading is a
  // moment at which the host may deliver new input.
  void SetReadingHook(std::function<void()> hook) {
    reading_hook_ = std::move(hook);
  }

  // The host's side: the mouse moves (the driver applies its limits) and
  // its buttons (0 left, 1 right, 2 middle; other numbers are ignored) go
  // down and up.
  // They act with or without a driver (the hardware is there either way).
  void Move(int x, int y);
  void Press(int button);
  void Release(int button);

  bool present() const { return present_; }
  int x() const { return x_; }
  int y() const { return y_; }
  bool shown() const { return show_level_ == 0; }
  int buttons() const { return buttons_; }
  int min_x() const { return min_x_; }
  int max_x() const { return max_x_; }
  int min_y() const { return min_y_; }
  int max_y() const { return max_y_; }

  // The register traffic, logged only while logging is on: kept in
  // memory, or handed entry by entry to a sink of the host's (a dump file
  // that grows with it) once one is given.
  using LogSink = std::function<void(const MouseLogEntry&)>;
  void EnableLog(bool on) { log_enabled_ = on; }
  void SetLogSink(LogSink sink) { log_sink_ = std::move(sink); }
  bool log_in_sink() const { return static_cast<bool>(log_sink_); }
  const std::vector<MouseLogEntry>& log() const { return log_; }
  void ClearLog() { log_.clear(); }

  // Bumped when the pointer's position or visibility changes.
  std::uint64_t generation() const { return generation_; }

  // From now on the pointer's boxes go to `damage` when the shown pointer
  // moves (where it was and where it is) and when it is shown or hidden
  // (none: not recorded).
  void AttachDamage(Damage* damage) { damage_ = damage; }

 private:
  void Answer(Registers& regs);
  // Interrupt with the call and its answer logged.
  void LoggedInterrupt(Registers& regs);
  void Reset();
  void AnswerButtonInfo(Registers& regs, int counts[kButtons],
                        const int xs[kButtons], const int ys[kButtons]);
  // Puts the pointer at (x, y) clipped into the limits.
  void Place(int x, int y);
  void SetShowLevel(int level);
  void MarkPointer() {
    if (damage_ != nullptr) {
      damage_->Add(x_, y_, kPointerWidth, kPointerHeight);
    }
  }

  bool present_;
  int x_ = kCentreX, y_ = kCentreY;
  int min_x_ = 0, max_x_ = kScreenMaxX, min_y_ = 0, max_y_ = kScreenMaxY;
  int buttons_ = 0;
  int show_level_ = -1;
  int press_count_[kButtons] = {};
  int release_count_[kButtons] = {};
  int press_x_[kButtons] = {}, press_y_[kButtons] = {};
  int release_x_[kButtons] = {}, release_y_[kButtons] = {};
  std::function<void()> reading_hook_;
  bool log_enabled_ = false;
  LogSink log_sink_;
  std::vector<MouseLogEntry> log_;
  std::uint64_t generation_ = 0;
  Damage* damage_ = nullptr;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_MOUSE_DRIVER_H_
