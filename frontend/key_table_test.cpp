/*
 * Runs MapKeyDown and TextKeystrokes through tables of inputs and expected results. The key cases
 * cover the PC-98 keys with their modifiers, the swapped ROLL keys, and the presses that belong to
 * the window or give nothing. The text cases check the Shift-JIS bytes of each character and that
 * Ctrl or Alt silences the text input, the other half of the split with MapKeyDown. No machine is
 * needed, as results depend only on the arguments.
 */
#include "frontend/key_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc98/keyboard.h"
#include "tests/support/keystrokes.h"

namespace kazmap::host {
namespace {

using pc98::Key;
using pc98::Keystroke;

// Builds a key press. The character matters only for PcKey::kCharacter, so a repeat of another key
// passes 0 in its place to reach the last argument.
PcKeyDown Down(PcKey key, PcMods mods = {}, char32_t c = 0,
               bool repeat = false) {
  PcKeyDown d;
  d.key = key;
  d.mods = mods;
  d.character = c;
  d.repeat = repeat;
  return d;
}

using testing::Stroke;

TEST(MapKeyDownTest, ThePc98KeyTable) {
  const PcMods none;
  // The fields go in the order shift, ctrl, alt.
  const PcMods shift{true, false, false};
  const PcMods ctrl{false, true, false};
  const PcMods alt{false, false, true};
  const PcMods ctrl_shift{true, true, false};
  const PcMods alt_shift{true, false, true};
  struct Case {
    const char* what;
    PcKeyDown down;
    Keystroke stroke;
  };
  // Stroke takes the key, the modifiers and the character byte. RETURN, ESC, TAB and BS come with
  // a control code, while keys such as the arrows are named without a byte. Modifiers stay in the
  // keystroke even where they already changed the byte: Ctrl+Shift+C starts as 0x63, becomes 0x43
  // with Shift and 0x03 with Ctrl, and still carries both flags. The digit and the space under
  // Ctrl keep their codes, since only letters are masked.
  const Case cases[] = {
      {"Pause", Down(PcKey::kPause), Stroke(Key::kStop)},
      {"Ctrl+Break", Down(PcKey::kPause, ctrl),
       Stroke(Key::kStop, pc98::kCtrl)},
      {"F12", Down(PcKey::kF12), Stroke(Key::kStop)},
      {"PrintScreen", Down(PcKey::kPrintScreen), Stroke(Key::kCopy)},
      {"Ctrl+PrintScreen", Down(PcKey::kPrintScreen, ctrl),
       Stroke(Key::kCopy, pc98::kCtrl)},
      {"Home", Down(PcKey::kHome), Stroke(Key::kHome)},
      {"Shift+Home", Down(PcKey::kHome, shift),
       Stroke(Key::kHome, pc98::kShift)},
      {"End", Down(PcKey::kEnd), Stroke(Key::kHelp)},
      {"PageUp", Down(PcKey::kPageUp), Stroke(Key::kRollUp)},
      {"PageDown", Down(PcKey::kPageDown), Stroke(Key::kRollDown)},
      {"Ctrl+PageDown", Down(PcKey::kPageDown, ctrl),
       Stroke(Key::kRollDown, pc98::kCtrl)},
      {"Insert", Down(PcKey::kInsert), Stroke(Key::kIns)},
      {"Delete", Down(PcKey::kDelete), Stroke(Key::kDel)},
      {"Up", Down(PcKey::kUp), Stroke(Key::kUp)},
      {"Down", Down(PcKey::kDown), Stroke(Key::kDown)},
      {"Left", Down(PcKey::kLeft), Stroke(Key::kLeft)},
      {"Right", Down(PcKey::kRight), Stroke(Key::kRight)},
      {"held Right repeats", Down(PcKey::kRight, none, 0, true),
       Stroke(Key::kRight)},
      {"F1", Down(PcKey::kF1), Stroke(Key::kF1)},
      {"F5", Down(PcKey::kF5), Stroke(Key::kF5)},
      {"F10", Down(PcKey::kF10), Stroke(Key::kF10)},
      {"Shift+F1", Down(PcKey::kF1, shift), Stroke(Key::kF1, pc98::kShift)},
      {"Return", Down(PcKey::kReturn), Stroke(Key::kReturn, 0, 0x0D)},
      {"keypad Enter", Down(PcKey::kKeypadEnter),
       Stroke(Key::kReturn, 0, 0x0D)},
      {"Escape", Down(PcKey::kEscape), Stroke(Key::kEsc, 0, 0x1B)},
      {"Alt+Escape", Down(PcKey::kEscape, alt),
       Stroke(Key::kEsc, pc98::kGrph, 0x1B)},
      {"Tab", Down(PcKey::kTab), Stroke(Key::kTab, 0, 0x09)},
      {"Backspace", Down(PcKey::kBackspace), Stroke(Key::kBs, 0, 0x08)},
      {"Ctrl+C", Down(PcKey::kCharacter, ctrl, 'c'),
       Stroke(Key::kChar, pc98::kCtrl, 0x03)},
      {"Ctrl+S", Down(PcKey::kCharacter, ctrl, 's'),
       Stroke(Key::kChar, pc98::kCtrl, 0x13)},
      {"Ctrl+Shift+C", Down(PcKey::kCharacter, ctrl_shift, 'c'),
       Stroke(Key::kChar, pc98::kCtrl | pc98::kShift, 0x03)},
      {"Ctrl+1", Down(PcKey::kCharacter, ctrl, '1'),
       Stroke(Key::kChar, pc98::kCtrl, '1')},
      {"Ctrl+Space", Down(PcKey::kCharacter, ctrl, ' '),
       Stroke(Key::kChar, pc98::kCtrl, ' ')},
      {"Alt+A", Down(PcKey::kCharacter, alt, 'a'),
       Stroke(Key::kChar, pc98::kGrph, 'a')},
      {"Alt+Shift+A", Down(PcKey::kCharacter, alt_shift, 'a'),
       Stroke(Key::kChar, pc98::kGrph | pc98::kShift, 'A')},
  };
  for (const Case& c : cases) {
    const KeyAction a = MapKeyDown(c.down);
    // The kind is checked as well, since a press that maps to nothing also returns a keystroke, a
    // default one.
    EXPECT_EQ(a.kind, KeyAction::Kind::kKeystroke) << c.what;
    EXPECT_EQ(a.keystroke, c.stroke) << c.what;
  }
}

TEST(MapKeyDownTest, RollKeysNormalAndSwapped) {
  const PcMods shift{true, false, false};
  struct Case {
    PcKeyDown down;
    bool swapped;
    Keystroke stroke;
  };
  // Both keys are tried both ways, so a swap that was ignored or applied twice would show. Shift
  // and key repeat are added to swapped cases because the swapped branches build their own stroke
  // and must carry the modifiers along.
  const Case cases[] = {
      {Down(PcKey::kPageUp), false, Stroke(Key::kRollUp)},
      {Down(PcKey::kPageDown), false, Stroke(Key::kRollDown)},
      {Down(PcKey::kPageUp), true, Stroke(Key::kRollDown)},
      {Down(PcKey::kPageDown), true, Stroke(Key::kRollUp)},
      {Down(PcKey::kPageUp, shift), true, Stroke(Key::kRollDown, pc98::kShift)},
      {Down(PcKey::kPageDown, {}, 0, true), true, Stroke(Key::kRollUp)},
  };
  for (const Case& c : cases) {
    KeyOptions options;
    options.roll_keys_swapped = c.swapped;
    const KeyAction a = MapKeyDown(c.down, options);
    EXPECT_EQ(a.kind, KeyAction::Kind::kKeystroke);
    EXPECT_EQ(a.keystroke, c.stroke)
        << static_cast<int>(c.down.key) << (c.swapped ? " swapped" : "");
  }
  // The swap leaves every other key as it was.
  KeyOptions swapped;
  swapped.roll_keys_swapped = true;
  EXPECT_EQ(MapKeyDown(Down(PcKey::kHome), swapped).keystroke,
            Stroke(Key::kHome));
}

TEST(MapKeyDownTest, HostKeysAndKeysWithoutACounterpart) {
  const PcMods alt{false, false, true};
  const PcMods ctrl{false, true, false};
  using Kind = KeyAction::Kind;
  struct Case {
    const char* what;
    PcKeyDown down;
    Kind kind;
  };
  // A chord ignores modifiers it does not name, so Ctrl+Scroll Lock still saves the picture and
  // Ctrl+Alt+F11 still reaches the underlay. The held presses expect kNone, not a second toggle;
  // for Alt+Return this also shows that the repeat does not fall through to the key table as
  // RETURN. With Ctrl, characters outside 0x20 to 0x7E, such as DEL at 0x7F, give nothing.
  const Case cases[] = {
      {"Alt+Return", Down(PcKey::kReturn, alt), Kind::kToggleFullscreen},
      {"Alt+keypad Enter", Down(PcKey::kKeypadEnter, alt),
       Kind::kToggleFullscreen},
      {"held Alt+Return", Down(PcKey::kReturn, alt, 0, true), Kind::kNone},
      {"F11", Down(PcKey::kF11), Kind::kToggleFullscreen},
      {"held F11", Down(PcKey::kF11, {}, 0, true), Kind::kNone},
      {"Scroll Lock", Down(PcKey::kScrollLock), Kind::kScreenshot},
      {"Ctrl+Scroll Lock", Down(PcKey::kScrollLock, ctrl), Kind::kScreenshot},
      {"held Scroll Lock", Down(PcKey::kScrollLock, {}, 0, true), Kind::kNone},
      {"Ctrl+F11", Down(PcKey::kF11, ctrl), Kind::kToggleUnderlay},
      {"Shift+F11", Down(PcKey::kF11, {true, false, false}), Kind::kTogglePath},
      {"Ctrl+Shift+F11", Down(PcKey::kF11, {true, true, false}),
       Kind::kTogglePreview},
      {"Ctrl+Alt+F11", Down(PcKey::kF11, {false, true, true}),
       Kind::kToggleUnderlay},
      {"held Ctrl+Shift+F11", Down(PcKey::kF11, {true, true, false}, 0, true),
       Kind::kNone},
      {"held Shift+F11", Down(PcKey::kF11, {true, false, false}, 0, true),
       Kind::kNone},
      // Plain characters come through the text input instead.
      {"a", Down(PcKey::kCharacter, {}, 'a'), Kind::kNone},
      {"Shift+a", Down(PcKey::kCharacter, {true, false, false}, 'a'),
       Kind::kNone},
      {"space", Down(PcKey::kCharacter, {}, ' '), Kind::kNone},
      {"Ctrl+non-ASCII", Down(PcKey::kCharacter, ctrl, U'ä'), Kind::kNone},
      {"Ctrl+DEL char", Down(PcKey::kCharacter, ctrl, 0x7F), Kind::kNone},
      {"unknown key", Down(PcKey::kOther), Kind::kNone},
      {"Ctrl+unknown key", Down(PcKey::kOther, ctrl), Kind::kNone},
  };
  for (const Case& c : cases) {
    // Only the kind is compared; none of these cases expects a keystroke.
    EXPECT_EQ(MapKeyDown(c.down).kind, c.kind) << c.what;
  }
}

TEST(TextKeystrokesTest, EachCharacterOneKeystrokeOfItsShiftJisBytes) {
  // Only the bytes and their count are set; the rest keeps its defaults, so a typed character is
  // expected without modifiers.
  auto one = [](std::uint8_t b) {
    Keystroke k;
    k.bytes[0] = b;
    k.length = 1;
    return k;
  };
  auto two = [](std::uint8_t a, std::uint8_t b) {
    Keystroke k;
    k.bytes[0] = a;
    k.bytes[1] = b;
    k.length = 2;
    return k;
  };
  struct Case {
    std::string text;
    std::vector<Keystroke> keys;
  };
  // One character gives one keystroke whatever its size: the mixed case is four Shift-JIS bytes
  // but three keystrokes. In the control character case the escape \x01 ends before the x, which
  // is not a hex digit, so the text is 0x01, x, 0x7F and only x remains.
  const std::vector<Case> cases = {
      {" ", {one(0x20)}},
      {"aZ", {one('a'), one('Z')}},
      {"あ", {two(0x82, 0xA0)}},
      {"ｱ", {one(0xB1)}},  // half-width katakana: one byte
      {"a飛b", {one('a'), two(0x94, 0xF2), one('b')}},
      {"€", {one('?')}},  // no Shift-JIS form
      {"\x01x\x7F", {one('x')}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextKeystrokes(c.text, {}), c.keys) << c.text;
  }
  // With Ctrl or Alt held the key press gave the keystroke already.
  EXPECT_TRUE(TextKeystrokes("c", {false, true, false}).empty());
  EXPECT_TRUE(TextKeystrokes("c", {false, false, true}).empty());
  // Shift alone does not silence the text, which already arrives as a capital.
  EXPECT_EQ(TextKeystrokes("C", {true, false, false}).size(), 1u);
}

}  // namespace
}  // namespace kazmap::host
