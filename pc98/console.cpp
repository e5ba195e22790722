/*
 * Turns program output into text plane changes and keystrokes into the bytes a program reads.
 * Output is recorded first, then goes to the redirect sink or byte by byte through Interpret,
 * which either gathers an escape sequence for Execute or passes the byte to Show. The partial
 * sequence is kept between calls, so one may be split over several writes. Input takes a keystroke
 * from the keyboard buffer and replaces its bytes when the key has an assignment.
 */
#include "pc98/console.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace kazmap::pc98 {

namespace {

std::size_t Slot(AssignedKey k) { return static_cast<std::size_t>(k); }

// Gives the assignment slot for a key, or nothing when the keystroke's own bytes count. Shift
// selects another slot only for F1 to F10 and Home: shifted F3 gives 10 + 2 = 12, two past
// kShiftF1.
std::optional<AssignedKey> AssignedFor(Key key, std::uint8_t mods) {
  const bool shift = (mods & kShift) != 0;
  if (key >= Key::kF1 && key <= Key::kF10) {
    const int n = static_cast<int>(key) - static_cast<int>(Key::kF1);
    return static_cast<AssignedKey>((shift ? 10 : 0) + n);
  }
  switch (key) {
    case Key::kRollUp:
      return AssignedKey::kRollUp;
    case Key::kRollDown:
      return AssignedKey::kRollDown;
    case Key::kIns:
      return AssignedKey::kIns;
    case Key::kDel:
      return AssignedKey::kDel;
    case Key::kUp:
      return AssignedKey::kUp;
    case Key::kLeft:
      return AssignedKey::kLeft;
    case Key::kRight:
      return AssignedKey::kRight;
    case Key::kDown:
      return AssignedKey::kDown;
    case Key::kHome:
      return shift ? AssignedKey::kShiftHome : AssignedKey::kHome;
    case Key::kHelp:
      return AssignedKey::kHelp;
    case Key::kCopy:
      return AssignedKey::kCopy;
    default:
      return std::nullopt;
  }
}

}  // namespace

KeyAssignments SystemKeyAssignments() {
  struct Assignment {
    AssignedKey key;
    std::string_view bytes;
  };
  static constexpr Assignment kEditingKeys[] = {
      {AssignedKey::kRollUp, "\x12"}, {AssignedKey::kRollDown, "\x0e"},
      {AssignedKey::kIns, "\x1bP"},   {AssignedKey::kDel, "\x7f"},
      {AssignedKey::kUp, "\x0b"},     {AssignedKey::kLeft, "\x08"},
      {AssignedKey::kRight, "\x0c"},  {AssignedKey::kDown, "\x0a"},
      {AssignedKey::kHome, "\x1e"},   {AssignedKey::kShiftHome, "\x1a"},
      {AssignedKey::kHelp, ""},       {AssignedKey::kCopy, ""},
  };
  // Each string is built whole and moved in, rather than copied over the
  // slot's own buffer.
  KeyAssignments a;
  for (int i = 0; i < 10; ++i) {
    a[Slot(AssignedKey::kF1) + i] = std::string{'\x1b', char('S' + i)};
    a[Slot(AssignedKey::kShiftF1) + i] = std::string{'\x1b', char('c' + i)};
  }
  for (const auto& [key, bytes] : kEditingKeys)
    a[Slot(key)] = std::string(bytes);
  return a;
}

void Console::WriteToDisplay(std::string_view bytes) {
  for (char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    Record(b);
    Interpret(b);
  }
}

void Console::Write(std::uint8_t b) {
  Record(b);
  // Redirected bytes skip Interpret, so a half-read sequence waits unchanged until display output
  // resumes.
  if (redirected_out_) {
    redirected_out_(b);
    return;
  }
  Interpret(b);
}

void Console::Interpret(std::uint8_t b) {
  if (!escape_.empty()) {
    // The '[' is itself between 0x40 and 0x7E, so a final byte is looked for only from the third
    // byte on.
    escape_.push_back(static_cast<char>(b));
    // ESC x, or ESC [ parameters and a final byte from 0x40 to 0x7E.
    if (escape_.size() == 2 && b != '[') {
      escape_.clear();
    } else if (escape_.size() > 2 && b >= 0x40 && b <= 0x7E) {
      Execute(b);
      escape_.clear();
    } else if (escape_.size() > 32) {
      // An unfinished sequence is dropped at its 33rd byte; later bytes show as text again.
      escape_.clear();
    }
    return;
  }
  if (b == 0x1B) {
    escape_.assign(1, '\x1b');
    return;
  }
  Show(b);
}

void Console::Show(std::uint8_t b) {
  if (b == 0x0D) {
    text_.ClearPendingLead();
    text_.CarriageReturn();
  } else if (b == 0x0A) {
    text_.ClearPendingLead();
    text_.LineFeed();
  } else if (b >= 0x20 || b == 0) {
    text_.PutByte(b == 0 ? 0x20 : b);
  }
  // Other control bytes show nothing.
}

void Console::Execute(std::uint8_t final_byte) {
  // Interpret calls this with at least three bytes held, so the length cannot wrap. ESC [5;10H
  // leaves "5;10".
  const std::string params = escape_.substr(2, escape_.size() - 3);
  if (final_byte == 'H' || final_byte == 'f') {
    int row = 1, col = 1;
    const auto semi = params.find(';');
    if (!params.empty()) row = std::atoi(params.substr(0, semi).c_str());
    if (semi != std::string::npos)
      col = std::atoi(params.substr(semi + 1).c_str());
    // Missing or zero numbers become 1: "5" means row 5, column 1, and ";7" means row 1, column 7.
    text_.SetCursor(row < 1 ? 1 : row,
                    col < 1 ? 1 : (col > kTextColumns ? kTextColumns : col));
  } else if (params == ">1" && final_byte == 'h') {
    fkey_display_ = false;
    text_.Touch();
  } else if (params == ">1" && final_byte == 'l') {
    fkey_display_ = true;
    text_.Touch();
  } else if (params == ">5" && final_byte == 'h') {
    text_.SetCursorVisible(false);
  } else if (params == ">5" && final_byte == 'l') {
    text_.SetCursorVisible(true);
  }
}

std::optional<ConsoleKey> Console::ReadKeyNoWait() {
  if (keyboard_.empty()) return std::nullopt;
  const Keystroke k = keyboard_.Take();
  ConsoleKey out{k.key, k.mods, {}};
  if (auto slot = AssignedFor(k.key, k.mods)) {
    // An empty assignment still returns the key and its modifiers, just with no bytes.
    out.bytes = assignments_[Slot(*slot)];
  } else {
    out.bytes.assign(reinterpret_cast<const char*>(k.bytes), k.length);
  }
  return out;
}

}  // namespace kazmap::pc98
