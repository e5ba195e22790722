// The window's key table, declared once: which PC keys reach which PC-98
// keys, and the window's own keys. MapKeyDown and --help come from it; a
// test holds the key tables of the docs and the manual page to it. Also
// how the system's text input becomes keystrokes.
#ifndef KAZMAP_FRONTEND_KEY_TABLE_H_
#define KAZMAP_FRONTEND_KEY_TABLE_H_

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "pc98/keyboard.h"

namespace kazmap::host {

// The PC keys the window tells apart. Character keys (letters, digits,
// punctuation, space) are one kind, carrying the character they type
// without Shift.
enum class PcKey : std::uint8_t {
  kOther,
  kCharacter,
  kReturn,
  kKeypadEnter,
  kEscape,
  kTab,
  kBackspace,
  kInsert,
  kDelete,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kUp,
  kDown,
  kLeft,
  kRight,
  kF1,  // .. kF12 follow in order
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kPause,
  kPrintScreen,
  kScrollLock,
};

struct PcMods {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

struct PcKeyDown {
  PcKey key = PcKey::kOther;
  char32_t character = 0;  // kCharacter: the character without Shift
  PcMods mods;
  bool repeat = false;  // sent by the key repeat of a held key
};

// What a key press means to the window.
struct KeyAction {
  enum class Kind : std::uint8_t {
    kNone,              // no PC-98 counterpart, or typed text follows
    kKeystroke,         // a PC-98 keystroke
    kToggleFullscreen,  // F11, Alt+Enter
    kScreenshot,        // Scroll Lock
    kToggleUnderlay,    // Ctrl+F11
    kTogglePath,        // Shift+F11
  };
  Kind kind = Kind::kNone;
  pc98::Keystroke keystroke;
};

// How the window's key table is set.
struct KeyOptions {
  // Page Up gives ROLL DOWN and Page Down ROLL UP.
  bool roll_keys_swapped = false;
};

// A row of the key table: PC keys and the PC-98 keys they give, as the
// docs name them, and each PC key's PC-98 key. Shift stays SHIFT, Ctrl is
// CTRL and Alt is GRPH (a row of its own, with no keys: the modifiers go
// with every keystroke); Page Up and Page Down give the other ROLL key when
// the roll keys are swapped.
struct PcKeyRow {
  std::string_view pc_keys;    // "Page Up / Page Down"
  std::string_view pc98_keys;  // "ROLL UP / ROLL DOWN"
  std::vector<std::pair<PcKey, pc98::Key>> keys;
};
const std::vector<PcKeyRow>& PcKeyTable();

// The modifiers a chord needs held, or needs not held.
enum HeldModifier : std::uint8_t {
  kShiftHeld = 1,
  kCtrlHeld = 2,
  kAltHeld = 4,
};

// A key pressed with some modifiers held (others may be too) and some not.
struct KeyChord {
  PcKey key = PcKey::kOther;
  std::uint8_t held = 0;
  std::uint8_t not_held = 0;
};

// A row of the window's own keys, none of which a PC-98 has and none of
// which reaches the program: the keys and what they do, in --help's words,
// and the chords that do it. Key repeat does not repeat them.
struct WindowKeyRow {
  std::string_view keys;  // "F11, Alt+Enter"
  std::string_view does;  // "full screen on and off"
  KeyAction::Kind action = KeyAction::Kind::kNone;
  std::vector<KeyChord> chords;
};
const std::vector<WindowKeyRow>& WindowKeyTable();

// What a key press means: a chord of the window's own keys, else the key
// table's PC-98 key with the modifiers. Character keys type through the
// system's text input; only with Ctrl or Alt held does the key press
// itself give the keystroke (Ctrl+C is 0x03). Every other key is ignored.
KeyAction MapKeyDown(const PcKeyDown& down, const KeyOptions& options = {});

// Text from the system's text input (UTF-8): one keystroke per character,
// its one or two Shift-JIS bytes ("?" for a character without a Shift-JIS
// form). Nothing while Ctrl or Alt is held: those key presses are taken by
// MapKeyDown. Control characters are dropped.
std::vector<pc98::Keystroke> TextKeystrokes(std::string_view utf8,
                                            const PcMods& mods);

}  // namespace kazmap::host

#endif  // KAZMAP_FRONTEND_KEY_TABLE_H_
