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

KeyAction MapKeyDown(const PcKeyDown& down, const KeyOptions& options) {
  const PcMods& mods = down.mods;
  switch (down.key) {
    case PcKey::kReturn:
    case PcKey::kKeypadEnter:
      if (mods.alt) {
        if (down.repeat) return {};
        return {KeyAction::Kind::kToggleFullscreen, {}};
      }
      return Stroke(Key::kReturn, mods);
    case PcKey::kF11:
      if (down.repeat) return {};
      if (mods.ctrl) return {KeyAction::Kind::kToggleUnderlay, {}};
      if (mods.shift) return {KeyAction::Kind::kTogglePath, {}};
      return {KeyAction::Kind::kToggleFullscreen, {}};
    case PcKey::kScrollLock:
      if (down.repeat) return {};
      return {KeyAction::Kind::kScreenshot, {}};
    case PcKey::kPause:
    case PcKey::kF12:
      return Stroke(Key::kStop, mods);
    case PcKey::kPrintScreen:
      return Stroke(Key::kCopy, mods);
    case PcKey::kEscape:
      return Stroke(Key::kEsc, mods);
    case PcKey::kTab:
      return Stroke(Key::kTab, mods);
    case PcKey::kBackspace:
      return Stroke(Key::kBs, mods);
    case PcKey::kInsert:
      return Stroke(Key::kIns, mods);
    case PcKey::kDelete:
      return Stroke(Key::kDel, mods);
    case PcKey::kHome:
      return Stroke(Key::kHome, mods);
    case PcKey::kEnd:
      return Stroke(Key::kHelp, mods);
    case PcKey::kPageUp:
      return Stroke(options.roll_keys_swapped ? Key::kRollDown : Key::kRollUp,
                    mods);
    case PcKey::kPageDown:
      return Stroke(options.roll_keys_swapped ? Key::kRollUp : Key::kRollDown,
                    mods);
    case PcKey::kUp:
      return Stroke(Key::kUp, mods);
    case PcKey::kDown:
      return Stroke(Key::kDown, mods);
    case PcKey::kLeft:
      return Stroke(Key::kLeft, mods);
    case PcKey::kRight:
      return Stroke(Key::kRight, mods);
    case PcKey::kF1:
    case PcKey::kF2:
    case PcKey::kF3:
    case PcKey::kF4:
    case PcKey::kF5:
    case PcKey::kF6:
    case PcKey::kF7:
    case PcKey::kF8:
    case PcKey::kF9:
    case PcKey::kF10: {
      const int n = static_cast<int>(down.key) - static_cast<int>(PcKey::kF1);
      return Stroke(static_cast<Key>(static_cast<int>(Key::kF1) + n), mods);
    }
    case PcKey::kCharacter: {
      // Without Ctrl or Alt the text input brings the character.
      if (!mods.ctrl && !mods.alt) return {};
      if (down.character < 0x20 || down.character > 0x7E) return {};
      auto c = static_cast<std::uint8_t>(down.character);
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      if (mods.shift && c >= 'a' && c <= 'z') c -= 0x20;
      if (mods.ctrl && letter) c &= 0x1F;
      return {KeyAction::Kind::kKeystroke, Keystroke::Char(c, Mods(mods))};
    }
    case PcKey::kOther:
      return {};
  }
  return {};
}

std::vector<Keystroke> TextKeystrokes(std::string_view utf8,
                                      const PcMods& mods) {
  std::vector<Keystroke> keys;
  if (mods.ctrl || mods.alt) return keys;
  for (const Keystroke& k : pc98::KeystrokesFromSjis(pc98::Utf8ToSjis(utf8))) {
    const std::uint8_t b = k.bytes[0];
    if (k.length == 1 && (b < 0x20 || b == 0x7F)) continue;
    keys.push_back(k);
  }
  return keys;
}

}  // namespace kazmap::host
