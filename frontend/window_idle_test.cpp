// The window's way of feeding the program, run against the real program
// without a window: input is handed over only once the host has seen the
// program go quiet, as the window does before it sleeps. If the host ever
// judged the program quiet while it still had work of its own, the run
// would stall here instead of reaching its end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/window_pacer.h"
#include "pc98/sjis.h"
#include "session/session.h"

namespace kazmap::host {
namespace {

namespace fs = std::filesystem;

// Thrown when the program has gone quiet and no input is left.
struct Stalled {};

// A display whose user gives the next batch of input each time the window
// waits for input with nothing due; time moves on only while it waits.
class BatchDisplay : public PacedWindow {
 public:
  using Batch = std::function<void(InputQueue&)>;
  explicit BatchDisplay(std::vector<Batch> batches)
      : batches_(std::move(batches)) {}

  std::uint64_t NowMs() override { return now_; }
  void Poll(InputQueue&) override {}
  void Wait(int timeout_ms, InputQueue& queue) override {
    if (timeout_ms >= 0) {
      now_ += static_cast<std::uint64_t>(timeout_ms);
      return;
    }
    if (next_ == batches_.size()) throw Stalled{};
    steps_to_quiet_.push_back(steps_since_batch_);
    steps_since_batch_ = 0;
    batches_[next_++](queue);
  }
  bool Present(const pc98::Machine&, bool) override {
    ++presents_;
    return true;
  }

  void CountStep() { ++steps_since_batch_; }
  std::size_t batches_given() const { return next_; }
  // For each batch, the steps the program took after the previous one
  // before the window found it quiet.
  const std::vector<int>& steps_to_quiet() const { return steps_to_quiet_; }
  int presents() const { return presents_; }

 private:
  std::vector<Batch> batches_;
  std::size_t next_ = 0;
  std::uint64_t now_ = 1000;
  int steps_since_batch_ = 0;
  std::vector<int> steps_to_quiet_;
  int presents_ = 0;
};

// The window's own pacing over that display.
class QuietHost : public pc98::FrontEnd {
 public:
  using Batch = BatchDisplay::Batch;
  explicit QuietHost(std::vector<Batch> batches)
      : display_(std::move(batches)), pacer_(display_) {}

  void Step(pc98::Machine& m) override {
    display_.CountStep();
    pacer_.Step(m);
  }

  std::size_t batches_given() const { return display_.batches_given(); }
  const std::vector<int>& steps_to_quiet() const {
    return display_.steps_to_quiet();
  }
  int presents() const { return display_.presents(); }

 private:
  BatchDisplay display_;
  WindowPacer pacer_;
};

pc98::Keystroke Char(std::uint8_t b, std::uint8_t mods = 0) {
  return pc98::Keystroke::Char(b, mods);
}

QuietHost::Batch MoveClick(int x, int y, int button = 0) {
  return [=](InputQueue& q) {
    q.Move(x, y);
    q.Press(button);
    q.Release(button);
  };
}

QuietHost::Batch Key(pc98::Keystroke k) {
  return [=](InputQueue& q) { q.Key(k); };
}

class WindowIdleTest : public ::testing::Test {
 protected:
  WindowIdleTest() {
    std::string tmpl = (fs::temp_directory_path() / "kazmap-idle-XXXXXX");
    dir_ = ::mkdtemp(tmpl.data());
  }
  ~WindowIdleTest() override { fs::remove_all(dir_); }

  Outcome Run(QuietHost& host) {
    Settings settings;
    settings.drives[0] = dir_.string();
    std::string error;
    auto session = Session::Create(settings, {"STAGE1"}, &error);
    EXPECT_TRUE(session) << error;
    return session->Run(host);
  }

  std::string File(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in),
                       std::istreambuf_iterator<char>());
  }

  fs::path dir_;
};

TEST_F(WindowIdleTest, EveryInputGivenAfterQuietIsActedOn) {
  QuietHost host({
      MoveClick(100, 50),
      MoveClick(300, 200),
      [](InputQueue& q) { q.Move(9, 9); },  // a move alone
      MoveClick(600, 390),                  // the driver stops it at 511, 383
      MoveClick(20, 20, 1),                 // right: takes the last back
      MoveClick(511, 383),
      // Keys typed together wait in the keyboard buffer and are read one a
      // pass: the program is not quiet while it still reads them.
      [](InputQueue& q) {
        for (std::uint8_t c : {'x', 'y', 'z', ' '}) q.Key(Char(c));
      },
  });
  Outcome outcome;
  ASSERT_NO_THROW(outcome = Run(host));
  EXPECT_EQ(host.batches_given(), 7u);
  EXPECT_EQ(EndingName(outcome), "normal");
  const std::string expected = pc98::Utf8ToSjis(
      "［ＫＡＺくん］飛行空間 STAGE1.KAZ （一行目は注釈　x: 0-511 y: "
      "0-383）\r\n"
      "●, 100 , 50 \r\n"
      "●, 300 , 200 \r\n"
      "●, 511 , 383 \r\n");
  EXPECT_EQ(File("STAGE1.KAZ"), expected);
  // A busy poll would never go quiet; this one settles within a few passes.
  for (std::size_t i = 1; i < host.steps_to_quiet().size(); ++i) {
    EXPECT_LE(host.steps_to_quiet()[i], 6) << "after batch " << i;
  }
}

TEST_F(WindowIdleTest, PauseAndTheKeyPromptGoQuietAndWakeOnInput) {
  QuietHost host({
      MoveClick(100, 50), Key(Char(0x13, pc98::kCtrl)),  // CTRL+S: paused
      Key(Char('a')),                    // any key ends the pause
      [](InputQueue& q) { q.Close(); },  // STOP: a break, then the prompt
      [](InputQueue& q) { q.Close(); },  // at the prompt: its keystroke
  });
  Outcome outcome;
  ASSERT_NO_THROW(outcome = Run(host));
  EXPECT_EQ(host.batches_given(), 5u);
  EXPECT_EQ(EndingName(outcome), "break");
  EXPECT_FALSE(fs::exists(dir_ / "STAGE1.KAZ"));
}

TEST_F(WindowIdleTest, NoInputLeftWhileWaitingIsAStallNotASpin) {
  // The host must find the capture loop quiet even with no input at all.
  QuietHost host({});
  EXPECT_THROW(Run(host), Stalled);
}

}  // namespace
}  // namespace kazmap::host
