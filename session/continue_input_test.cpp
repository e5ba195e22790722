// Going on with a saved file: found and checked as the program writes it,
// its points placed before any other input, so that a save writes them
// again with whatever the user added.
#include "session/continue_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drives/memory_file_system.h"
#include "editor/flight_space_format.h"
#include "pc98/sjis.h"
#include "session/script.h"
#include "session/script_host.h"
#include "session/session.h"

namespace kazmap::host {
namespace {

using editor::Point;

class ContinueTest : public ::testing::Test {
 protected:
  ContinueTest() { disk_.MakeFolders("/a"); }

  std::unique_ptr<Session> Start(const std::string& word) {
    Settings settings;
    settings.drives[0] = "/a";
    std::string error;
    auto session = Session::Create(settings, {word}, &error, &disk_);
    EXPECT_TRUE(session) << error;
    return session;
  }

  // Continues the file with the script after the saved points.
  Outcome Continue(Session& session, const std::string& script) {
    const ContinueFile file = FindContinueFile(session.machine());
    EXPECT_TRUE(file.found);
    EXPECT_EQ(file.refusal, "");
    std::string error;
    auto commands = ParseScript(script, &error);
    EXPECT_TRUE(commands) << error;
    ScriptHost then(std::move(*commands));
    PointFeed feed(file.points, then);
    return session.Run(feed);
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
  const ContinueFile file = FindContinueFile(session->machine());
  EXPECT_TRUE(file.found);
  EXPECT_EQ(file.refusal.rfind("BAD.KAZ:3: ", 0), 0u) << file.refusal;
}

TEST_F(ContinueTest, NoFileOrNoNameIsNothingToContinue) {
  auto session = Start("new");
  ContinueFile file = FindContinueFile(session->machine());
  EXPECT_FALSE(file.found);
  EXPECT_EQ(file.refusal, "");
  EXPECT_EQ(file.name, "NEW.KAZ");
  // A name the program refuses finds nothing; the program reports it.
  auto refused = Start("a.b");
  file = FindContinueFile(refused->machine());
  EXPECT_FALSE(file.found);
  EXPECT_EQ(file.refusal, "");
}

}  // namespace
}  // namespace kazmap::host
