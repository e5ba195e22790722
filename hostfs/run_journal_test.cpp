#include "hostfs/run_journal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "editor/call_sites.h"
#include "editor/point_list.h"
#include "platform/services.h"
#include "tests/support/script_run.h"

namespace kazmap::host {
namespace {

namespace fs = std::filesystem;

using editor::Point;
using Kind = JournalChange::Kind;

class RunJournalTest : public ::testing::Test {
 protected:
  RunJournalTest() : top_(testing::ScratchFolder()) {
    fs::create_directories(top_ / "maps");
    fs::create_directory_symlink(top_ / "maps", top_ / "link");
    env_["XDG_STATE_HOME"] = (top_ / "state").string();
  }

  GetEnv Env() const {
    return [this](const char* name) -> const char* {
      const auto it = env_.find(name);
      return it == env_.end() ? nullptr : it->second.c_str();
    };
  }

  Settings On(const fs::path& folder, const std::string& dir = "\\") {
    Settings settings;
    settings.drives[0] = folder.string();
    settings.current_dir = dir;
    return settings;
  }

  void Leave(const JournalHeader& header, const std::vector<Point>& points,
             const std::string& name = "") {
    std::vector<JournalChange> changes;
    for (const Point& p : points) changes.push_back({Kind::kAdd, p});
    const fs::path folder = top_ / "state" / "kazmap";
    fs::create_directories(folder);
    std::ofstream(folder / (name.empty() ? JournalFileName(header) : name),
                  std::ios::binary)
        << EncodeJournal(header, changes);
  }

  fs::path top_;
  std::map<std::string, std::string> env_;
};

TEST_F(RunJournalTest, ThePlaceIsTheDriveFoldersRealPathAndTheName) {
  const auto place = FindJournalPlace(On(top_ / "link"), "ROUTE", Env());
  ASSERT_TRUE(place);
  EXPECT_EQ(place->folder, (top_ / "state" / "kazmap").string());
  EXPECT_EQ(place->header,
            (JournalHeader{fs::canonical(top_ / "maps").string(), "ROUTE"}));
  // One folder named two ways is one place; another directory of it is
  // another.
  EXPECT_EQ(FindJournalPlace(On(top_ / "maps"), "ROUTE", Env())->path(),
            place->path());
  EXPECT_EQ(FindJournalPlace(On(top_ / "maps", "\\SUB"), "ROUTE", Env())
                ->header.target,
            "\\SUB\\ROUTE");
  // No name, no state folder, no drive folder: no journal.
  EXPECT_FALSE(FindJournalPlace(On(top_ / "maps"), "", Env()));
  EXPECT_FALSE(FindJournalPlace(On(top_ / "gone"), "ROUTE", Env()));
  env_.clear();
  EXPECT_FALSE(FindJournalPlace(On(top_ / "maps"), "ROUTE", Env()));
  env_["HOME"] = (top_ / "home").string();
  EXPECT_EQ(FindJournalPlace(On(top_ / "maps"), "ROUTE", Env())->folder,
            (top_ / "home" / ".local" / "state" / "kazmap").string());
}

TEST_F(RunJournalTest, WhatAnEarlierRunLeft) {
  const JournalPlace place = *FindJournalPlace(On(top_ / "maps"), "R", Env());
  EXPECT_FALSE(ReadLeftJournal(place).found);
  Leave(place.header, {{1, 2}, {3, 4}});
  LeftJournal left = ReadLeftJournal(place);
  EXPECT_TRUE(left.has_points());
  EXPECT_EQ(left.contents.points, (std::vector<Point>{{1, 2}, {3, 4}}));
  // Another run's journal under this run's name is none of its own.
  Leave({"/elsewhere", "R"}, {{1, 2}}, JournalFileName(place.header));
  left = ReadLeftJournal(place);
  EXPECT_TRUE(left.found);
  EXPECT_FALSE(left.has_points());
  EXPECT_EQ(left.contents.note, "refused: it is the journal of another run");
}

TEST_F(RunJournalTest, TheFoldersRunsThatDidNotSave) {
  const std::string maps = fs::canonical(top_ / "maps").string();
  Leave({maps, "B"}, {{1, 2}});
  Leave({maps, "A"}, {{1, 2}, {3, 4}});
  Leave({maps, "EMPTY"}, {});
  Leave({"/elsewhere", "C"}, {{1, 2}});
  Leave({maps, "\\SUB\\D"}, {{1, 2}});
  // Under a name that is not its own: passed over.
  Leave({maps, "E"}, {{1, 2}}, "0000000000000000.journal");
  std::ofstream(top_ / "state" / "kazmap" / "1111111111111111.journal")
      << "damaged";
  const std::vector<LeftRun> runs =
      LeftRunsOf((top_ / "state" / "kazmap").string(), maps);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].target, "A");
  EXPECT_EQ(runs[0].points, 2u);
  EXPECT_EQ(runs[1].target, "B");
  EXPECT_TRUE(LeftRunsOf((top_ / "none").string(), maps).empty());
  // The start screen's line says how to take them up.
  env_["HOME"] = top_.string();
  EXPECT_EQ(LeftRunsLine((top_ / "maps").string(), Env()),
            "unsaved points of A.KAZ, B.KAZ: kazmap --recover --open "
            "~/maps/NAME.KAZ");
  fs::remove(top_ / "state" / "kazmap" / JournalFileName({maps, "B"}));
  EXPECT_EQ(LeftRunsLine((top_ / "link").string(), Env()),
            "A.KAZ: 2 points unsaved: kazmap --recover --open ~/link/A.KAZ");
  EXPECT_EQ(LeftRunsLine((top_ / "state").string(), Env()), "");
}

// A front end that runs a call at each step.
class CallFrontEnd : public pc98::FrontEnd {
 public:
  explicit CallFrontEnd(std::function<void()> call) : call_(std::move(call)) {}
  void Step(pc98::Machine&) override { call_(); }

 private:
  std::function<void()> call_;
};

// The keeper writes a change before the step's own work (the input), so
// that a killed process leaves it, and flushes it after that work: at
// once, or after FlushLater when it is told (the window has shown the
// change), at the latest a tenth of a second on, at a step.
TEST_F(RunJournalTest, TheKeeperWritesBeforeTheStepAndFlushesAfterIt) {
  pc98::Machine machine;
  machine.console.RedirectOutput([](std::uint8_t) {});
  platform::Services services(machine);
  editor::PointList list(services.runtime);
  PointView view;
  view.Watch(&list);
  constexpr platform::CallSite kSite = editor::kCapturePointsSite;
  for (const bool later : {false, true}) {
    SCOPED_TRACE(later ? "flushed later" : "flushed at once");
    const std::string folder = (top_ / (later ? "later" : "once")).string();
    JournalWriter writer(folder, {"/maps", "ROUTE"});
    std::vector<Point> in_the_step;  // the file as the step's work saw it
    CallFrontEnd work([&] {
      in_the_step.clear();
      std::string error;
      JournalContents c;
      if (ReadJournalFile(writer.path(), &c, &error) == 0) {
        in_the_step = c.points;
      }
    });
    JournalKeeper keeper(writer, view, {}, work, nullptr);
    if (later) keeper.FlushLater();
    services.Run([&] {
      list.ClearPoints(kSite);
      keeper.Step(machine);  // begins to follow the empty list
      list.AppendPoint(1, 2, kSite);
      keeper.Step(machine);  // the first change makes the file, flushed
      EXPECT_EQ(in_the_step, (std::vector<Point>{{1, 2}}));
      EXPECT_FALSE(writer.unflushed());
      list.AppendPoint(3, 4, kSite);
      keeper.Step(machine);
      EXPECT_EQ(in_the_step, (std::vector<Point>{{1, 2}, {3, 4}}));
      EXPECT_EQ(writer.unflushed(), later);
      keeper.FlushNow();
      EXPECT_FALSE(writer.unflushed());
      list.RemoveLastPoint(kSite);
      keeper.Step(machine);
      EXPECT_EQ(in_the_step, (std::vector<Point>{{1, 2}}));
      // Untold, the flush comes at a step all the same.
      const auto deadline =
          std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (writer.unflushed() &&
             std::chrono::steady_clock::now() < deadline) {
        keeper.Step(machine);
      }
      EXPECT_FALSE(writer.unflushed());
      services.runtime.EndProgram();
    });
  }
}

}  // namespace
}  // namespace kazmap::host
