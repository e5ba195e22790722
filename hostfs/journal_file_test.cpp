#include "hostfs/journal_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace kazmap::host {
namespace {

using editor::Point;
namespace fs = std::filesystem;
using testing::FileSizeLimit;
using testing::Names;
using testing::ReadAll;
using testing::TempFolder;
using testing::WriteAll;

const JournalHeader kHeader{"/home/user/maps", "STAGE1"};

unsigned Mode(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}

JournalContents Read(const std::string& path) {
  JournalContents c;
  std::string error;
  EXPECT_EQ(ReadJournalFile(path, &c, &error), 0) << error;
  return c;
}

TEST(JournalFileTest, TheStateFolder) {
  struct Case {
    std::map<std::string, std::string> env;
    std::string folder;
  } cases[] = {
      {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/kazmap"},
      {{{"XDG_STATE_HOME", "rel"}, {"HOME", "/h"}}, "/h/.local/state/kazmap"},
      {{{"HOME", "/h"}}, "/h/.local/state/kazmap"},
      {{{"HOME", "h"}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JournalFolder([&](const char* name) -> const char* {
                const auto it = c.env.find(name);
                return it == c.env.end() ? nullptr : it->second.c_str();
              }),
              c.folder);
  }
}

TEST(JournalFileTest, WrittenAtTheFirstChangePrivateAndRemovedAtTheEnd) {
  TempFolder tmp;
  const std::string folder = (tmp.path() / "state/kazmap").string();
  const mode_t old_mask = ::umask(0);  // the modes do not come from it
  std::string error;
  {
    JournalWriter writer(folder, kHeader);
    EXPECT_EQ(writer.path(), JournalPath(folder, kHeader));
    // No change, no file and no folder.
    ASSERT_TRUE(writer.Follow({}, &error)) << error;
    EXPECT_FALSE(fs::exists(tmp.path() / "state"));
    std::vector<Point> points = {{240, 173}};
    ASSERT_TRUE(writer.Follow(points, &error)) << error;
    EXPECT_EQ(Mode(tmp.path() / "state"), 0700u);
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(writer.path()), 0600u);
    points.push_back({10, 20});
    ASSERT_TRUE(writer.Follow(points, &error));
    points.pop_back();
    ASSERT_TRUE(writer.Follow(points, &error));
    points.push_back({511, 383});
    ASSERT_TRUE(writer.Follow(points, &error));
    const JournalContents c = Read(writer.path());
    EXPECT_EQ(c.note, "");
    EXPECT_EQ(c.header, kHeader);
    EXPECT_EQ(c.points, points);
    EXPECT_EQ(c.changes, 4u);
    // Only the journal is left in the folder, no temporary.
    EXPECT_EQ(Names(folder), (std::set<std::string>{JournalFileName(kHeader)}));
    ASSERT_TRUE(writer.Remove(&error)) << error;
    EXPECT_FALSE(fs::exists(writer.path()));
  }
  ::umask(old_mask);
}

// Write and Flush, Follow's halves: a change Write reported is in the file
// for any reader at once (a killed process leaves it), and waits only for
// its flush; the first change, which makes the file, is flushed whole.
TEST(JournalFileTest, WriteAppendsAtOnceAndFlushTakesWhatWaits) {
  TempFolder tmp;
  std::string error;
  JournalWriter writer(tmp.path().string(), kHeader);
  std::vector<Point> points = {{1, 2}};
  ASSERT_TRUE(writer.Write(points, &error)) << error;
  EXPECT_FALSE(writer.unflushed());
  for (const bool add : {true, false, true, true}) {
    if (add) {
      points.push_back({static_cast<std::int16_t>(points.size()), 7});
    } else {
      points.pop_back();
    }
    ASSERT_TRUE(writer.Write(points, &error)) << error;
    EXPECT_TRUE(writer.unflushed());
    EXPECT_EQ(Read(writer.path()).points, points);
    ASSERT_TRUE(writer.Flush(&error)) << error;
    EXPECT_FALSE(writer.unflushed());
  }
  // The same list again writes nothing, and a flush of nothing is none.
  ASSERT_TRUE(writer.Write(points, &error));
  EXPECT_FALSE(writer.unflushed());
  ASSERT_TRUE(writer.Flush(&error));
  EXPECT_EQ(Read(writer.path()).changes, 5u);
}

TEST(JournalFileTest, AnEarlierRunsJournalIsPutAsideOrTakenUp) {
  TempFolder tmp;
  const std::string folder = tmp.path().string();
  const std::string path = JournalPath(folder, kHeader);
  const std::vector<Point> earlier = {{1, 1}, {2, 2}};
  WriteAll(path, EncodeJournal(kHeader, ChangesBetween({}, earlier)));
  std::string error;
  {
    // A new run leaves it until its first change, then puts it aside.
    JournalWriter writer(folder, kHeader);
    ASSERT_TRUE(writer.Follow({}, &error));
    EXPECT_EQ(Read(path).points, earlier);
    ASSERT_TRUE(writer.Follow(std::vector<Point>{{9, 9}}, &error));
    EXPECT_EQ(Read(path).points, (std::vector<Point>{{9, 9}}));
    EXPECT_EQ(Read(PreviousJournalPath(folder, kHeader)).points, earlier);
  }
  {
    // A recovery goes on from its points: the same list writes nothing, a
    // change writes the journal whole, and the end removes it even when
    // nothing changed.
    JournalWriter writer(folder, kHeader, {{9, 9}},
                         JournalWriter::Start::kRecovered);
    ASSERT_TRUE(writer.Follow(std::vector<Point>{{9, 9}}, &error));
    EXPECT_FALSE(writer.written());
    ASSERT_TRUE(writer.Remove(&error)) << error;
    EXPECT_FALSE(fs::exists(path));
  }
  {
    // A new run that changed nothing removes nobody's journal.
    WriteAll(path, EncodeJournal(kHeader, ChangesBetween({}, earlier)));
    JournalWriter writer(folder, kHeader);
    ASSERT_TRUE(writer.Remove(&error));
    EXPECT_TRUE(fs::exists(path));
  }
}

TEST(JournalFileTest, AFolderNotTheUsersOwnIsRefusedAPermissiveOneTightened) {
  TempFolder tmp;
  std::string error;
  const std::vector<Point> one = {{1, 2}};
  // A link in the folder's place.
  fs::create_directory(tmp.path() / "elsewhere");
  fs::create_directory_symlink(tmp.path() / "elsewhere", tmp.path() / "link");
  JournalWriter linked((tmp.path() / "link").string(), kHeader);
  EXPECT_FALSE(linked.Follow(one, &error));
  EXPECT_NE(error.find("cannot open the folder of"), std::string::npos)
      << error;
  EXPECT_TRUE(fs::is_empty(tmp.path() / "elsewhere"));
  // Once failed, it stays so, with the same line.
  std::string again;
  EXPECT_FALSE(linked.Follow(std::vector<Point>{{3, 4}}, &again));
  EXPECT_EQ(again, error);
  // Open to all: made private.
  fs::create_directory(tmp.path() / "open");
  ::chmod((tmp.path() / "open").c_str(), 0777);
  JournalWriter open((tmp.path() / "open").string(), kHeader);
  EXPECT_TRUE(open.Follow(one, &error)) << error;
  EXPECT_EQ(Mode(tmp.path() / "open"), 0700u);
  // Another user's (root can make one).
  if (::geteuid() == 0) {
    fs::create_directory(tmp.path() / "theirs");
    ASSERT_EQ(::chown((tmp.path() / "theirs").c_str(), 12345, 12345), 0);
    JournalWriter theirs((tmp.path() / "theirs").string(), kHeader);
    EXPECT_FALSE(theirs.Follow(one, &error));
    EXPECT_NE(error.find("its folder is not the user's own"),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(tmp.path() / "theirs"));
  }
}

TEST(JournalFileTest, AFullDiskLeavesTheWholeRecordsBeforeIt) {
  TempFolder tmp;
  std::string error;
  JournalWriter writer(tmp.path().string(), kHeader);
  std::vector<Point> points = {{1, 1}};
  ASSERT_TRUE(writer.Follow(points, &error));
  const auto size = fs::file_size(writer.path());
  {
    // Room for a record and a half.
    FileSizeLimit limit(size + 16);
    ASSERT_TRUE(limit.ok());
    points.push_back({2, 2});
    ASSERT_TRUE(writer.Follow(points, &error)) << error;
    points.push_back({3, 3});
    EXPECT_FALSE(writer.Follow(points, &error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  }
  const JournalContents c = Read(writer.path());
  EXPECT_EQ(c.note, "");
  EXPECT_EQ(c.points, (std::vector<Point>{{1, 1}, {2, 2}}));
}

TEST(JournalFileTest, ALongJournalIsWrittenAfresh) {
  TempFolder tmp;
  std::string error;
  JournalWriter writer(tmp.path().string(), kHeader);
  writer.LimitChanges(8);
  std::vector<Point> points;
  for (int i = 0; i < 20; ++i) {
    if (i % 3 == 2) {
      points.back() = {static_cast<std::int16_t>(i), 7};  // two changes
    } else {
      points.push_back({static_cast<std::int16_t>(i), 5});
    }
    ASSERT_TRUE(writer.Follow(points, &error)) << error;
    const JournalContents c = Read(writer.path());
    ASSERT_EQ(c.points, points) << i;
    ASSERT_LE(c.changes, std::max<std::size_t>(8, points.size())) << i;
  }
  EXPECT_EQ(Names(tmp.path()),
            (std::set<std::string>{JournalFileName(kHeader)}));
}

// The list after each step of a run: a point added, or (one time in
// three) the last taken back; each step one change.
std::vector<std::vector<Point>> Steps(unsigned seed, int count) {
  std::mt19937 rng(seed);
  std::vector<std::vector<Point>> lists;
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    if (!points.empty() && rng() % 3 == 0) {
      points.pop_back();
    } else {
      points.push_back({static_cast<std::int16_t>(rng() % 512),
                        static_cast<std::int16_t>(rng() % 384)});
    }
    lists.push_back(points);
  }
  return lists;
}

// A child appends a change a step and reports each Follow that returned;
// it is killed (SIGKILL) after a random number of reports and a random
// moment more. Every reported change is read back, and nothing else: the
// journal holds the list of the last reported step or of the one in
// flight, never a torn record as a point. The journal is written afresh
// every 12 changes, so that kills also fall in that replacement.
TEST(JournalFileTest, KilledAtRandomMomentsEveryReportedChangeIsKept) {
  TempFolder tmp;
  std::mt19937 rng(25);
  constexpr int kRuns = 120;
  constexpr int kSteps = 48;
  int killed_inside = 0;
  for (int run = 0; run < kRuns; ++run) {
    const std::string folder = (tmp.path() / std::to_string(run)).string();
    const auto lists = Steps(static_cast<unsigned>(run), kSteps);
    const int wait_for = static_cast<int>(rng() % 40);
    const auto extra = std::chrono::microseconds(rng() % 3000);
    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(reports[0]);
      JournalWriter writer(folder, kHeader);
      writer.LimitChanges(12);
      std::string error;
      for (const auto& list : lists) {
        if (!writer.Follow(list, &error)) ::_exit(2);
        if (::write(reports[1], "+", 1) != 1) ::_exit(3);
      }
      for (;;) ::pause();
    }
    ::close(reports[1]);
    int reported = 0;
    char byte = 0;
    while (reported < wait_for && ::read(reports[0], &byte, 1) == 1) {
      ++reported;
    }
    const auto until = std::chrono::steady_clock::now() + extra;
    while (std::chrono::steady_clock::now() < until) {
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "run " << run << ": " << status;
    while (::read(reports[0], &byte, 1) == 1) ++reported;
    ::close(reports[0]);
    if (reported < kSteps) ++killed_inside;

    const std::string path = JournalPath(folder, kHeader);
    if (!fs::exists(path)) {
      EXPECT_EQ(reported, 0) << "run " << run;
      continue;
    }
    const JournalContents c = Read(path);
    ASSERT_FALSE(c.refused) << "run " << run << ": " << c.note;
    EXPECT_TRUE(c.note.empty() ||
                c.note.find("the record is incomplete") != std::string::npos)
        << "run " << run << ": " << c.note;
    // The last reported step, or the next one whose report the kill cut.
    const bool last = reported > 0 && c.points == lists[reported - 1];
    const bool next = reported < kSteps && c.points == lists[reported];
    EXPECT_TRUE(last || next)
        << "run " << run << ": " << reported << " reported, " << c.points.size()
        << " points read";
  }
  // Most kills land in the middle of the run, not after it.
  EXPECT_GT(killed_inside, kRuns / 2);
}

}  // namespace
}  // namespace kazmap::host
