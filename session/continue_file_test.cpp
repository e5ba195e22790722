// Going on with a saved file: found and checked as the program writes it,
// its points placed before any other input, so that a save writes them
// again with whatever the user added.
#include "session/continue_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drives/memory_file_system.h"
#include "editor/flight_space_format.h"
#include "pc98/sjis.h"
#include "session/script.h"
#include "session/script_front_end.h"
#include "session/session.h"

namespace kazmap::host {
namespace {

using editor::Point;

class ContinueTest : public ::testing::Test {
 protected:
  ContinueTest() { disk_.MakeFolders("/a"); }

  std::unique_ptr<Session> Start(const std::string& word, bool go_on = true) {
    Settings settings;
    settings.drives[0] = "/a";
    settings.continue_file = go_on;
    std::string error;
    auto session = Session::Create(settings, {word}, &error, &disk_);
    EXPECT_TRUE(session) << error;
    return session;
  }

  // Continues the file with the script after the saved points.
  Outcome Continue(Session& session, const std::string& script) {
    const ContinueFile& file = session.Continue();
    EXPECT_TRUE(file.found);
    EXPECT_EQ(file.refusal, "");
    return Run(session, script);
  }

  static Outcome Run(Session& session, const std::string& script) {
    std::string error;
    auto commands = ParseScript(script, &error);
    EXPECT_TRUE(commands) << error;
    ScriptFrontEnd then(std::move(*commands));
    return session.Run(then);
  }

  pc98::MemoryFileSystem disk_;
};

std::vector<Point> Points(int n) {
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) {
    points.push_back({static_cast<std::int16_t>(i % 512),
                      static_cast<std::int16_t>((i * 7) % 384)});
  }
  return points;
}

TEST_F(ContinueTest, SavedPointsAndOneMoreClickSaveTheFileWithOneMore) {
  const std::vector<Point> saved = {{240, 173}, {0, 0}, {511, 383}, {0, 0}};
  disk_.WriteFile("/a/stage1.kaz",
                  editor::ComposeFlightSpaceFile("STAGE1.KAZ", saved));
  auto session = Start("stage1");
  const Outcome outcome =
      Continue(*session, "move 100 50\nclick left\nkey space\n");
  EXPECT_EQ(EndingName(outcome), "normal");
  std::vector<Point> all = saved;
  all.push_back({100, 50});
  EXPECT_EQ(disk_.ReadFile("/a/stage1.kaz"),
            editor::ComposeFlightSpaceFile("STAGE1.KAZ", all));
}

TEST_F(ContinueTest, FiveHundredSavedPointsContinueToTheLimit) {
  disk_.WriteFile("/a/FULL.KAZ",
                  editor::ComposeFlightSpaceFile("FULL.KAZ", Points(500)));
  auto session = Start("full");
  // The status row shows the next number; a further click adds nothing.
  const Outcome outcome = Continue(*session, "click left\nwait 1\n");
  EXPECT_TRUE(outcome.script_ended());
  std::string cells;
  for (int c = 67; c <= 75; ++c) {
    cells.push_back(static_cast<char>(session->machine().text.at(10, c).code));
  }
  EXPECT_EQ(cells, "No. 501  ");
}

TEST_F(ContinueTest, AFileThatDoesNotCheckIsRefusedWithItsLine) {
  const std::vector<Point> points = {{1, 2}, {3, 4}};
  std::string bytes = editor::ComposeFlightSpaceFile("BAD.KAZ", points);
  bytes.replace(bytes.find(", 3 "), 4, ", 3  ");  // a second blank
  disk_.WriteFile("/a/BAD.KAZ", bytes);
  auto session = Start("bad");
  const ContinueFile file = session->Continue();
  EXPECT_TRUE(file.found);
  EXPECT_EQ(file.refusal.rfind("BAD.KAZ:3: ", 0), 0u) << file.refusal;
}

TEST_F(ContinueTest, NoFileOrNoNameIsNothingToContinue) {
  auto session = Start("new");
  ContinueFile file = session->Continue();
  EXPECT_FALSE(file.found);
  EXPECT_EQ(file.refusal, "");
  EXPECT_EQ(file.name, "NEW.KAZ");
  EXPECT_TRUE(file.starts_new());
  // A name the program refuses finds nothing; the program reports it.
  auto refused = Start("a.b");
  file = refused->Continue();
  EXPECT_FALSE(file.found);
  EXPECT_EQ(file.refusal, "");
  EXPECT_FALSE(file.starts_new());
  // No name: the usage text, nothing to go on with.
  file = Start("")->Continue();
  EXPECT_EQ(file.name, ".KAZ");
  EXPECT_FALSE(file.starts_new());
}

// Without continue_file the saved file stays where it is: the run starts
// with no points and a save writes only the new ones.
TEST_F(ContinueTest, WithoutContinuingTheSavedPointsAreNotPlaced) {
  disk_.WriteFile("/a/MAP.KAZ",
                  editor::ComposeFlightSpaceFile("MAP.KAZ", Points(3)));
  auto session = Start("map", false);
  const ContinueFile& file = session->Continue();
  EXPECT_FALSE(file.found);
  EXPECT_EQ(file.name, "");
  // What is on the drive is still there to be seen.
  EXPECT_EQ(session->FindSavedFile().points, Points(3));
  Run(*session, "move 100 50\nclick left\nkey space\n");
  EXPECT_EQ(
      disk_.ReadFile("/a/MAP.KAZ"),
      editor::ComposeFlightSpaceFile("MAP.KAZ", std::vector<Point>{{100, 50}}));
}

// Bytes handed over to go on with (the web page's upload) are put where
// the program writes NAME.KAZ, unless they are no such file.
TEST_F(ContinueTest, PlacedBytesAreContinuedOrRefusedBeforeTheyReplace) {
  const std::string kept = editor::ComposeFlightSpaceFile("UP.KAZ", Points(2));
  disk_.WriteFile("/a/UP.KAZ", kept);
  auto session = Start("up");
  std::string bad = editor::ComposeFlightSpaceFile("UP.KAZ", Points(1));
  bad.replace(bad.find(", 0 "), 4, ", 0  ");
  const std::string refusal = session->PlaceSavedFile(bad);
  EXPECT_EQ(refusal.rfind("UP.KAZ:2: ", 0), 0u) << refusal;
  EXPECT_EQ(disk_.ReadFile("/a/UP.KAZ"), kept);
  // The check alone (a link's file on the page) says the same and writes
  // nothing, whether the bytes check or not.
  EXPECT_EQ(session->CheckSavedFile(bad), refusal);
  // The line is the one going on with such a file gives.
  disk_.WriteFile("/a/UP.KAZ", bad);
  EXPECT_EQ(Start("up")->Continue().refusal, refusal);
  disk_.WriteFile("/a/UP.KAZ", kept);

  const std::string good = editor::ComposeFlightSpaceFile("UP.KAZ", Points(4));
  EXPECT_EQ(session->CheckSavedFile(good), "");
  EXPECT_EQ(disk_.ReadFile("/a/UP.KAZ"), kept);
  EXPECT_EQ(session->PlaceSavedFile(good), "");
  EXPECT_EQ(disk_.ReadFile("/a/UP.KAZ"), good);
  EXPECT_EQ(session->Continue().points, Points(4));

  EXPECT_EQ(Start("")->PlaceSavedFile(good), "continuing a file takes a name");
  EXPECT_EQ(Start("")->CheckSavedFile(good), "continuing a file takes a name");
  // A name the program refuses gets nothing; the program says why itself.
  EXPECT_EQ(Start("a.b")->PlaceSavedFile(good), "");
  EXPECT_FALSE(disk_.Info("/a/A.B.KAZ"));
}

// A host that asks for the end stops the run at the next step, the
// continued points' steps too.
TEST_F(ContinueTest, AnEndAskedForStopsTheRunWhileThePointsArePlaced) {
  disk_.WriteFile("/a/END.KAZ",
                  editor::ComposeFlightSpaceFile("END.KAZ", Points(50)));
  auto session = Start("end");
  ASSERT_EQ(session->Continue().points.size(), 50u);
  int asked = 0;
  const auto end_asked = [&asked] { return ++asked == 21 ? 15 : 0; };
  struct Counting : pc98::FrontEnd {
    int steps = 0;
    void Step(pc98::Machine&) override { ++steps; }
  } front_end;
  const Outcome outcome = session->Run(front_end, end_asked);
  ASSERT_TRUE(outcome.ended_by_signal());
  EXPECT_EQ(outcome.stop->signal, 15);
  // Asked before and after each step: the stop came before the eleventh,
  // while the points were being placed, and the front end had no step.
  EXPECT_EQ(asked, 21);
  EXPECT_EQ(front_end.steps, 0);
  EXPECT_EQ(disk_.ReadFile("/a/END.KAZ"),
            editor::ComposeFlightSpaceFile("END.KAZ", Points(50)));
}

}  // namespace
}  // namespace kazmap::host
