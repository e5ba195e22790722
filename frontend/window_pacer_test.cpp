// The window's pacing against a display with a clock of its own: when a
// change is presented, and how often pixels go out.
#include "frontend/window_pacer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "pc98/machine.h"
#include "pictures/kept_picture.h"

namespace kazmap::host {
namespace {

// A display whose time moves only when told, or while the pacer waits
// with a timeout; a wait without one hands over what `on_wait` gives. It
// keeps the picture as the window does, and sends pixels only when some
// changed.
class ClockDisplay : public PacedWindow {
 public:
  struct Shown {
    int step;
    std::uint64_t ms;
    bool sent;
  };

  std::uint64_t NowMs() override { return now_; }
  void Poll(InputQueue& queue) override {
    ++polls;
    if (on_poll) on_poll(queue);
  }
  void Wait(int timeout_ms, InputQueue& queue) override {
    if (timeout_ms >= 0) {
      const std::uint64_t end = now_ + static_cast<std::uint64_t>(timeout_ms);
      if (!on_wait || !input_at || *input_at > end) {
        ++timed_waits;
        now_ = end;
        return;
      }
    }
    if (input_at && *input_at > now_) now_ = *input_at;
    // Waiting for input that none will give would never end.
    if (!on_wait) throw std::logic_error("the pacer waits for no input");
    auto give = std::move(on_wait);
    on_wait = nullptr;
    give(queue);
  }
  bool Present(const pc98::Machine& m, bool everything) override {
    const bool moved = Animating() && now_ != drawn_at_;
    const bool sent =
        !keeper_.Update(m, m.damage, everything).empty() || own || moved;
    own = false;
    drawn_at_ = now_;
    presents.push_back({step, now_, sent});
    return sent;
  }
  // An animation of the window's own moves on with every millisecond
  // until `animate_until`.
  bool OwnChanges() override {
    return own || (Animating() && now_ != drawn_at_);
  }
  bool Animating() override { return now_ < animate_until; }
  bool FollowPointer(int x, int y) override {
    followed.push_back({x, y});
    return follows;
  }

  void Advance(std::uint64_t ms) { now_ += ms; }
  // The presents that sent pixels.
  std::vector<Shown> Sent() const {
    std::vector<Shown> sent;
    for (const Shown& s : presents) {
      if (s.sent) sent.push_back(s);
    }
    return sent;
  }

  int step = 0;
  int polls = 0;
  int timed_waits = 0;  // waits that ended with their timeout
  // When on_wait's input comes; unset: once the window waits without a
  // timeout.
  std::optional<std::uint64_t> input_at;
  std::function<void(InputQueue&)> on_poll;
  std::function<void(InputQueue&)> on_wait;
  std::vector<Shown> presents;
  // The window's own drawing changed (a host key showed the path).
  bool own = false;
  std::uint64_t animate_until = 0;
  // The program's pointer moves the window was told of, and whether it
  // brings the host pointer there.
  std::vector<std::pair<int, int>> followed;
  bool follows = false;

 private:
  std::uint64_t now_ = 1000;
  std::uint64_t drawn_at_ = 0;  // when the animation was last presented
  KeptPicture keeper_;
};

class WindowPacerTest : public ::testing::Test {
 protected:
  WindowPacerTest() : pacer_(display_) {
    pacer_.SetRefreshMs(16);
    Driver(1);  // the pointer shows
  }

  void Driver(std::uint16_t function, std::uint16_t cx = 0,
              std::uint16_t dx = 0) {
    pc98::Registers r;
    r.ax = function;
    r.cx = cx;
    r.dx = dx;
    m_.Interrupt(0x33, r);
  }
  // The host pointer over plane pixel (x, y), as a window hands it on.
  static std::function<void(InputQueue&)> PointerAt(WindowPacer& pacer, int x,
                                                    int y) {
    return [&pacer, x, y](InputQueue& q) {
      if (pacer.PointerMotion(x, y)) q.Move(x, y);
    };
  }
  void Step() {
    ++display_.step;
    pacer_.Step(m_);
  }
  // Steps with nothing new until the pacer has found the machine quiet.
  void StepUntilIdle() {
    for (int i = 0; i < 10 && !pacer_.idle(); ++i) Step();
    ASSERT_TRUE(pacer_.idle());
  }

  pc98::Machine m_;
  ClockDisplay display_;
  WindowPacer pacer_;
};

TEST_F(WindowPacerTest, AfterAQuietSpellAChangeShowsInTheStepThatBringsIt) {
  Step();  // the first present: everything
  ASSERT_EQ(display_.Sent().size(), 1u);
  StepUntilIdle();
  // The user moves the mouse a moment after the first frame went out.
  display_.on_wait = [&](InputQueue& q) {
    display_.Advance(500);
    q.Move(300, 200);
  };
  Step();
  ASSERT_EQ(display_.Sent().size(), 2u);
  EXPECT_EQ(display_.Sent().back().step, display_.step);

  // What the same input brings in the steps that follow shows as each step
  // finds it, though less than a frame time has passed: a click that takes
  // a point away and then writes the new count.
  m_.graphics.Set(10, 10, 6);
  Step();
  m_.text.WriteSingle(10, 71, '2', 7);
  Step();
  const auto sent = display_.Sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[2].step, display_.step - 1);
  EXPECT_EQ(sent[3].step, display_.step);
  EXPECT_EQ(sent[3].ms, sent[1].ms);
}

TEST_F(WindowPacerTest, TheWindowsOwnChangesShowWhileTheProgramIsQuiet) {
  Step();
  StepUntilIdle();
  const std::size_t before = display_.Sent().size();
  // A host key while the window sleeps: no input for the machine, but
  // the path to draw, which shows before the machine's next input comes.
  bool shown_before_input = false;
  display_.on_wait = [&](InputQueue&) {
    display_.Advance(500);
    display_.own = true;
    display_.on_wait = [&](InputQueue& q) {
      shown_before_input = !display_.own;
      q.Move(5, 5);
    };
  };
  Step();
  EXPECT_TRUE(shown_before_input);
  EXPECT_GT(display_.Sent().size(), before);
}

TEST_F(WindowPacerTest, AnAnimationWakesTheWaitOnceAFrameAndOnlyWhileItRuns) {
  Step();
  StepUntilIdle();
  const std::size_t before = display_.Sent().size();
  display_.Advance(500);
  const std::uint64_t start = display_.NowMs();
  // The preview plays for 200 ms of the wait; input comes 300 ms after it
  // ends.
  display_.animate_until = start + 200;
  display_.input_at = start + 500;
  display_.on_wait = [](InputQueue& q) { q.Move(5, 5); };
  Step();
  const auto sent = display_.Sent();
  ASSERT_GT(sent.size(), before);
  std::vector<std::uint64_t> frames;
  for (std::size_t i = before; i < sent.size(); ++i) {
    if (sent[i].ms < start + 200) frames.push_back(sent[i].ms);
  }
  // A frame at once, then one a refresh interval: 200 / 16 of them.
  ASSERT_EQ(frames.size(), 13u);
  EXPECT_EQ(frames.front(), start);
  for (std::size_t i = 1; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i] - frames[i - 1], 16u) << "frame " << i;
  }
  // No wake-up between frames, and none once it has stopped: the wait for
  // the input has no timeout.
  EXPECT_LE(display_.timed_waits, static_cast<int>(frames.size()) + 1);
  EXPECT_EQ(display_.NowMs(), start + 500);
}

TEST_F(WindowPacerTest, ContinuousMotionShowsAtMostOnceAFrame) {
  Step();
  // A move at every step, a millisecond apart, for a second: the program
  // never goes quiet.
  int x = 0;
  display_.on_poll = [&](InputQueue& q) {
    x = (x + 7) % 500;
    q.Move(x, 100 + x % 50);
  };
  for (int i = 0; i < 1000; ++i) {
    display_.Advance(1);
    Step();
  }
  const auto sent = display_.Sent();
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_GE(sent[i].ms - sent[i - 1].ms, 16u) << "present " << i;
  }
  // And yet it keeps up: a frame whenever one is due.
  EXPECT_GE(sent.size(), 1000u / 17);
  // When the motion stops and the program goes quiet, its last position
  // shows before the window sleeps.
  ASSERT_FALSE(m_.damage.empty());  // the latest moves are not shown yet
  display_.on_poll = nullptr;
  bool shown_before_sleep = false;
  display_.on_wait = [&](InputQueue& q) {
    shown_before_sleep = m_.damage.empty();
    q.Move(1, 1);
  };
  for (int i = 0; i < 10 && display_.on_wait; ++i) Step();
  EXPECT_TRUE(shown_before_sleep);
  EXPECT_GE(display_.Sent().back().ms - sent.back().ms, 16u);
}

TEST_F(WindowPacerTest, UnderMotionThePresentsRideOnTheInput) {
  Step();
  StepUntilIdle();
  // A move every 10 ms, the program going quiet after each.
  int x = 100;
  for (int move = 0; move < 50; ++move) {
    display_.input_at = display_.NowMs() + 10;
    display_.on_wait = [&](InputQueue& q) { q.Move(x += 3, 100); };
    for (int i = 0; i < 10 && display_.on_wait; ++i) Step();
    ASSERT_FALSE(display_.on_wait) << "move " << move;
    StepUntilIdle();
  }
  const auto sent = display_.Sent();
  for (std::size_t i = 1; i < sent.size(); ++i) {
    EXPECT_GE(sent[i].ms - sent[i - 1].ms, 16u) << "present " << i;
  }
  // Every other move shows (each 20 ms), and no timer woke the window.
  EXPECT_GE(sent.size(), 25u);
  EXPECT_EQ(display_.timed_waits, 0);
}

TEST_F(WindowPacerTest, TheDisplayIsReadOnceAMillisecondWhileTheProgramSteps) {
  Step();
  const int polls = display_.polls;
  // The program keeps changing the picture, so it never goes quiet.
  for (int i = 0; i < 50; ++i) {
    m_.text.WriteSingle(1, 1, static_cast<std::uint8_t>('a' + i % 2), 7);
    Step();
  }
  EXPECT_EQ(display_.polls, polls);
  // A millisecond on, the input waiting is taken at the next step.
  display_.Advance(1);
  display_.on_poll = [](InputQueue& q) { q.Move(200, 100); };
  Step();
  EXPECT_EQ(display_.polls, polls + 1);
  EXPECT_EQ(m_.mouse.x(), 200);
}

TEST_F(WindowPacerTest, APresentThatSendsNothingStartsNoWait) {
  Step();  // sends everything
  ASSERT_EQ(display_.Sent().size(), 1u);
  display_.Advance(20);
  // Damage that changes no pixel: the pointer hidden and shown in place.
  Driver(2);
  Driver(1);
  Step();
  ASSERT_EQ(display_.presents.size(), 2u);
  EXPECT_FALSE(display_.presents.back().sent);
  // A real change at the same moment is not held back for a frame time.
  m_.mouse.Move(50, 60);
  Step();
  ASSERT_EQ(display_.Sent().size(), 2u);
  EXPECT_EQ(display_.Sent().back().step, display_.step);
  // Pixels went out: the next change waits for the frame time. With no
  // input coming, the program goes quiet and the change shows a frame time
  // after it was due, before the window sleeps.
  m_.mouse.Move(70, 80);
  display_.on_wait = [](InputQueue& q) { q.Move(70, 80); };
  for (int i = 0; i < 10 && display_.on_wait; ++i) Step();
  ASSERT_EQ(display_.Sent().size(), 3u);
  EXPECT_EQ(display_.Sent()[2].ms - display_.Sent()[1].ms, 32u);
}

TEST_F(WindowPacerTest, TheWindowIsToldOnlyOfThePointerTheProgramMoved) {
  Step();  // the run begins where the program's pointer stands
  display_.Advance(1);
  display_.on_poll = PointerAt(pacer_, 200, 100);
  Step();
  ASSERT_EQ(m_.mouse.x(), 200);
  display_.Advance(1);
  Step();  // the same place again: no motion
  display_.on_poll = nullptr;
  EXPECT_TRUE(display_.followed.empty());
  EXPECT_TRUE(pacer_.input().empty());

  // The program sets its pointer (INT 33h function 4): the window is told
  // once, and, as it does not bring the host pointer there, the host's
  // place counts again though it is the pixel handed last.
  Driver(4, 300, 150);
  Step();
  Step();
  ASSERT_EQ(display_.followed.size(), 1u);
  EXPECT_EQ(display_.followed[0], std::make_pair(300, 150));
  EXPECT_TRUE(pacer_.PointerMotion(200, 100));

  // A window that brings the host pointer to the program's: the motion
  // that makes is none of the user's.
  display_.follows = true;
  Driver(4, 40, 60);
  Step();
  ASSERT_EQ(display_.followed.size(), 2u);
  EXPECT_FALSE(pacer_.PointerMotion(40, 60));
  EXPECT_TRUE(pacer_.PointerMotion(41, 60));
}

}  // namespace
}  // namespace kazmap::host
