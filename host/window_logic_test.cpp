/*
 * Checks the window's decisions without opening a window: scale and picture geometry, the mapping
 * between window and plane points, the translation of PC keys and text into PC-98 keystrokes, and
 * the queue, tracker and counter that the pacing rests on. The pure functions run mostly through
 * tables of cases. The stateful classes are driven against a real pc98::Machine, where the order
 * of calls matters: a Deliver or Update uses up what came before it, so an added call shifts the
 * results of those after it. Down and Stroke build the key events and the expected keystrokes.
 */
#include "host/window_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc98/machine.h"
#include "pc98/registers.h"

namespace kazmap::host {
namespace {

using pc98::Key;
using pc98::Keystroke;

// The plane is 640 x 400, and a chosen scale must leave 40 rows beside the picture for the title
// bar. For 5120 x 2880, scale 8 fills the width exactly but needs 3200 rows, while scale 7 needs
// 2800 + 40 = 2840 and fits. The result stays between 1 and kMaxScale, even when not even scale 1
// fits.
TEST(ChooseScaleTest, RequestedOrLargestThatFitsTheDesktop) {
  struct Case {
    // 0 leaves the choice to the function.
    int requested;
    Size desktop;
    // Counts 480 rows for each step of the scale instead of 400.
    bool aspect_4_3;
    int scale;
  };
  const Case cases[] = {
      {3, {800, 600}, false, 3},    // asked for: kept even if too large
      {0, {1920, 1050}, false, 2},  // 1200 rows would not fit
      {0, {1920, 1050}, true, 2},   // 960 rows fit, 1440 do not
      {0, {2560, 1400}, false, 3},  // 1280 + title bar fits
      {0, {1280, 1024}, false, 2},  // 800 + title bar fits
      {0, {1280, 840}, false, 2},   // exactly 800 + 40
      {0, {1280, 839}, false, 1},   // one short
      {0, {5120, 2880}, false, 7},  // width would allow 8, height 7
      {0, {800, 600}, false, 1},
      {0, {0, 0}, false, 1},  // desktop unknown
      {0, {100000, 100000}, false, kMaxScale},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseScale(c.requested, c.desktop, c.aspect_4_3), c.scale)
        << c.requested << " " << c.desktop.width << "x" << c.desktop.height
        << (c.aspect_4_3 ? " 4:3" : "");
  }
}

// What the picture leaves free is halved on each axis, odd remainders rounding down: a window 1279
// wide at scale 1 leaves 639, so x is 319. Below 640 x 400 the tighter side decides: 640 x 100
// gives a height of 100, a width of 100 * 640 / 400 = 160 and x = (640 - 160) / 2 = 240. A 1 x 1
// window still gets one pixel, though the shape alone would give less than a row, and an empty or
// negative size gives an empty rectangle.
TEST(PictureRectTest, WholeMultiplesCentredWithBars) {
  struct Case {
    Size window;
    bool aspect_4_3;
    Rect picture;
  };
  const Case cases[] = {
      {{640, 400}, false, {0, 0, 640, 400}},
      {{1280, 800}, false, {0, 0, 1280, 800}},
      {{1000, 700}, false, {180, 150, 640, 400}},   // scale 1 with bars
      {{1300, 900}, false, {10, 50, 1280, 800}},    // scale 2 with bars
      {{1279, 1000}, false, {319, 300, 640, 400}},  // one short of scale 2
      {{640, 480}, true, {0, 0, 640, 480}},
      {{1400, 1000}, true, {60, 20, 1280, 960}},
      // Smaller than the plane: the same shape, as large as fits.
      {{320, 400}, false, {0, 100, 320, 200}},
      {{640, 100}, false, {240, 0, 160, 100}},
      {{100, 10}, false, {42, 0, 16, 10}},
      {{1, 1}, false, {0, 0, 1, 1}},
      {{0, 0}, false, {0, 0, 0, 0}},
      {{-5, 300}, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rect r = PictureRect(c.window, c.aspect_4_3);
    EXPECT_EQ(r, c.picture)
        << c.window.width << "x" << c.window.height << " gave " << r.x << ","
        << r.y << " " << r.width << "x" << r.height;
  }
}

// The offset into the picture is scaled to the plane and truncated: in `tiny`, window x 57 is
// offset 15, and 15 * 640 / 16 = 600. The last member of the result says whether the point lay on
// the picture. Off it, each axis is clamped by itself, so a drag onto the bars keeps following the
// other axis. An empty picture must be caught before its width divides anything.
TEST(WindowToPlaneTest, MapsAndClampsAtScaleOneTwoAndTiny) {
  struct Case {
    Rect picture;
    int wx, wy;
    PlanePoint plane;
  };
  // All three are rectangles that PictureRectTest expects, so the two tables join up from window
  // size to plane pixel.
  const Rect one{0, 0, 640, 400};
  const Rect two{10, 50, 1280, 800};  // 1300 x 900 window
  const Rect tiny{42, 0, 16, 10};     // 100 x 10 window
  const Case cases[] = {
      {one, 0, 0, {0, 0, true}},
      {one, 639, 399, {639, 399, true}},
      {one, 240, 173, {240, 173, true}},
      {one, 640, 400, {639, 399, false}},
      {one, -5, -5, {0, 0, false}},
      {one, 700, 100, {639, 100, false}},
      {two, 10, 50, {0, 0, true}},
      {two, 11, 51, {0, 0, true}},
      {two, 12, 52, {1, 1, true}},
      {two, 490, 396, {240, 173, true}},
      {two, 1289, 849, {639, 399, true}},
      {two, 1290, 849, {639, 399, false}},   // right bar
      {two, 5, 20, {0, 0, false}},           // top-left bars
      {two, 500, 20, {245, 0, false}},       // top bar keeps x
      {two, 2000, 5000, {639, 399, false}},  // far outside
      {tiny, 42, 0, {0, 0, true}},
      {tiny, 57, 9, {600, 360, true}},
      {tiny, 0, 5, {0, 200, false}},
      {Rect{}, 10, 10, {0, 0, false}},  // no picture at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowToPlane(c.picture, c.wx, c.wy), c.plane)
        << c.picture.width << "x" << c.picture.height << " at " << c.wx << ","
        << c.wy;
  }
}

// The rows stretched by 6/5 are the hard case. At 480 rows for 400, plane row 1 starts at window
// row 1.2. Window row 1 would map back to 1 * 400 / 480, truncated to 0, so PlaneToWindow has to
// round up to row 2.
TEST(PlaneToWindowTest, EveryPlanePixelComesBackThroughWindowToPlane) {
  const Rect pictures[] = {
      {0, 0, 640, 400},     // scale 1
      {10, 50, 1280, 800},  // scale 2 with bars
      {0, 0, 1920, 1200},   // scale 3
      {60, 20, 1280, 960},  // 4:3 at scale 2: rows stretched 6/5
      {0, 0, 640, 480},     // 4:3 at scale 1
  };
  for (const Rect& p : pictures) {
    // The axes are swept apart, along row 0 and then column 0: 1,040 points for a rectangle
    // instead of 256,000.
    for (int x = 0; x < 640; ++x) {
      const WindowPoint w = PlaneToWindow(p, x, 0);
      // ASSERT ends the test at the first pixel that fails, where EXPECT could report hundreds of
      // them.
      ASSERT_EQ(WindowToPlane(p, w.x, w.y).x, x) << p.width << " x " << x;
    }
    for (int y = 0; y < 400; ++y) {
      const WindowPoint w = PlaneToWindow(p, 0, y);
      ASSERT_EQ(WindowToPlane(p, w.x, w.y).y, y) << p.height << " y " << y;
      ASSERT_TRUE(WindowToPlane(p, w.x, w.y).inside);
    }
  }
  // At scale 2 the pixel (240, 173) starts at window (480, 346) + offset.
  EXPECT_EQ(PlaneToWindow({10, 50, 1280, 800}, 240, 173),
            (WindowPoint{490, 396}));
}

// The character stays 0 for keys that are named by their PcKey alone; `repeat` marks the further
// presses of a key held down.
PcKeyDown Down(PcKey key, PcMods mods = {}, char32_t c = 0,
               bool repeat = false) {
  PcKeyDown d;
  d.key = key;
  d.mods = mods;
  d.character = c;
  d.repeat = repeat;
  return d;
}

// `byte` is an int so that -1 can stand for a keystroke without bytes, as the arrows and function
// keys have; 0 or more gives exactly one byte.
Keystroke Stroke(Key key, std::uint8_t mods = 0, int byte = -1) {
  Keystroke k;
  k.key = key;
  k.mods = mods;
  if (byte >= 0) {
    k.bytes[0] = static_cast<std::uint8_t>(byte);
    k.length = 1;
  }
  return k;
}

// Ctrl with a letter is expected to give its control code, the low five bits of the letter: 'c' is
// 0x63 and gives 0x03, 's' is 0x73 and gives 0x13. Digits and the space keep their own byte under
// Ctrl. Alt arrives as GRPH, and with Shift the letter becomes a capital. The page keys cross
// over, PageDown giving ROLL UP.
TEST(MapKeyDownTest, ThePc98KeyTable) {
  const PcMods none;
  // The members of PcMods are shift, ctrl and alt, in that order.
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
      {"PageDown", Down(PcKey::kPageDown), Stroke(Key::kRollUp)},
      {"PageUp", Down(PcKey::kPageUp), Stroke(Key::kRollDown)},
      {"Ctrl+PageDown", Down(PcKey::kPageDown, ctrl),
       Stroke(Key::kRollUp, pc98::kCtrl)},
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
    EXPECT_EQ(a.kind, KeyAction::Kind::kKeystroke) << c.what;
    EXPECT_EQ(a.keystroke, c.stroke) << c.what;
  }
}

// A held key must not repeat a host action, or holding Alt+Return would flip the window in and out
// of fullscreen. Ctrl makes a keystroke only of a printable ASCII character, so 0x7F and anything
// beyond it give none.
TEST(MapKeyDownTest, HostKeysAndKeysWithoutACounterpart) {
  const PcMods alt{false, false, true};
  const PcMods ctrl{false, true, false};
  using Kind = KeyAction::Kind;
  struct Case {
    const char* what;
    PcKeyDown down;
    Kind kind;
  };
  const Case cases[] = {
      {"Alt+Return", Down(PcKey::kReturn, alt), Kind::kToggleFullscreen},
      {"Alt+keypad Enter", Down(PcKey::kKeypadEnter, alt),
       Kind::kToggleFullscreen},
      {"held Alt+Return", Down(PcKey::kReturn, alt, 0, true), Kind::kNone},
      {"F11", Down(PcKey::kF11), Kind::kScreenshot},
      {"held F11", Down(PcKey::kF11, {}, 0, true), Kind::kNone},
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
    // Only the kind is compared, so what `keystroke` holds for these actions is left open.
    EXPECT_EQ(MapKeyDown(c.down).kind, c.kind) << c.what;
  }
}

// The bytes of one character stay together in one keystroke, so a program never meets half of a
// two-byte character: "a飛b" gives three keystrokes and four bytes. Control characters are dropped
// from the text, while a character without a Shift-JIS form becomes '?'.
TEST(TextKeystrokesTest, EachCharacterOneKeystrokeOfItsShiftJisBytes) {
  // Key and modifiers keep the defaults of Keystroke, so the comparison also pins what
  // TextKeystrokes puts there.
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
  // Shift must not hold the text back: MapKeyDown gives nothing for a shifted letter, so the
  // character would be lost.
  EXPECT_EQ(TextKeystrokes("C", {true, false, false}).size(), 1u);
}

// The argument says whether a prompt is waiting for a key, the state that the queue test below
// sets on the console.
TEST(CloseKeystrokeTest, StopOrThePromptsKeystroke) {
  EXPECT_EQ(CloseKeystroke(false), Stroke(Key::kStop));
  EXPECT_EQ(CloseKeystroke(true), Stroke(Key::kReturn, 0, 0x0D));
}

// One Deliver stops after a change of the buttons. If press and release went out together, a
// program that reads the mouse between deliveries would find the button up both times and miss the
// click.
TEST(InputQueueTest, AQuickClickIsSeenByTwoReadings) {
  pc98::Machine m;
  InputQueue q;
  q.Move(100, 50);
  q.Press(0);
  q.Release(0);
  q.Move(300, 200);
  EXPECT_TRUE(q.Deliver(m));  // the move and the press
  EXPECT_EQ(m.mouse.x(), 100);
  EXPECT_EQ(m.mouse.y(), 50);
  // The buttons are a bit mask: button 0 is 1, button 1 is 2.
  EXPECT_EQ(m.mouse.buttons(), 1);
  EXPECT_TRUE(q.Deliver(m));  // the release, and no further
  EXPECT_EQ(m.mouse.buttons(), 0);
  // The later move has not overtaken the release, so the program sees the button let go where it
  // was clicked.
  EXPECT_EQ(m.mouse.x(), 100);
  EXPECT_TRUE(q.Deliver(m));  // the last move
  EXPECT_EQ(m.mouse.x(), 300);
  EXPECT_TRUE(q.empty());
  EXPECT_FALSE(q.Deliver(m));
}

// WindowPacer passes the result of Deliver to its idle counter, so a true for an unchanged
// position would keep a quiet program from counting as idle.
TEST(InputQueueTest, MovesCollapseAndAMoveToTheSamePlaceIsNothingNew) {
  pc98::Machine m;
  InputQueue q;
  q.Move(1, 1);
  q.Move(2, 2);
  q.Move(5, 7);
  EXPECT_TRUE(q.Deliver(m));
  EXPECT_EQ(m.mouse.x(), 5);
  EXPECT_EQ(m.mouse.y(), 7);
  q.Move(5, 7);
  EXPECT_FALSE(q.Deliver(m));
}

TEST(InputQueueTest, KeystrokesFlowOnAndCloseDependsOnThePrompt) {
  pc98::Machine m;
  int stops = 0;
  // STOP reaches this handler and not the key buffer, which is why the buffer still holds two
  // keystrokes after the close.
  m.keyboard.SetStopHandler([&] { ++stops; });
  InputQueue q;
  q.Key(Stroke(Key::kChar, 0, 'a'));
  q.Key(Stroke(Key::kChar, 0, 'b'));
  q.Press(1);
  q.Close();
  EXPECT_TRUE(q.Deliver(m));
  EXPECT_EQ(m.keyboard.size(), 2u);
  EXPECT_EQ(m.mouse.buttons(), 2);
  EXPECT_EQ(stops, 0);
  EXPECT_TRUE(q.Deliver(m));  // the close: STOP
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(m.keyboard.size(), 2u);

  // Empties the buffer so that the count below is of the prompt's Return alone.
  m.keyboard.Clear();
  m.console.SetAwaitingKey(true);
  q.Close();
  EXPECT_TRUE(q.Deliver(m));
  EXPECT_EQ(stops, 1);
  ASSERT_EQ(m.keyboard.size(), 1u);
  EXPECT_EQ(m.keyboard.Take(), Stroke(Key::kReturn, 0, 0x0D));
}

TEST(InputQueueTest, ReleaseAllLetsGoOfTheButtonsStillDown) {
  pc98::Machine m;
  InputQueue q;
  q.Press(0);
  q.Press(1);
  q.Release(1);
  // Nothing has been delivered yet, so the buttons held must be known from the queued events:
  // button 0 is down and button 1 already has its release. The machine's own mask is still 0 here
  // and would tell of no button to let go.
  q.ReleaseAll();
  while (!q.empty()) q.Deliver(m);
  EXPECT_EQ(m.mouse.buttons(), 0);
  q.ReleaseAll();  // nothing down: nothing queued
  EXPECT_TRUE(q.empty());
  q.Press(7);  // no such button
  EXPECT_TRUE(q.empty());
}

// Calls the mouse driver through interrupt 0x33 with the function number in AX; what it returns in
// the registers is dropped.
void DriverCall(pc98::Machine& m, int function) {
  pc98::Registers r;
  r.ax = static_cast<std::uint16_t>(function);
  m.Interrupt(0x33, r);
}

// Update compares the machine with what the previous Update saw, so each call also sets the
// starting point for the next. The first has nothing to compare with and reports the picture.
TEST(ChangeTrackerTest, SeesWhatTheScreenShowsNotRewrites) {
  pc98::Machine m;
  ChangeTracker t;
  auto update = [&] { return t.Update(m); };
  EXPECT_TRUE(update().picture);
  EXPECT_FALSE(update().picture);
  EXPECT_FALSE(update().other);

  // The same characters written again: nothing to show.
  m.text.WriteSingle(8, 67, 0x20, 7);
  EXPECT_FALSE(update().picture);
  m.text.WriteSingle(8, 67, 'X', 7);
  EXPECT_TRUE(update().picture);
  // Only the attribute differs here, and that shows on the screen too.
  m.text.WriteSingle(8, 67, 'X', 6);
  EXPECT_TRUE(update().picture);

  m.graphics.Set(10, 10, 6);
  EXPECT_TRUE(update().picture);
  m.graphics.SetPalette(1, {1, 2, 3});
  EXPECT_TRUE(update().picture);

  // A hidden pointer shows nowhere; a shown one does.
  m.mouse.Move(50, 50);
  EXPECT_FALSE(update().picture);
  // Function 1 shows the pointer.
  DriverCall(m, 1);
  EXPECT_TRUE(update().picture);
  m.mouse.Move(51, 50);
  EXPECT_TRUE(update().picture);
  EXPECT_FALSE(update().picture);

  m.keyboard.Arrive(Stroke(Key::kChar, 0, 'a'));
  // Kept in a variable because a second Update would find nothing new.
  const auto c = update();
  EXPECT_FALSE(c.picture);
  EXPECT_TRUE(c.other);
  m.keyboard.Take();
  EXPECT_TRUE(update().other);

  // Reading redirected input shows nowhere on the screen, yet it has to count as activity.
  // Otherwise the pacer could take a program busy with its input file for a quiet one and wait for
  // events without a time limit.
  m.dos.RedirectInput({'a', 'b'});
  m.dos.ReadInputByte();
  EXPECT_TRUE(update().other);
  EXPECT_FALSE(update().other);

  t.Invalidate();
  EXPECT_TRUE(update().picture);
}

TEST(IdleCounterTest, IdleAfterQuietStepsInARow) {
  IdleCounter idle;
  EXPECT_FALSE(idle.idle());
  for (int i = 0; i < IdleCounter::kQuietSteps - 1; ++i) idle.Observe(false);
  EXPECT_FALSE(idle.idle());
  // One busy step starts the count again. Without that, the quiet steps before and after it would
  // add up and the counter would be idle too early.
  idle.Observe(true);
  for (int i = 0; i < IdleCounter::kQuietSteps - 1; ++i) idle.Observe(false);
  EXPECT_FALSE(idle.idle());
  idle.Observe(false);
  EXPECT_TRUE(idle.idle());
  idle.Observe(true);
  EXPECT_FALSE(idle.idle());
}

}  // namespace
}  // namespace kazmap::host
