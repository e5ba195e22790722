/*
 * Turns PC key presses and typed text into PC-98 keystrokes or window actions. MapKeyDown tries
 * the window's own chords first, then character keys held with Ctrl or Alt, then the PC-98 key
 * table. TextKeystrokes takes the other characters from the system's text input; the two split the
 * work on the same Ctrl/Alt test, so a press does not type twice. Both tables are built once, on
 * first use, and handed out by reference.
 */
#include "frontend/key_table.h"

#include "pc98/sjis.h"

namespace kazmap::host {

namespace {

using pc98::Key;
using pc98::Keystroke;

std::uint8_t Mods(const PcMods& mods) {
  std::uint8_t m = 0;
  if (mods.shift) m |= pc98::kShift;
  if (mods.ctrl) m |= pc98::kCtrl;
  if (mods.alt) m |= pc98::kGrph;
  return m;
}

KeyAction Stroke(Key key, const PcMods& mods) {
  return {KeyAction::Kind::kKeystroke, Keystroke::Named(key, Mods(mods))};
}

}  // namespace

const std::vector<PcKeyRow>& PcKeyTable() {
  static const std::vector<PcKeyRow> table = [] {
    std::vector<std::pair<PcKey, Key>> function_keys;
    // Relies on F1 to F10 being consecutive in both enums. F12 has its place in the STOP row and
    // F11 belongs to the window.
    for (int n = 0; n < 10; ++n) {
      function_keys.emplace_back(
          static_cast<PcKey>(static_cast<int>(PcKey::kF1) + n),
          static_cast<Key>(static_cast<int>(Key::kF1) + n));
    }
    return std::vector<PcKeyRow>{
        {"Pause (also Ctrl+Break), F12",
         "STOP",
         {{PcKey::kPause, Key::kStop}, {PcKey::kF12, Key::kStop}}},
        {"PrintScreen", "COPY", {{PcKey::kPrintScreen, Key::kCopy}}},
        {"Home", "HOME/CLR", {{PcKey::kHome, Key::kHome}}},
        {"End", "HELP", {{PcKey::kEnd, Key::kHelp}}},
        {"Page Up / Page Down",
         "ROLL UP / ROLL DOWN",
         {{PcKey::kPageUp, Key::kRollUp}, {PcKey::kPageDown, Key::kRollDown}}},
        {"Insert / Delete",
         "INS / DEL",
         {{PcKey::kInsert, Key::kIns}, {PcKey::kDelete, Key::kDel}}},
        {"arrow keys",
         "arrow keys",
         {{PcKey::kUp, Key::kUp},
          {PcKey::kDown, Key::kDown},
          {PcKey::kLeft, Key::kLeft},
          {PcKey::kRight, Key::kRight}}},
        {"F1 … F10", "f1 … f10", function_keys},
        {"Return, keypad Enter",
         "RETURN",
         {{PcKey::kReturn, Key::kReturn}, {PcKey::kKeypadEnter, Key::kReturn}}},
        {"Escape, Tab, Backspace",
         "ESC, TAB, BS",
         {{PcKey::kEscape, Key::kEsc},
          {PcKey::kTab, Key::kTab},
          {PcKey::kBackspace, Key::kBs}}},
        {"Shift, Ctrl, Alt", "SHIFT, CTRL, GRPH", {}},
    };
  }();
  return table;
}

const std::vector<WindowKeyRow>& WindowKeyTable() {
  using Kind = KeyAction::Kind;
  static const std::vector<WindowKeyRow> table = {
      {"F11, Alt+Enter",
       "full screen on and off",
       Kind::kToggleFullscreen,
       {{PcKey::kF11, 0, kCtrlHeld | kShiftHeld},
        {PcKey::kReturn, kAltHeld, 0},
        {PcKey::kKeypadEnter, kAltHeld, 0}}},
      {"Shift+F11",
       "show or hide the path (--path)",
       Kind::kTogglePath,
       {{PcKey::kF11, kShiftHeld, kCtrlHeld}}},
      {"Ctrl+F11",
       "show or hide the underlay (--underlay)",
       Kind::kToggleUnderlay,
       {{PcKey::kF11, kCtrlHeld, 0}}},
      {"Scroll Lock",
       "save the picture as kazmap-YYYYMMDD-HHMMSS.png in the pictures folder "
       "(XDG_PICTURES_DIR, else the working one)",
       Kind::kScreenshot,
       {{PcKey::kScrollLock, 0, 0}}},
  };
  return table;
}

KeyAction MapKeyDown(const PcKeyDown& down, const KeyOptions& options) {
  const PcMods& mods = down.mods;
  const std::uint8_t held = static_cast<std::uint8_t>(
      (mods.shift ? kShiftHeld : 0) | (mods.ctrl ? kCtrlHeld : 0) |
      (mods.alt ? kAltHeld : 0));
  for (const WindowKeyRow& row : WindowKeyTable()) {
    for (const KeyChord& chord : row.chords) {
      // Modifiers in neither mask are ignored: Ctrl+Alt+F11 holds 2 \| 4 = 6, fails the
      // full-screen chord because 6 & 3 is 2, and matches the underlay's, which asks only for 2.
      if (chord.key == down.key && (held & chord.held) == chord.held &&
          (held & chord.not_held) == 0) {
        // A repeat is swallowed here rather than passed on, or a held Alt+Return would reach the
        // key table and type RETURN.
        if (down.repeat) return {};
        return {row.action, {}};
      }
    }
  }
  if (down.key == PcKey::kCharacter) {
    // Without Ctrl or Alt the text input brings the character.
    if (!mods.ctrl && !mods.alt) return {};
    if (down.character < 0x20 || down.character > 0x7E) return {};
    auto c = static_cast<std::uint8_t>(down.character);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Shift is applied here because the character came without it: Alt+Shift+A goes from 0x61 to
    // 0x41.
    if (mods.shift && c >= 'a' && c <= 'z') c -= 0x20;
    // Only letters become control codes, c going from 0x63 to 0x03; a digit keeps its code, since
    // the mask would turn '1' into 0x11.
    if (mods.ctrl && letter) c &= 0x1F;
    return {KeyAction::Kind::kKeystroke, Keystroke::Char(c, Mods(mods))};
  }
  for (const PcKeyRow& row : PcKeyTable()) {
    for (const auto& [pc_key, key] : row.keys) {
      if (pc_key != down.key) continue;
      // The swap is made on the PC-98 key found, leaving the shared table unchanged.
      if (options.roll_keys_swapped && key == Key::kRollUp) {
        return Stroke(Key::kRollDown, mods);
      }
      if (options.roll_keys_swapped && key == Key::kRollDown) {
        return Stroke(Key::kRollUp, mods);
      }
      return Stroke(key, mods);
    }
  }
  return {};
}

std::vector<Keystroke> TextKeystrokes(std::string_view utf8,
                                      const PcMods& mods) {
  std::vector<Keystroke> keys;
  if (mods.ctrl || mods.alt) return keys;
  for (const Keystroke& k : pc98::KeystrokesFromSjis(pc98::Utf8ToSjis(utf8))) {
    const std::uint8_t b = k.bytes[0];
    // A space, 0x20, stays. Return and Tab come from MapKeyDown as keys, so their control codes in
    // the text would type them again.
    if (k.length == 1 && (b < 0x20 || b == 0x7F)) continue;
    keys.push_back(k);
  }
  return keys;
}

}  // namespace kazmap::host
