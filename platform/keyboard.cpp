/*
 * Turns keystrokes into the one or two bytes the program reads, and picks out the keys that break,
 * pause or toggle echo. The handlers do no work themselves: they only set bits in state_, and
 * TakeRequests acts on them when the program polls. ReadWaitingKey takes its bytes from redirected
 * input or from the console, where it also filters keys. RestoreAssignments does nothing unless
 * InitKeyboard has run, and the keystroke handler is not installed before the first poll.
 */
#include "platform/keyboard.h"

#include "platform/services.h"

namespace kazmap::platform {

namespace {

using pc98::AssignedKey;
using pc98::Key;

constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kCtrlS = 0x13;

// The initialiser list keeps the leading NUL, so Code(0x3B) is two chars long: 00 3B.
std::string Code(std::uint8_t code) { return std::string{'\0', char(code)}; }

// The two-byte codes ReadKey passes on; the editing keys among them are
// dropped with CTRL or GRPH held.
bool IsKnownCode(std::uint8_t code) {
  // The ranges are F1 to F10 plain (0x3B + 9 = 0x44) and shifted (0x54 + 9 = 0x5D). A code added
  // to SurfaceKeyAssignments must be added here too, or ReadWaitingKey drops it.
  return (code >= 0x3B && code <= 0x44) || (code >= 0x54 && code <= 0x5D) ||
         code == 0x51 || code == 0x49 || code == 0x52 || code == 0x53 ||
         code == 0x48 || code == 0x4B || code == 0x4D || code == 0x50 ||
         code == 0x47 || code == 0x4F;
}

bool IsEditingCode(std::uint8_t code) {
  return code == 0x51 || code == 0x49 || code == 0x52 || code == 0x53 ||
         code == 0x48 || code == 0x4B || code == 0x4D || code == 0x50 ||
         code == 0x47 || code == 0x4F;
}

bool IsCharByte(const pc98::Keystroke& k, std::uint8_t b) {
  return k.key == Key::kChar && k.length == 1 && k.bytes[0] == b &&
         (k.mods & pc98::kGrph) == 0;
}

}  // namespace

pc98::KeyAssignments SurfaceKeyAssignments() {
  pc98::KeyAssignments a;
  auto slot = [&](AssignedKey k) -> std::string& {
    return a[static_cast<std::size_t>(k)];
  };
  for (int i = 0; i < 10; ++i) {
    a[static_cast<std::size_t>(AssignedKey::kF1) + i] =
        Code(static_cast<std::uint8_t>(0x3B + i));
    a[static_cast<std::size_t>(AssignedKey::kShiftF1) + i] =
        Code(static_cast<std::uint8_t>(0x54 + i));
  }
  slot(AssignedKey::kRollUp) = Code(0x51);
  slot(AssignedKey::kRollDown) = Code(0x49);
  slot(AssignedKey::kIns) = Code(0x52);
  slot(AssignedKey::kDel) = Code(0x53);
  slot(AssignedKey::kUp) = Code(0x48);
  slot(AssignedKey::kLeft) = Code(0x4B);
  slot(AssignedKey::kRight) = Code(0x4D);
  slot(AssignedKey::kDown) = Code(0x50);
  slot(AssignedKey::kHome) = Code(0x47);
  slot(AssignedKey::kShiftHome) = Code(0x47);
  slot(AssignedKey::kHelp) = Code(0x4F);
  // COPY has no assignment of its own: it sends nothing.
  slot(AssignedKey::kCopy) = "";
  return a;
}

Keyboard::Keyboard(Services& services)
    : services_(services), m_(services.machine) {}

void Keyboard::InitKeyboard() {
  // A second run would save the program's own assignments in saved_, and the console's would be
  // lost.
  if (initialised_) return;
  initialised_ = true;
  saved_ = m_.console.assignments();
  m_.console.SetAssignments(SurfaceKeyAssignments());
  m_.keyboard.SetStopHandler([this] {
    Set(kPaused, false);
    Set(kBreakRequested, true);
  });
}

bool Keyboard::Handle(const pc98::Keystroke& k) {
  if (IsCharByte(k, kCtrlC)) {
    if (Has(kPaused)) {
      // While paused, CTRL+C only ends the pause; no break follows.
      Set(kPauseToggleRequested, true);
    } else {
      Set(kBreakRequested, true);
    }
    return false;
  }
  if (IsCharByte(k, kCtrlS)) {
    if (!Has(kPaused)) Set(kPauseToggleRequested, true);
    return false;
  }
  if (k.key == Key::kCopy && (k.mods & pc98::kCtrl) != 0) {
    Set(kEchoToggleRequested, true);
    // Kept in the buffer: COPY sends an empty string, which ReadWaitingKey skips.
    return true;
  }
  if (Has(kPaused)) {
    // The key that ends the pause is swallowed; INS is too, but the pause goes on.
    if (k.key != Key::kIns) Set(kPauseToggleRequested, true);
    return false;
  }
  return true;
}

void Keyboard::TakeRequests() {
  if (Has(kHandlerMissing)) {
    Set(kHandlerMissing, false);
    m_.keyboard.SetHandler(
        [this](const pc98::Keystroke& k) { return Handle(k); });
  }
  for (;;) {
    if (Has(kEchoToggleRequested)) {
      Set(kEchoToggleRequested, false);
      echo_on_ = !echo_on_;
    }
    if (Has(kPauseToggleRequested)) {
      Set(kPauseToggleRequested, false);
      Set(kPaused, !Has(kPaused));
    }
    if (Has(kBreakRequested)) {
      // Both bits are cleared before Break(), which need not return here. The toggle taken just
      // above may have set kPaused, as when CTRL+S and then STOP arrive before one poll.
      Set(kBreakRequested, false);
      Set(kPaused, false);
      services_.runtime.Break();
    }
    if (!Has(kPaused)) return;
    // Paused: the program stands still; the machine goes on.
    m_.Step();
  }
}

std::string Keyboard::ReadWaitingKey() {
  if (m_.dos.input_redirected()) {
    const auto b = m_.dos.ReadInputByte();
    // EndProgram must not return: *b below needs a value.
    if (!b) services_.runtime.EndProgram();
    std::string key(1, static_cast<char>(*b));
    if (pc98::IsLeadByte(*b)) {
      if (const auto second = m_.dos.ReadInputByte()) {
        key.push_back(static_cast<char>(*second));
      }
    }
    return key;
  }
  for (;;) {
    const auto k = m_.console.ReadKeyNoWait();
    if (!k) return {};
    const std::string& bytes = k->bytes;
    if (bytes.empty()) continue;
    const bool grph = (k->mods & pc98::kGrph) != 0;
    const bool ctrl = (k->mods & pc98::kCtrl) != 0;
    if (bytes.size() == 2 && bytes[0] == '\0') {
      const auto code = static_cast<std::uint8_t>(bytes[1]);
      if (!IsKnownCode(code)) continue;
      if ((ctrl || grph) && IsEditingCode(code)) continue;
      return bytes;
    }
    // These keys send plain one-byte strings, so they are told apart by key, not by code.
    if (grph && (k->key == Key::kEsc || k->key == Key::kBs ||
                 k->key == Key::kTab || k->key == Key::kReturn)) {
      continue;
    }
    // A longer string (an assignment of the system's) gives its first two
    // bytes at most: the program reads one keystroke at a time.
    return bytes.size() > 2 ? bytes.substr(0, 2) : bytes;
  }
}

void Keyboard::RemoveHandlers() {
  m_.keyboard.SetHandler(nullptr);
  m_.keyboard.SetStopHandler(nullptr);
  // The next PollBreak would install the keystroke handler again.
  Set(kHandlerMissing, true);
}

void Keyboard::RestoreAssignments() {
  if (initialised_) m_.console.SetAssignments(saved_);
}

}  // namespace kazmap::platform
