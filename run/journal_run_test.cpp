// The journal in whole runs of the built kazmap binary: a run that ends
// without saving leaves its points, the next start with the name says so,
// --recover takes them up and the save removes them; a journal of another
// drive folder is not offered; damaged ones are refused or cut with one
// line; a kill at any moment keeps every point whose step completed and
// never one that was not placed; and the journal changes nothing the
// program shows, writes or logs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "editor/flight_space_format.h"
#include "editor/point_list.h"
#include "hostfs/journal_file.h"
#include "session/crc32.h"
#include "session/journal.h"
#include "tests/support/binary_run.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

using kazmap::editor::Point;
using kazmap::host::JournalChange;
using kazmap::host::JournalHeader;
using kazmap::testing::BinaryRun;
using kazmap::testing::ReadAll;
using kazmap::testing::RunBinary;
using kazmap::testing::StartBinary;
using kazmap::testing::StartedBinary;
using kazmap::testing::WaitBinary;
using kazmap::testing::WriteAll;
using Kind = JournalChange::Kind;

const char* const kDumpFiles[] = {"screen.txt",  "graphics.png", "display.png",
                                  "console.bin", "int33.log",    "state.txt"};

// The script lines that place the points, one click each.
std::string Placing(const std::vector<Point>& points) {
  std::string script;
  for (const Point& p : points) {
    script += "move " + std::to_string(p.x) + " " + std::to_string(p.y) +
              "\nclick left\n";
  }
  return script;
}

std::vector<Point> RandomPoints(std::mt19937& random, int n) {
  std::uniform_int_distribution<int> x(0, 511), y(0, 383);
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) {
    points.push_back({static_cast<std::int16_t>(x(random)),
                      static_cast<std::int16_t>(y(random))});
  }
  return points;
}

// Opens the pipe of a run's script for writing once the run has opened
// it to read: the descriptor, or -1 when the run ended first.
int OpenForTheRun(const fs::path& fifo, int pid) {
  for (;;) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || errno != ENXIO) return fd;
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) != 0) return -1;
    std::this_thread::yield();
  }
}

// Writes one line of a run's script into its pipe and waits until the run
// has read it (the pipe holds nothing): the run has taken every line
// before it. False when the line cannot be written.
bool Feed(int fd, const std::string& line) {
  const std::string text = line + "\n";
  if (::write(fd, text.data(), text.size()) !=
      static_cast<ssize_t>(text.size())) {
    return false;
  }
  for (int in_pipe = 1; in_pipe > 0;) {
    if (::ioctl(fd, FIONREAD, &in_pipe) != 0) return false;
    if (in_pipe > 0) std::this_thread::yield();
  }
  return true;
}

// Lets the time pass without giving up the processor, so that a kill
// falls where it was aimed.
void SpinFor(std::chrono::microseconds time) {
  const auto until = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < until) {
  }
}

class JournalRunTest : public ::testing::Test {
 protected:
  JournalRunTest() {
    std::string tmpl = (fs::temp_directory_path() / "kazmap-journal-XXXXXX");
    dir_ = ::mkdtemp(tmpl.data());
    fs::create_directories(dir_ / "drive");
    fs::create_directories(dir_ / "other");
  }
  ~JournalRunTest() override { fs::remove_all(dir_); }

  std::map<std::string, std::string> Env(const std::string& drive = "drive") {
    return {{"XDG_STATE_HOME", (dir_ / "state").string()},
            {"KAZMAP_DRIVE_A", (dir_ / drive).string()},
            {"KAZMAP_EXIT", "detailed"}};
  }

  // A headless run of the script with the options before the name.
  BinaryRun Run(const std::string& script,
                std::vector<std::string> args = {"ROUTE"},
                std::map<std::string, std::string> env = {},
                const std::function<void()>& prepare = {}) {
    const fs::path path = dir_ / ("script" + std::to_string(++scripts_));
    WriteAll(path, script);
    for (auto& [k, v] : Env()) env.emplace(k, v);
    args.insert(args.begin(), {"--script", path.string()});
    return RunBinary(KAZMAP_BINARY, args, env, dir_, prepare);
  }

  fs::path StateFolder() const { return dir_ / "state" / "kazmap"; }

  // The journal of ROUTE on the drive folder, where kazmap keeps it.
  fs::path JournalOf(const std::string& drive = "drive",
                     const std::string& target = "ROUTE") const {
    const JournalHeader header{fs::canonical(dir_ / drive).string(), target};
    return StateFolder() / kazmap::host::JournalFileName(header);
  }

  kazmap::host::JournalContents ReadJournalAt(const fs::path& path) {
    kazmap::host::JournalContents contents;
    std::string why;
    EXPECT_EQ(kazmap::host::ReadJournalFile(path, &contents, &why), 0) << why;
    return contents;
  }

  std::vector<Point> SavedPoints(const std::string& drive = "drive") {
    return kazmap::editor::ReadFlightSpaceFile(
               ReadAll(dir_ / drive / "ROUTE.KAZ"))
        .points;
  }

  fs::path dir_;
  int scripts_ = 0;
};

const std::string kEnded = "kazmap: the input script has ended\n";

TEST_F(JournalRunTest, AnUnsavedRunIsOfferedRecoveredAndRemovedBySaving) {
  const std::vector<Point> placed = {{100, 100}, {200, 150}, {300, 200}};
  // Three points, one taken back, and the script ends: no file.
  BinaryRun r = Run(Placing(placed) + "click right\n");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.err, kEnded);
  EXPECT_FALSE(fs::exists(dir_ / "drive" / "ROUTE.KAZ"));
  // Private, in a private folder, and holding the two points.
  struct stat st {};
  ASSERT_EQ(::stat(JournalOf().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(StateFolder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(ReadJournalAt(JournalOf()).points,
            (std::vector<Point>{{100, 100}, {200, 150}}));

  // The next start with the name says so in one line, and changes nothing.
  const std::string hint =
      "kazmap: ROUTE.KAZ: a run that did not save left 2 points; run again "
      "with --recover to go on with them\n";
  r = Run("");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, hint + kEnded);
  // A recovery that does not save keeps the journal as it was.
  r = Run("", {"--recover", "ROUTE"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.err, kEnded);
  EXPECT_EQ(ReadJournalAt(JournalOf()).points.size(), 2u);

  // The recovery goes on with the points, as --continue does with a file:
  // one more and the save.
  r = Run("move 50 60\nclick left\nkey space\n", {"--recover", "ROUTE"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(SavedPoints(),
            (std::vector<Point>{{100, 100}, {200, 150}, {50, 60}}));
  EXPECT_FALSE(fs::exists(JournalOf()));
  // Nothing is offered any more; a run that saves leaves no journal.
  r = Run("move 1 2\nclick left\nkey space\n", {"--continue", "ROUTE"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(SavedPoints().size(), 4u);
  EXPECT_FALSE(fs::exists(JournalOf()));
}

TEST_F(JournalRunTest, AContinuedFilesPointsAreInTheJournal) {
  ASSERT_EQ(Run(Placing({{10, 20}, {30, 40}}) + "key space\n").status, 0);
  const BinaryRun r = Run(Placing({{50, 60}}) + "click right\nclick right\n",
                          {"--continue", "ROUTE"});
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(ReadJournalAt(JournalOf()).points, (std::vector<Point>{{10, 20}}));
}

TEST_F(JournalRunTest, AJournalOfAnotherDriveFolderIsNotOffered) {
  ASSERT_EQ(Run(Placing({{10, 20}})).status, 3);
  ASSERT_TRUE(fs::exists(JournalOf()));
  // The same name in another folder: nothing said, nothing to recover.
  const std::string script = dir_ / "script-other";
  WriteAll(script, "");
  std::map<std::string, std::string> env = Env("other");
  BinaryRun r =
      RunBinary(KAZMAP_BINARY, {"--script", script, "ROUTE"}, env, dir_);
  EXPECT_EQ(r.err, kEnded);
  r = RunBinary(KAZMAP_BINARY, {"--script", script, "--recover", "ROUTE"}, env,
                dir_);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kazmap: no unsaved run of ROUTE.KAZ to recover (no " +
                       JournalOf("other").string() + ")\n");
  // Another name on the same folder neither.
  r = Run("", {"OTHER"});
  EXPECT_EQ(r.err, kEnded);
  // The same folder by a link is the same drive.
  fs::create_directory_symlink(dir_ / "drive", dir_ / "link");
  env = Env("link");
  r = RunBinary(KAZMAP_BINARY, {"--script", script, "ROUTE"}, env, dir_);
  EXPECT_NE(r.err.find("ROUTE.KAZ: a run that did not save left 1 point;"),
            std::string::npos)
      << r.err;
}

TEST_F(JournalRunTest, AFullDiskAtTheSaveIsRecoveredWhole) {
  std::mt19937 random(61);
  const std::vector<Point> placed = RandomPoints(random, 300);
  // The file's bytes as the program writes them, on a disk with room.
  ASSERT_EQ(Run(Placing(placed) + "key space\n", {"--journal", "no", "ROUTE"},
                {{"KAZMAP_DRIVE_A", (dir_ / "other").string()}})
                .status,
            0);
  const std::string whole = ReadAll(dir_ / "other" / "ROUTE.KAZ");
  // A limit on a file's size that the journal keeps within and the file
  // does not: the save is a full disk (error 61), the key prompt follows.
  ASSERT_GT(whole.size(), 4096u);
  BinaryRun r =
      Run(Placing(placed) + "key space\nkey space\n", {"ROUTE"}, {}, [] {
        const rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
      });
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("run-time error 61"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "drive" / "ROUTE.KAZ"));
  ASSERT_EQ(ReadJournalAt(JournalOf()).points, placed);
  r = Run("key space\n", {"--recover", "ROUTE"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadAll(dir_ / "drive" / "ROUTE.KAZ"), whole);
  EXPECT_FALSE(fs::exists(JournalOf()));
}

// A change record as the writer makes it, its checksum right for whatever
// it holds.
std::string Record(char kind, const std::string& payload) {
  std::string r(1, kind);
  r.push_back(static_cast<char>(payload.size() & 0xFF));
  r.push_back(static_cast<char>(payload.size() >> 8));
  r += payload;
  const std::uint32_t sum = kazmap::host::Crc32(r);
  for (int s = 0; s < 32; s += 8) r.push_back(static_cast<char>(sum >> s));
  return r;
}

std::string AddRecord(int x, int y) {
  const std::string payload = {
      static_cast<char>(x & 0xFF), static_cast<char>(x >> 8),
      static_cast<char>(y & 0xFF), static_cast<char>(y >> 8)};
  return Record('A', payload);
}

TEST_F(JournalRunTest, HostileJournalsAreRefusedOrCutWithOneLine) {
  const JournalHeader header{fs::canonical(dir_ / "drive").string(), "ROUTE"};
  const std::vector<JournalChange> changes = {
      {Kind::kAdd, {10, 20}}, {Kind::kAdd, {30, 40}}, {Kind::kAdd, {50, 60}}};
  const std::string good = kazmap::host::EncodeJournal(header, changes);
  std::string bad_sum = good;
  bad_sum[bad_sum.size() - 1] ^= 0x55;
  std::string many = kazmap::host::EncodeJournalStart(header);
  for (int i = 0; i < 1000000; ++i) many += Record('T', "");
  struct Case {
    const char* what;
    std::string bytes;
    int status;          // of --recover then the space key
    std::string line;    // the one line on standard error, in part
    std::size_t points;  // in the file written
  };
  const std::vector<Case> cases = {
      {"cut in its last record", good.substr(0, good.size() - 3), 0,
       "cut at change 3", 2},
      {"a wrong checksum", bad_sum, 0, "cut at change 3", 2},
      {"a point out of range", good + AddRecord(512, 10) + AddRecord(1, 1), 0,
       "cut at change 4", 3},
      {"a take-back with no point",
       kazmap::host::EncodeJournalStart(header) + Record('T', ""), 0,
       "cut at change 1", 0},
      {"a million records", many, 2, "larger than", 0},
      {"no journal", "not a journal at all", 2, "refused", 0},
      {"another run's",
       kazmap::host::EncodeJournal({"/elsewhere", "ROUTE"}, changes), 2,
       "the journal of another run", 0},
  };
  fs::create_directories(StateFolder());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(dir_ / "drive" / "ROUTE.KAZ");
    WriteAll(JournalOf(), c.bytes);
    const BinaryRun r = Run("key space\n", {"--recover", "ROUTE"});
    EXPECT_EQ(r.status, c.status) << r.err;
    ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    if (c.status == 0) {
      EXPECT_NE(
          r.err.find("going on with the " + std::to_string(c.points) +
                     (c.points == 1 ? " point" : " points") + " up to there"),
          std::string::npos)
          << r.err;
      EXPECT_EQ(SavedPoints().size(), c.points);
      EXPECT_FALSE(fs::exists(JournalOf()));
    } else {
      EXPECT_FALSE(fs::exists(dir_ / "drive" / "ROUTE.KAZ"));
      EXPECT_EQ(ReadAll(JournalOf()), c.bytes);
    }
  }
}

TEST_F(JournalRunTest, RefusalsAndNoJournal) {
  // --journal no keeps none and offers none.
  BinaryRun r = Run(Placing({{1, 2}}), {"--journal", "no", "ROUTE"});
  EXPECT_EQ(r.status, 3);
  EXPECT_FALSE(fs::exists(StateFolder()));
  ASSERT_EQ(Run(Placing({{1, 2}})).status, 3);
  r = Run("", {"--journal=no", "ROUTE"});
  EXPECT_EQ(r.err, kEnded);
  const struct {
    std::vector<std::string> args;
    std::string line;
  } refusals[] = {
      {{"--recover", "--continue", "ROUTE"},
       "kazmap: --recover and --continue both give the points to start with; "
       "give one\n"},
      {{"--recover", "--journal", "no", "ROUTE"},
       "kazmap: --recover takes the points from the run's journal, which "
       "--journal no turns off\n"},
      {{"--recover"},
       "kazmap: --recover needs a name and a state folder for journals (set "
       "HOME)\n"},
      {{"--journal", "maybe", "ROUTE"}, ""},
  };
  for (const auto& refusal : refusals) {
    r = Run("", refusal.args);
    EXPECT_EQ(r.status, 2) << refusal.args[0];
    if (!refusal.line.empty()) {
      EXPECT_EQ(r.err, refusal.line);
    }
  }
  // The journal left is as it was.
  EXPECT_EQ(ReadJournalAt(JournalOf()).points, (std::vector<Point>{{1, 2}}));
}

// The same runs with the journal and without: every dump, the file, the
// terminal's output and the exit status alike.
TEST_F(JournalRunTest, TheJournalChangesNothingTheProgramShows) {
  const std::string placing = Placing({{100, 100}, {300, 200}, {5, 383}});
  const struct {
    const char* what;
    std::string script;
  } runs[] = {
      {"saved", placing + "click right\nkey space\n"},
      {"a break", placing + "key stop\nkey space\n"},
      {"the script ended", placing},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    std::map<std::string, std::vector<std::string>> seen;
    for (const char* journal : {"yes", "no"}) {
      fs::remove_all(dir_ / "drive");
      fs::remove_all(dir_ / "state");
      fs::create_directories(dir_ / "drive");
      const fs::path dump = dir_ / (std::string("dump-") + journal);
      const BinaryRun r = Run(run.script, {"--journal", journal, "ROUTE"},
                              {{"KAZMAP_DUMP", dump.string()}});
      std::vector<std::string>& files = seen[journal];
      files = {std::to_string(r.status), r.out, r.err,
               fs::exists(dir_ / "drive" / "ROUTE.KAZ")
                   ? ReadAll(dir_ / "drive" / "ROUTE.KAZ")
                   : "none"};
      for (const char* name : kDumpFiles) files.push_back(ReadAll(dump / name));
    }
    EXPECT_EQ(seen["yes"], seen["no"]);
  }
}

// A recovery killed at random moments while it places its points, before
// the user's first input: the journal it recovers stays as it was.
TEST_F(JournalRunTest, ARecoveryKilledWhilePlacingItsPointsKeepsTheJournal) {
  std::mt19937 random(500);
  const JournalHeader header{fs::canonical(dir_ / "drive").string(), "ROUTE"};
  std::vector<JournalChange> changes;
  for (const Point& p : RandomPoints(random, 500)) {
    changes.push_back({Kind::kAdd, p});
  }
  const std::string bytes = kazmap::host::EncodeJournal(header, changes);
  fs::create_directories(StateFolder());
  WriteAll(JournalOf(), bytes);
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (int run = 0; run < 40; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const StartedBinary started =
        StartBinary(KAZMAP_BINARY, {"--script", fifo, "--recover", "ROUTE"},
                    Env(), dir_, {});
    const int fd = OpenForTheRun(fifo, started.pid);
    ASSERT_GE(fd, 0);
    SpinFor(std::chrono::microseconds(
        std::uniform_int_distribution<int>(0, 8000)(random)));
    ASSERT_EQ(::kill(started.pid, SIGKILL), 0);
    EXPECT_EQ(WaitBinary(started).signal, SIGKILL);
    ::close(fd);
    ASSERT_EQ(ReadAll(JournalOf()), bytes);
  }
}

// A signal ends the run as a break does for the file: the journal stays,
// with every point placed.
TEST_F(JournalRunTest, ASignalsEndKeepsTheJournal) {
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const StartedBinary started =
      StartBinary(KAZMAP_BINARY, {"--script", fifo, "ROUTE"}, Env(), dir_, {});
  const int fd = OpenForTheRun(fifo, started.pid);
  ASSERT_GE(fd, 0);
  // Once the wait is taken, the three points have been placed.
  for (const char* line : {"move 1 2", "click left", "move 3 4", "click left",
                           "move 5 6", "click left", "wait 1"}) {
    ASSERT_TRUE(Feed(fd, line)) << line;
  }
  ASSERT_EQ(::kill(started.pid, SIGTERM), 0);
  const BinaryRun r = WaitBinary(started);
  ::close(fd);
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  EXPECT_EQ(ReadJournalAt(JournalOf()).points,
            (std::vector<Point>{{1, 2}, {3, 4}, {5, 6}}));
}

// Runs fed their script through a pipe a line at a time, each line once the
// run has taken the one before, and killed with SIGKILL at random moments:
// after a random number of lines, and then at once or a little later. The
// journal the kill leaves holds one of the lists the program held from the
// last step known to have completed (the line before the last one taken) up
// to the last line written: every point whose step completed, never a point
// not placed, never a torn record read as one. Every other run recovers the
// journal the one before it left, so that kills fall in a recovery's
// placing of its points too; every tenth is recovered by kazmap itself.
TEST_F(JournalRunTest, KilledAtRandomMomentsEveryCompletedPointIsKept) {
  constexpr int kRuns = 120;
  std::mt19937 random(25);
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::map<std::string, std::string> env = Env();
  std::vector<Point> left;  // what the last run's journal holds
  int recovered_runs = 0;
  for (int run = 0; run < kRuns; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const bool recover = run % 2 == 1 && !left.empty();
    if (!recover) fs::remove_all(StateFolder());
    // The commands and the list after each: states[k] after k lines.
    std::vector<std::string> lines;
    std::vector<std::vector<Point>> states = {recover ? left
                                                      : std::vector<Point>{}};
    const int commands = std::uniform_int_distribution<int>(5, 30)(random);
    for (int i = 0; i < commands; ++i) {
      std::vector<Point> list = states.back();
      if (std::uniform_int_distribution<int>(0, 4)(random) == 0) {
        lines.push_back("click right");
        if (!list.empty()) list.pop_back();
        states.push_back(list);
      } else {
        const Point p = RandomPoints(random, 1)[0];
        lines.push_back("move " + std::to_string(p.x) + " " +
                        std::to_string(p.y));
        states.push_back(list);
        lines.push_back("click left");
        list.push_back(p);
        states.push_back(list);
      }
    }
    const std::size_t kill_after =
        std::uniform_int_distribution<std::size_t>(0, lines.size())(random);
    const int delay_us =
        std::uniform_int_distribution<int>(0, 3)(random) == 0
            ? std::uniform_int_distribution<int>(0, 2000)(random)
            : 0;
    std::vector<std::string> args = {"--script", fifo.string()};
    if (recover) args.push_back("--recover");
    args.push_back("ROUTE");
    const StartedBinary started =
        StartBinary(KAZMAP_BINARY, args, env, dir_, {});
    const int fd = OpenForTheRun(fifo, started.pid);
    ASSERT_GE(fd, 0) << "ended before it read its script: "
                     << ReadAll(started.err);
    std::size_t taken = 0;  // lines the run has read
    std::size_t written = 0;
    for (; written < kill_after; ++written) {
      ASSERT_TRUE(Feed(fd, lines[written]));
      taken = written + 1;
    }
    SpinFor(std::chrono::microseconds(delay_us));
    ASSERT_EQ(::kill(started.pid, SIGKILL), 0);
    const BinaryRun ended = WaitBinary(started);
    ::close(fd);
    ASSERT_EQ(ended.signal, SIGKILL) << ended.err;
    // The line before the last one taken has had its step completed.
    const std::size_t from = taken > 0 ? taken - 1 : 0;
    if (!fs::exists(JournalOf())) {
      // None written yet: no point had been placed at a completed step,
      // and a recovered journal stays.
      EXPECT_FALSE(recover) << "the recovered journal went";
      EXPECT_TRUE(states[from].empty()) << "no journal after " << taken;
      left.clear();
      continue;
    }
    const kazmap::host::JournalContents contents = ReadJournalAt(JournalOf());
    ASSERT_FALSE(contents.refused) << contents.note;
    bool matched = false;
    for (std::size_t k = from; k <= written && !matched; ++k) {
      matched = contents.points == states[k];
    }
    EXPECT_TRUE(matched) << contents.points.size() << " points after " << taken
                         << " lines taken of " << written;
    left = contents.points;
    if (run % 10 == 9) {
      // kazmap recovers exactly those.
      ++recovered_runs;
      const BinaryRun saved = Run("key space\n", {"--recover", "ROUTE"});
      EXPECT_EQ(saved.status, 0) << saved.err;
      EXPECT_EQ(SavedPoints(), left);
      EXPECT_FALSE(fs::exists(JournalOf()));
      left.clear();
    }
  }
  EXPECT_GT(recovered_runs, 0);
}

}  // namespace
