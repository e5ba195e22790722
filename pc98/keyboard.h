// The keyboard: keystrokes as the PC-98 keyboard delivers them, the
// keyboard buffer with a handler chained in front of the system's, and the
// STOP key, which has an interrupt of its own and never enters the buffer.
#ifndef KAZMAP_PC98_KEYBOARD_H_
#define KAZMAP_PC98_KEYBOARD_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

namespace kazmap::pc98 {

enum class Key : std::uint8_t {
  kChar,  // a character key or input-method text: its bytes are the text
  kReturn,
  kEsc,
  kTab,
  kBs,
  kIns,
  kDel,
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,  // HOME/CLR
  kHelp,
  kRollUp,
  kRollDown,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kCopy,
  kStop,
};

inline constexpr std::uint8_t kShift = 1;
inline constexpr std::uint8_t kCtrl = 2;
inline constexpr std::uint8_t kGrph = 4;

struct Keystroke {
  // A character key: its one byte (a second one for a double-byte
  // character), CTRL already applied by the caller.
  static Keystroke Char(std::uint8_t byte, std::uint8_t mods = 0);
  static Keystroke Double(std::uint8_t lead, std::uint8_t trail);
  // Any other key: RETURN, ESC, TAB and BS with the byte they send, the
  // rest without bytes of their own.
  static Keystroke Named(Key key, std::uint8_t mods = 0);

  Key key = Key::kChar;
  std::uint8_t mods = 0;
  // For kChar the one or two Shift-JIS bytes typed (CTRL already applied:
  // CTRL+C is 0x03); for the control keys their byte (RETURN 0x0D, ESC 0x1B,
  // TAB 0x09, BS 0x08); unused for the function and editing keys, whose
  // bytes come from the console's key assignments.
  std::uint8_t bytes[2] = {0, 0};
  std::uint8_t length = 0;
  bool operator==(const Keystroke&) const = default;
};

// The byte a control key sends: RETURN 0x0D, ESC 0x1B, TAB 0x09, BS 0x08;
// 0 for every other key.
std::uint8_t ControlByte(Key key);

// Text as the input method delivers it: each Shift-JIS character one
// keystroke of its one or two bytes.
std::vector<Keystroke> KeystrokesFromSjis(std::string_view sjis);

// The keyboard buffer. A keystroke that arrives passes the chained handler
// first, which may take it out; the STOP key goes to the STOP handler only.
class KeyboardBuffer {
 public:
  // Returns true when the keystroke stays in the buffer.
  using Handler = std::function<bool(const Keystroke&)>;
  using StopHandler = std::function<void()>;

  static constexpr std::size_t kCapacity = 16;

  // A keystroke (or the STOP key) arrives from the hardware.
  void Arrive(const Keystroke& k);

  bool empty() const { return queue_.empty(); }
  std::size_t size() const { return queue_.size(); }
  // Takes the oldest keystroke; the buffer must not be empty.
  Keystroke Take();
  void Clear() { queue_.clear(); }

  void SetHandler(Handler h) { handler_ = std::move(h); }
  void SetStopHandler(StopHandler h) { stop_handler_ = std::move(h); }
  bool has_handler() const { return static_cast<bool>(handler_); }
  bool has_stop_handler() const { return static_cast<bool>(stop_handler_); }

 private:
  std::deque<Keystroke> queue_;
  Handler handler_;
  StopHandler stop_handler_;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_KEYBOARD_H_
