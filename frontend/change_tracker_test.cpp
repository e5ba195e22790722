/*
 * Checks what ChangeTracker counts as a change on a real pc98::Machine, and when IdleCounter calls
 * a run of steps quiet. The tracker test is one long sequence: each Update also stores what it
 * saw, so an expectation depends on the calls before it and the steps cannot be reordered freely.
 */
#include "frontend/change_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc98/machine.h"
#include "pc98/registers.h"

namespace kazmap::host {
namespace {

// Calls the mouse driver as a program does, through interrupt 0x33 with the function number in AX;
// function 1 shows the pointer.
void DriverCall(pc98::Machine& m, int function) {
  pc98::Registers r;
  r.ax = static_cast<std::uint16_t>(function);
  m.Interrupt(0x33, r);
}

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
  m.text.WriteSingle(8, 67, 'X', 6);
  EXPECT_TRUE(update().picture);

  m.graphics.Set(10, 10, 6);
  EXPECT_TRUE(update().picture);
  m.graphics.SetPalette(1, {1, 2, 3});
  EXPECT_TRUE(update().picture);

  // A hidden pointer shows nowhere; a shown one does.
  m.mouse.Move(50, 50);
  EXPECT_FALSE(update().picture);
  DriverCall(m, 1);
  EXPECT_TRUE(update().picture);
  m.mouse.Move(51, 50);
  EXPECT_TRUE(update().picture);
  EXPECT_FALSE(update().picture);

  m.keyboard.Arrive(pc98::Keystroke::Char('a'));
  const auto c = update();
  EXPECT_FALSE(c.picture);
  EXPECT_TRUE(c.other);
  // Taking the key changes the number waiting from 1 to 0, which counts as much as its arrival
  // did.
  m.keyboard.Take();
  EXPECT_TRUE(update().other);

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
  // With kQuietSteps at 2 the count runs 1, 0, 1, 2: news in between starts it again.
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
