// The system console: byte output with the escape sequences the program
// uses, shown on the text plane at its cursor (or sent to redirected
// standard output), and key input without waiting and without echo,
// translated through the console's key assignments.
#ifndef KAZMAP_PC98_CONSOLE_H_
#define KAZMAP_PC98_CONSOLE_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc98/keyboard.h"
#include "pc98/text_plane.h"

namespace kazmap::pc98 {

// The keys whose bytes the console's key assignments decide.
enum class AssignedKey : std::uint8_t {
  kF1,            // .. kF10 follow in order
  kShiftF1 = 10,  // .. kShiftF10 follow in order
  kRollUp = 20,
  kRollDown,
  kIns,
  kDel,
  kUp,
  kLeft,
  kRight,
  kDown,
  kHome,
  kShiftHome,
  kHelp,
  kCopy,
  kCount,
};

// Each key's string; an empty string sends nothing.
using KeyAssignments =
    std::array<std::string, static_cast<std::size_t>(AssignedKey::kCount)>;

// What the system assigns when no program has changed anything.
KeyAssignments SystemKeyAssignments();

// One key read from the console: the bytes it sends and the modifiers that
// were held when it was typed.
struct ConsoleKey {
  Key key = Key::kChar;
  std::uint8_t mods = 0;
  std::string bytes;
};

class Console {
 public:
  using ByteSink = std::function<void(std::uint8_t)>;

  Console(TextPlane& text, KeyboardBuffer& keyboard)
      : text_(text),
        keyboard_(keyboard),
        assignments_(SystemKeyAssignments()) {}

  // Console output of one byte. Every byte goes to the output record;
  // with standard output redirected it goes to that sink instead of the
  // text plane.
  void Write(std::uint8_t b);
  void Write(std::string_view bytes) {
    for (char c : bytes) Write(static_cast<std::uint8_t>(c));
  }
  void RedirectOutput(ByteSink sink) { redirected_out_ = std::move(sink); }
  bool output_redirected() const { return static_cast<bool>(redirected_out_); }
  // The output record: kept in memory, or handed byte by byte to a sink of
  // the host's (a dump file that grows with it) once one is given.
  void SetRecordSink(ByteSink sink) { record_sink_ = std::move(sink); }
  bool record_in_sink() const { return static_cast<bool>(record_sink_); }
  const std::vector<std::uint8_t>& output_record() const { return record_; }

  bool function_key_display() const { return fkey_display_; }

  // Key input without waiting and without echo: the oldest keystroke with
  // the bytes it sends under the current assignments, or nothing.
  std::optional<ConsoleKey> ReadKeyNoWait();
  bool KeyWaiting() const { return !keyboard_.empty(); }
  void DiscardKeys() { keyboard_.Clear(); }

  // Set while a program waits at the console for a keystroke it will not
  // use (a key prompt), so that a host knows what closing the window means.
  bool awaiting_key() const { return awaiting_key_; }
  void SetAwaitingKey(bool on) { awaiting_key_ = on; }

  // Writes to the display even while standard output is redirected: the
  // cursor probes of the screen set-up talk to the display itself.
  void WriteToDisplay(std::string_view bytes);

  const KeyAssignments& assignments() const { return assignments_; }
  void SetAssignments(const KeyAssignments& a) { assignments_ = a; }

 private:
  void Record(std::uint8_t b) {
    if (record_sink_) {
      record_sink_(b);
    } else {
      record_.push_back(b);
    }
  }
  void Interpret(std::uint8_t b);
  void Execute(std::uint8_t final_byte);
  void Show(std::uint8_t b);

  TextPlane& text_;
  KeyboardBuffer& keyboard_;
  KeyAssignments assignments_;
  ByteSink redirected_out_;
  ByteSink record_sink_;
  std::vector<std::uint8_t> record_;
  bool fkey_display_ = true;
  bool awaiting_key_ = false;
  // Escape sequence being read: empty when none.
  std::string escape_;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_CONSOLE_H_
