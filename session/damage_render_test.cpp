// The window draws only the machine's damage into the picture it keeps.
// These tests hold that picture to a whole fresh render: over whole
// scripted runs (checked at every step, before and after the step's
// input, and once more after the end), and for areas of every kind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "pc98/machine.h"
#include "pictures/kept_picture.h"
#include "pictures/render.h"
#include "session/script.h"
#include "session/script_front_end.h"
#include "session/session.h"
#include "tests/support/files.h"

namespace kazmap::host {
namespace {

// A script front end that, around each step, brings a kept picture up to date
// from the damage alone, as the window does, and compares it with a fresh
// render of the whole screen.
class DamageCheckHost : public pc98::FrontEnd {
 public:
  explicit DamageCheckHost(std::vector<ScriptCommand> commands)
      : script_(std::move(commands)) {}

  void Step(pc98::Machine& m) override {
    Check(m);
    script_.Step(m);
    Check(m);
  }

  void Check(pc98::Machine& m) {
    const std::vector<Rect> changed = keeper_.Update(m, m.damage, first_);
    first_ = false;
    m.damage.Clear();
    if (!changed.empty()) ++updates_;
    RenderDisplay(m, fresh_);
    ++checks_;
    const std::vector<Rect> wrong = ChangedRegions(keeper_.image(), fresh_);
    if (!wrong.empty() && mismatches_++ == 0) {
      first_wrong_ = wrong.front();
      first_wrong_check_ = checks_;
    }
  }

  int checks() const { return checks_; }
  int updates() const { return updates_; }
  int mismatches() const { return mismatches_; }
  std::string FirstMismatch() const {
    const Rect& r = first_wrong_;
    return "at check " + std::to_string(first_wrong_check_) + ": " +
           std::to_string(r.width) + " x " + std::to_string(r.height) + " at " +
           std::to_string(r.x) + ", " + std::to_string(r.y);
  }

 private:
  ScriptFrontEnd script_;
  KeptPicture keeper_;
  Image fresh_{PixelFormat::kRgba8};
  bool first_ = true;
  int checks_ = 0;
  int updates_ = 0;
  int mismatches_ = 0;
  Rect first_wrong_;
  int first_wrong_check_ = 0;
};

struct RunCase {
  const char* name;
  std::vector<std::string> words;
  int lines;
  int colors;
  std::string script;
  // Updates that changed pixels, at least: the run's picture changes as it
  // goes, not only at the start.
  int min_updates;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class DamageRenderRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(DamageRenderRunTest, KeptPictureEqualsAFreshRenderAtEveryStep) {
  const RunCase& c = GetParam();
  testing::TempFolder folder;
  Settings settings;
  settings.drives[0] = folder.path().string();
  settings.lines = c.lines;
  settings.colors = c.colors;
  std::string error;
  auto commands = ParseScript(c.script, &error);
  ASSERT_TRUE(commands) << error;
  auto session = Session::Create(settings, c.words, &error);
  ASSERT_TRUE(session) << error;
  DamageCheckHost host(std::move(*commands));
  session->Run(host);
  // The end of the run (the screen put back, the display switched off)
  // comes after the last step.
  host.Check(session->machine());
  EXPECT_EQ(host.mismatches(), 0) << host.FirstMismatch();
  EXPECT_GE(host.updates(), c.min_updates);
}

// Clicks, moves and right clicks over the grid; a point under the pointer
// and one beside it; a move beyond the grid (the driver stops it at the
// edge); pointer moves between steps of a wait.
const char kEditing[] =
    "move 240 173\nclick left\nmove 241 173\nclick right\nclick left\n"
    "move 100 50\nclick left\nmove 300 200\nclick left\nmove 600 390\n"
    "click left\nmove 20 20\nclick right\nwait 3\nmove 21 22\nmove 22 24\n"
    "move 511 383\nclick left\nclick right\nclick right\nclick right\n"
    "move 0 0\nwait 2\nkey space\n";

INSTANTIATE_TEST_SUITE_P(
    Runs, DamageRenderRunTest,
    ::testing::Values(
        RunCase{"Editing", {"STAGE1"}, 25, 16, kEditing, 20},
        // The editing screen does not fit: an error report on the text
        // screen.
        RunCase{"TwentyLinesEightColors", {"STAGE1"}, 20, 8, kEditing, 2},
        // STOP breaks: "*Break*" and the key prompt, then the end.
        RunCase{"Break",
                {"STAGE1"},
                25,
                16,
                "move 30 30\nclick left\nkey stop\nwait 2\nkey return\n",
                4},
        // A pause (CTRL+S) with moves while paused, then typing.
        RunCase{"PauseAndTyping",
                {"STAGE1"},
                25,
                16,
                "move 50 60\nkey ctrl+s\nmove 70 80\nwait 2\nkey a\n"
                "type hello\nmove 90 100\nclick left\nkey space\n",
                6}),
    [](const ::testing::TestParamInfo<RunCase>& param_info) {
      return std::string(param_info.param.name);
    });

// RenderDisplayArea over any area gives the whole render's pixels there
// and leaves every pixel outside it alone.
TEST(RenderDisplayAreaTest, AnAreaIsTheWholeRenderThereAndNothingElse) {
  pc98::Machine m;
  for (int x = 0; x <= 512; x += 32) {
    for (int y = 0; y <= 384; ++y) m.graphics.Set(x, y, 1);
  }
  m.graphics.Set(101, 50, 6);
  const std::uint8_t title[] = {'K', 'A', 'Z', 'M', 'A', 'P'};
  m.text.WriteRun(2, 65, title, 6, 7);
  m.text.WriteDouble(4, 66, 0x88, 0xEA, 5);
  m.text.WriteDouble(4, 79, 0x82, 0xA0, 7);
  pc98::Registers show;
  show.ax = 1;
  m.mouse.Interrupt(show);
  m.mouse.Move(530, 60);  // over the double-byte characters' row

  for (PixelFormat format : {PixelFormat::kRgb8, PixelFormat::kRgba8}) {
    Image whole(format);
    RenderDisplay(m, whole);
    const Rect areas[] = {
        {0, 0, 640, 400},   {100, 49, 3, 3},    {523, 48, 9, 16},
        {524, 48, 1, 1},    {531, 50, 2, 30},   {632, 48, 8, 16},
        {-10, -10, 30, 30}, {630, 390, 50, 50}, {535, 60, 4, 19},
        {0, 0, 0, 0},       {700, 0, 10, 10},   {1, 17, 638, 1}};
    for (const Rect& area : areas) {
      Image image(format);
      image.Reset(640, 400);
      std::memset(image.data(), 0x5A,
                  static_cast<std::size_t>(image.stride()) * 400);
      RenderDisplayArea(m, area, image);
      for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 640; ++x) {
          const bool inside = x >= area.x && x < area.x + area.width &&
                              y >= area.y && y < area.y + area.height;
          const pc98::Rgb want =
              inside ? whole.At(x, y) : pc98::Rgb{0x5A, 0x5A, 0x5A};
          ASSERT_EQ(image.At(x, y), want)
              << "area " << area.x << "," << area.y << " " << area.width << "x"
              << area.height << " at " << x << "," << y;
        }
      }
    }
  }
}

// Damage that changes no pixel is nothing to send; a change is sent as the
// tight box of the pixels that differ.
TEST(KeptPictureTest, ReportsOnlyPixelsThatChanged) {
  pc98::Machine m;
  m.graphics.Fill(1);  // every pixel of the pointer shows on blue
  KeptPicture keeper;
  ASSERT_EQ(keeper.Update(m, m.damage, false),
            (std::vector<Rect>{{0, 0, 640, 400}}));  // the first is whole
  m.damage.Clear();
  pc98::Registers call;
  call.ax = 1;
  m.mouse.Interrupt(call);
  m.mouse.Move(100, 50);
  // Shown at the centre and moved on: only where it is now differs.
  EXPECT_EQ(keeper.Update(m, m.damage, false),
            (std::vector<Rect>{{100, 50, 12, 19}}));
  m.damage.Clear();
  // Hidden, a point set under the hotspot, shown again: the same pixels.
  call.ax = 2;
  m.mouse.Interrupt(call);
  m.graphics.Set(100, 50, 6);
  call.ax = 1;
  m.mouse.Interrupt(call);
  ASSERT_FALSE(m.damage.empty());
  EXPECT_TRUE(keeper.Update(m, m.damage, false).empty());
  m.damage.Clear();
  // A point beside the hotspot shows: one pixel.
  m.graphics.Set(99, 50, 6);
  EXPECT_EQ(keeper.Update(m, m.damage, false),
            (std::vector<Rect>{{99, 50, 1, 1}}));
  m.damage.Clear();
  // The whole picture whenever asked.
  EXPECT_EQ(keeper.Update(m, m.damage, true),
            (std::vector<Rect>{{0, 0, 640, 400}}));
}

}  // namespace
}  // namespace kazmap::host
