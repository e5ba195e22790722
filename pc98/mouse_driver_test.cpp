/*
 * Exercises the driver from both sides: register calls made through Call, and host input given by
 * Move, Press and Release. Results are read from the returned registers or, for state that a call
 * does not return, from the accessors. Each test builds its own driver, and the table tests build
 * one for each case, so limits, counts and show levels do not carry over.
 */
#include "pc98/mouse_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace kazmap::pc98 {
namespace {

// The casts wrap negative arguments into 16 bits, as a register holds them: -50 is loaded as
// 0xFFCE. The caller gets the registers as the interrupt left them.
Registers Call(MouseDriver& d, int ax, int bx = 0, int cx = 0, int dx = 0) {
  Registers r;
  r.ax = static_cast<std::uint16_t>(ax);
  r.bx = static_cast<std::uint16_t>(bx);
  r.cx = static_cast<std::uint16_t>(cx);
  r.dx = static_cast<std::uint16_t>(dx);
  d.Interrupt(r);
  return r;
}

struct Position {
  int x, y;
  bool operator==(const Position&) const = default;
};

// Reads through function 3, so it also runs a reading hook if one is set. The casts bring back the
// sign: a position of -10 compares as -10, not as 65526.
Position ReadPosition(MouseDriver& d) {
  const Registers r = Call(d, 3);
  return {static_cast<std::int16_t>(r.cx), static_cast<std::int16_t>(r.dx)};
}

TEST(MouseDriverTest, ResetAnswersPresenceAndRestoresItsState) {
  MouseDriver d;
  // Both ranges exclude the centre. If reset left them standing, the pointer would end at (200,
  // 60) instead of (320, 200).
  Call(d, 7, 0, 100, 200);
  Call(d, 8, 0, 50, 60);
  Call(d, 1);
  d.Press(0);

  const Registers r = Call(d, 0);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 2);
  EXPECT_FALSE(d.shown());
  EXPECT_EQ(d.min_x(), 0);
  EXPECT_EQ(d.max_x(), 639);
  EXPECT_EQ(d.min_y(), 0);
  EXPECT_EQ(d.max_y(), 399);
  EXPECT_EQ(ReadPosition(d), (Position{320, 200}));
  // The counts start again; the held button stays down.
  const Registers press = Call(d, 5, 0);
  // AX is bit 0 for the left button, still held; BX is 0 because reset cleared the press made
  // before it.
  EXPECT_EQ(press.ax, 1);
  EXPECT_EQ(press.bx, 0);
  // Shows that the restored limits really clip: 700 comes down to 639 and -5 up to 0.
  d.Move(700, -5);
  EXPECT_EQ(ReadPosition(d), (Position{639, 0}));
}

TEST(MouseDriverTest, LimitsAreOrderedAndClipThePointer) {
  struct Case {
    int ax, cx, dx;
    int want_min, want_max;
    Position want_pos;  // from (320, 200) after the limits arrive
  };
  const std::vector<Case> cases = {
      {7, 0, 511, 0, 511, {320, 200}},     {8, 0, 383, 0, 383, {320, 200}},
      {7, 511, 0, 0, 511, {320, 200}},      // maximum first: swapped
      {7, 400, 100, 100, 400, {320, 200}},  // swapped, position inside
      {7, 0, 100, 0, 100, {100, 200}},      // position above the maximum
      {8, 300, 250, 250, 300, {320, 250}},  // swapped, position below
      {7, -50, -10, -50, -10, {-10, 200}},  // signed values kept
      {8, 10, 10, 10, 10, {320, 10}},       // a single line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "fn " << c.ax << " cx " << c.cx << " dx " << c.dx);
    MouseDriver d;
    // Puts the pointer at (320, 200), the start from which the wanted positions are worked out.
    Call(d, 0);
    const Registers r = Call(d, c.ax, 0, c.cx, c.dx);
    // CX and DX come back as given.
    EXPECT_EQ(static_cast<std::int16_t>(r.cx), c.cx);
    EXPECT_EQ(static_cast<std::int16_t>(r.dx), c.dx);
    if (c.ax == 7) {
      EXPECT_EQ(d.min_x(), c.want_min);
      EXPECT_EQ(d.max_x(), c.want_max);
    } else {
      EXPECT_EQ(d.min_y(), c.want_min);
      EXPECT_EQ(d.max_y(), c.want_max);
    }
    EXPECT_EQ(ReadPosition(d), c.want_pos);
  }
}

TEST(MouseDriverTest, PositionsOutsideTheLimitsAreClipped) {
  struct Case {
    int x, y;
    Position want;
  };
  // The editor's limits: 0..511, 0..383.
  const std::vector<Case> cases = {
      {240, 173, {240, 173}}, {0, 0, {0, 0}},
      {511, 383, {511, 383}}, {512, 384, {511, 383}},
      {-1, -1, {0, 0}},       {639, 10, {511, 10}},
      {10, 399, {10, 383}},   {-32768, 32767, {0, 383}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    MouseDriver d;
    Call(d, 0);
    Call(d, 7, 0, 0, 511);
    Call(d, 8, 0, 0, 383);

    const Registers r = Call(d, 4, 0, c.x, c.y);
    EXPECT_EQ(static_cast<std::int16_t>(r.cx), c.x);  // returned as given
    EXPECT_EQ(static_cast<std::int16_t>(r.dx), c.y);
    EXPECT_EQ(ReadPosition(d), c.want) << "set by function 4";

    // Moves the pointer away first; otherwise it would already stand at the wanted place and Move
    // would prove nothing.
    Call(d, 4, 0, 100, 100);
    d.Move(c.x, c.y);
    EXPECT_EQ(ReadPosition(d), c.want) << "moved by the host";
  }
}

TEST(MouseDriverTest, PressAndReleaseInformationCountsSinceTheLastCall) {
  MouseDriver d;
  Call(d, 0);
  d.Move(10, 20);
  d.Press(0);
  d.Press(0);  // already down: no second press
  d.Release(0);
  d.Move(30, 40);
  d.Press(0);
  d.Move(50, 60);
  d.Press(1);
  d.Release(1);
  d.Release(1);  // already up: no second release

  // Two presses count, at (10, 20) and (30, 40); the repeated one between them does not. CX and DX
  // give the later place.
  Registers r = Call(d, 5, 0);
  EXPECT_EQ(r.ax, 1) << "left down now";
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.cx, 30);
  EXPECT_EQ(r.dx, 40);
  r = Call(d, 5, 0);
  EXPECT_EQ(r.bx, 0) << "the count starts again";
  EXPECT_EQ(r.cx, 30) << "the last press stays where it was";
  EXPECT_EQ(r.dx, 40);

  // The left button was released once, before the pointer left (10, 20), so the later moves do not
  // show here.
  r = Call(d, 6, 0);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 10);
  EXPECT_EQ(r.dx, 20);
  r = Call(d, 5, 1);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 50);
  EXPECT_EQ(r.dx, 60);
  r = Call(d, 6, 1);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 50);

  d.Press(1);
  // The previous call cleared this count and only a press followed, so BX is 0. AX is 1 | 2 = 3,
  // the left button having been held since its second press.
  r = Call(d, 6, 1);
  EXPECT_EQ(r.ax, 3) << "both buttons down now";
  EXPECT_EQ(r.bx, 0);
  EXPECT_EQ(Call(d, 3).bx, 3);

  // The middle button shows in bit 2 and has its own count.
  d.Press(2);
  EXPECT_EQ(Call(d, 3).bx, 7);
  r = Call(d, 5, 2);
  EXPECT_EQ(r.ax, 7);
  EXPECT_EQ(r.bx, 1);
  d.Release(2);
  d.Press(3);  // no such button
  // Releasing the middle button takes 7 back to 3, and Press(3) returns before it can set bit 3.
  EXPECT_EQ(Call(d, 3).bx, 3);

  // A button number the driver does not have: count 0, CX and DX as given.
  for (int button : {3, -1}) {
    r = Call(d, 5, button, 7, 8);
    EXPECT_EQ(r.ax, 3);
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(r.cx, 7);
    EXPECT_EQ(r.dx, 8);
  }
}

TEST(MouseDriverTest, ShowLevelActsAsASwitchUnderStrictAlternation) {
  MouseDriver d;
  Call(d, 0);
  EXPECT_FALSE(d.shown());
  Call(d, 1);
  EXPECT_TRUE(d.shown());
  // The level stays at 0. Without the cap it would become 1, and shown() holds only at 0.
  Call(d, 1);
  EXPECT_TRUE(d.shown()) << "the level goes no higher than shown";
  Call(d, 2);
  EXPECT_FALSE(d.shown());
  // The levels run 0, -1, -2 over the two hides; the first show gives -1, still hidden, and the
  // second gives 0.
  Call(d, 2);
  Call(d, 1);
  EXPECT_FALSE(d.shown()) << "two hides need two shows";
  Call(d, 1);
  EXPECT_TRUE(d.shown());
  Call(d, 0);
  EXPECT_FALSE(d.shown()) << "reset hides";
}

TEST(MouseDriverTest, GenerationFollowsPositionAndVisibility) {
  MouseDriver d;
  Call(d, 0);
  std::uint64_t g = d.generation();
  Call(d, 1);
  EXPECT_GT(d.generation(), g);
  g = d.generation();
  // None of the next four steps changes what is drawn: a reading, a show at level 0, function 10,
  // and a move to the same place.
  Call(d, 3);
  Call(d, 1);
  Call(d, 10, 0, 0x70FF, 0x0500);
  d.Move(320, 200);  // where it already stands
  EXPECT_EQ(d.generation(), g);
  d.Move(321, 200);
  EXPECT_GT(d.generation(), g);
  g = d.generation();
  Call(d, 2);
  EXPECT_GT(d.generation(), g);
}

TEST(MouseDriverTest, ReadingHookRunsBeforeTheReadingsAnswer) {
  MouseDriver d;
  int readings = 0;
  // Each run moves the pointer one step right, so CX tells which run an answer saw. The button is
  // never released, so only the first run's Press counts.
  d.SetReadingHook([&] {
    ++readings;
    d.Move(100 + readings, 50);
    d.Press(0);
  });
  Call(d, 0);
  for (int fn : {1, 2, 10}) Call(d, fn);
  Call(d, 4, 0, 5, 5);
  Call(d, 7, 0, 0, 511);
  Call(d, 8, 0, 0, 383);
  EXPECT_EQ(readings, 0);

  Registers r = Call(d, 3);
  EXPECT_EQ(readings, 1);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 101);
  // The hook has now moved the pointer to 102, but its second Press is no event, so CX stays at
  // 101, where the first one happened.
  r = Call(d, 5, 0);
  EXPECT_EQ(readings, 2);
  EXPECT_EQ(r.bx, 1) << "the press made in the hook is counted";
  EXPECT_EQ(r.cx, 101);
  Call(d, 6, 0);
  EXPECT_EQ(readings, 3);
}

TEST(MouseDriverTest, WithoutADriverNothingAnswers) {
  MouseDriver d(false);
  d.EnableLog(true);
  bool hook_ran = false;
  d.SetReadingHook([&] { hook_ran = true; });
  for (int fn : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
    Registers in;
    in.ax = static_cast<std::uint16_t>(fn);
    // The registers other than AX hold values that differ from one another, so a register changed
    // or swapped would show in the comparison.
    in.bx = 1;
    in.cx = 0x8000;
    in.dx = 5;
    in.bp = 6;
    in.si = 7;
    in.di = 8;
    in.flags = 9;
    Registers r = in;
    d.Interrupt(r);
    // For function 0 this means AX comes back as 0, not as the 0xFFFF of a present driver.
    EXPECT_EQ(r, in) << "function " << fn;
  }
  EXPECT_FALSE(hook_ran);
  EXPECT_FALSE(d.shown());
  EXPECT_EQ(d.min_x(), 0);
  EXPECT_EQ(d.max_x(), 639);
  // With the twelve calls of the loop, this one makes the 13 entries expected below.
  EXPECT_EQ(Call(d, 0).ax, 0);
  // The calls are logged all the same.
  EXPECT_EQ(d.log().size(), 13u);
}

TEST(MouseDriverTest, LogKeepsCallsOnlyWhileEnabled) {
  MouseDriver d;
  // Made before logging is on, as the show further down is made after it is off; neither leaves an
  // entry, so two remain.
  Call(d, 0);
  d.EnableLog(true);
  Call(d, 0);
  Call(d, 4, 0, 240, 173);
  d.EnableLog(false);
  Call(d, 1);
  ASSERT_EQ(d.log().size(), 2u);
  // The answer's AX of 0xFFFF prints as -1.
  EXPECT_EQ(FormatLogEntry(d.log()[0]), "0 0 0 0 -> -1 2 0 0");
  EXPECT_EQ(FormatLogEntry(d.log()[1]), "4 0 240 173 -> 4 0 240 173");
  d.ClearLog();
  EXPECT_TRUE(d.log().empty());
}

TEST(MouseDriverTest, FormatLogEntryWritesSignedDecimal) {
  MouseLogEntry e;
  e.in = {10, 0, 0x70FF, 0x0500, 1, 2, 3, 4};  // BP..flags are not shown
  // 0x8000 and 0x7FFF are the two ends of the signed range; read as unsigned, the first would
  // print as 32768.
  e.out = {0x8000, 0xFFFE, 0x7FFF, 0x0000, 0, 0, 0, 0};
  EXPECT_EQ(FormatLogEntry(e), "10 0 28927 1280 -> -32768 -2 32767 0");
}

}  // namespace
}  // namespace kazmap::pc98
