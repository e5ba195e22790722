/*
 * Feeds an InputQueue and delivers it to a real pc98::Machine one share at a time, reading the
 * mouse, the keyboard and the STOP handler's count to see where a share ended. It also checks
 * which keystroke a close request becomes, with and without a prompt waiting.
 */
#include "frontend/input_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc98/machine.h"
#include "session/input_event.h"
#include "tests/support/keystrokes.h"

namespace kazmap::host {
namespace {

using pc98::Key;
using pc98::Keystroke;

using testing::Stroke;

TEST(CloseKeystrokeTest, StopOrThePromptsKeystroke) {
  EXPECT_EQ(CloseKeystroke(false), Stroke(Key::kStop));
  EXPECT_EQ(CloseKeystroke(true), Stroke(Key::kReturn, 0, 0x0D));
}

TEST(InputQueueTest, AQuickClickIsSeenByTwoReadings) {
  pc98::Machine m;
  InputQueue q;
  q.Move(100, 50);
  q.Press(0);
  q.Release(0);
  // Not merged into the first move: the press and release stand between them, and Add only
  // replaces a move at the back of the queue.
  q.Move(300, 200);
  EXPECT_TRUE(q.Deliver(m));  // the move and the press
  EXPECT_EQ(m.mouse.x(), 100);
  EXPECT_EQ(m.mouse.y(), 50);
  EXPECT_EQ(m.mouse.buttons(), 1);
  EXPECT_TRUE(q.Deliver(m));  // the release, and no further
  EXPECT_EQ(m.mouse.buttons(), 0);
  EXPECT_EQ(m.mouse.x(), 100);
  EXPECT_TRUE(q.Deliver(m));  // the last move
  EXPECT_EQ(m.mouse.x(), 300);
  EXPECT_TRUE(q.empty());
  EXPECT_FALSE(q.Deliver(m));
}

TEST(InputQueueTest, MovesCollapseAndAMoveToTheSamePlaceIsNothingNew) {
  pc98::Machine m;
  InputQueue q;
  q.Move(1, 1);
  q.Move(2, 2);
  q.Move(5, 7);
  EXPECT_TRUE(q.Deliver(m));
  EXPECT_EQ(m.mouse.x(), 5);
  EXPECT_EQ(m.mouse.y(), 7);
  // The queue still holds this move, but the pointer is already at 5, 7, so the delivery reports
  // nothing new.
  q.Move(5, 7);
  EXPECT_FALSE(q.Deliver(m));
}

TEST(InputQueueTest, KeystrokesFlowOnAndCloseDependsOnThePrompt) {
  pc98::Machine m;
  int stops = 0;
  m.keyboard.SetStopHandler([&] { ++stops; });
  InputQueue q;
  q.Key(Stroke(Key::kChar, 0, 'a'));
  q.Key(Stroke(Key::kChar, 0, 'b'));
  q.Press(1);
  q.Close();
  EXPECT_TRUE(q.Deliver(m));
  EXPECT_EQ(m.keyboard.size(), 2u);
  // Button 1 is bit 1, hence 2; its press ended the share, so the close still waits.
  EXPECT_EQ(m.mouse.buttons(), 2);
  EXPECT_EQ(stops, 0);
  EXPECT_TRUE(q.Deliver(m));  // the close: STOP
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(m.keyboard.size(), 2u);

  m.keyboard.Clear();
  // With the console awaiting a key, a close types RETURN instead of raising STOP, so stops stays
  // at 1.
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
  q.ReleaseAll();
  while (!q.empty()) q.Deliver(m);
  EXPECT_EQ(m.mouse.buttons(), 0);
  q.ReleaseAll();  // nothing down: nothing queued
  EXPECT_TRUE(q.empty());
  q.Press(7);  // no such button
  EXPECT_TRUE(q.empty());
}

}  // namespace
}  // namespace kazmap::host
