// The window's key table: which PC keys reach which PC-98 keys, and how
// the system's text input becomes keystrokes.
#ifndef KAZMAP_FRONTEND_KEY_TABLE_H_
#define KAZMAP_FRONTEND_KEY_TABLE_H_

#include <cstdint>
#include <string_view>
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

// The key table, PC key to PC-98 key (Shift stays SHIFT, Ctrl is CTRL and
// Alt is GRPH):
//   Pause (also Ctrl+Break), F12   STOP
//   PrintScreen                   COPY
//   Home                          HOME/CLR
//   End                           HELP
//   PageUp, PageDown              ROLL UP, ROLL DOWN (swapped: the other
//                                 way round)
//   Insert, Delete                INS, DEL
//   arrows                        arrows
//   F1 .. F10                     f1 .. f10
//   Return, keypad Enter          RETURN
//   Escape, Tab, Backspace        ESC, TAB, BS
// Character keys type through the system's text input; only with Ctrl or
// Alt held does the key press itself give the keystroke (Ctrl+C is 0x03).
// The window's own keys, none of which a PC-98 has: F11 and Alt+Enter
// switch full screen, Scroll Lock saves a screenshot, Ctrl+F11 shows or
// hides the underlay and Shift+F11 the path; key repeat does not repeat
// those. Every other key is ignored.
KeyAction MapKeyDown(const PcKeyDown& down, const KeyOptions& options = {});

// Text from the system's text input (UTF-8): one keystroke per character,
// its one or two Shift-JIS bytes ("?" for a character without a Shift-JIS
// form). Nothing while Ctrl or Alt is held: those key presses are taken by
// MapKeyDown. Control characters are dropped.
std::vector<pc98::Keystroke> TextKeystrokes(std::string_view utf8,
                                            const PcMods& mods);

}  // namespace kazmap::host

#endif  // KAZMAP_FRONTEND_KEY_TABLE_H_
