// Whole runs of the built kazmap binary in a scratch folder: exit status,
// standard output and error, and the dumps. Only runs that end before the
// program's own flow starts (the start-up checks) or that are refused by
// the host are compared here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "pc98/sjis.h"
#include "tests/support/binary_run.h"
#include "tests/support/case_name.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

using kazmap::testing::kAddressSanitizer;
using kazmap::testing::ReadAll;
using kazmap::testing::RunBinary;
using kazmap::testing::StartBinary;
using kazmap::testing::StartedBinary;
using kazmap::testing::WaitBinary;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

using RunResult = kazmap::testing::BinaryRun;

class BinaryTest : public ::testing::Test {
 protected:
  BinaryTest() {
    std::string tmpl = (fs::temp_directory_path() / "kazmap-run-XXXXXX");
    dir_ = ::mkdtemp(tmpl.data());
    // An empty script: a run that needs no step ends without one.
    std::ofstream(dir_ / "empty.txt");
  }
  ~BinaryTest() override { fs::remove_all(dir_); }

  // Runs the binary in the scratch folder with only these variables set.
  // prepare runs in the child just before the binary starts.
  RunResult Run(const std::map<std::string, std::string>& env,
                const std::vector<std::string>& args = {},
                const std::function<void()>& prepare = {}) {
    return RunBinary(KAZMAP_BINARY, args, env, dir_, prepare);
  }

  std::map<std::string, std::string> Env(
      std::map<std::string, std::string> more = {}) const {
    more.emplace("KAZMAP_SCRIPT", (dir_ / "empty.txt").string());
    return more;
  }

  // Each line of screen.txt is the row's 80 columns.
  void ExpectScreenShape(const fs::path& dump, std::size_t rows) {
    const std::string screen = ReadAll(dump / "screen.txt");
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen.back(), '\n');
    const auto lines = Lines(screen);
    ASSERT_EQ(lines.size(), rows);
    for (const std::string& line : lines) {
      EXPECT_EQ(kazmap::pc98::Utf8ToSjis(line).size(), 80u) << line;
    }
  }

  fs::path dir_;
};

const char* const kDumpFiles[] = {"screen.txt",  "graphics.png", "display.png",
                                  "console.bin", "int33.log",    "state.txt"};

const std::string kVersionMessage = "MS-DOS 2.10 以降が必要です";

TEST_F(BinaryTest, SystemTwoZeroShowsExactlyTheVersionMessage) {
  const RunResult r = Run(Env({{"KAZMAP_DOS_VERSION", "2.00"},
                               {"KAZMAP_DUMP", (dir_ / "d").string()}}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "\n" + kVersionMessage + "\n");
  const fs::path d = dir_ / "d";
  for (const char* name : kDumpFiles) {
    EXPECT_TRUE(fs::is_regular_file(d / name)) << name;
  }
  EXPECT_EQ(ReadAll(d / "console.bin"),
            "\r\n" + kazmap::pc98::Utf8ToSjis(kVersionMessage) + "\r\n");
  EXPECT_EQ(ReadAll(d / "int33.log"), "");
  ExpectScreenShape(d, 25);
  const auto screen = Lines(ReadAll(d / "screen.txt"));
  EXPECT_EQ(screen[0], std::string(80, ' '));
  EXPECT_EQ(screen[1], kVersionMessage + std::string(54, ' '));
  auto state = Lines(ReadAll(d / "state.txt"));
  ASSERT_EQ(state.size(), 7u);
  EXPECT_EQ(state[4].rfind("graphics=", 0), 0u);
  state.erase(state.begin() + 4);  // the display as the shell left it
  const std::vector<std::string> want = {
      "ending=normal", "lines=25",        "colors=16",
      "cursor=3 1",    "fkey-display=on", "pointer=320 200 hidden"};
  EXPECT_EQ(state, want);
}

TEST_F(BinaryTest, TwentyLinesAndEightColoursShowInTheDumps) {
  const RunResult r = Run(Env({{"KAZMAP_LINES", "20"},
                               {"KAZMAP_COLORS", "8"},
                               {"KAZMAP_DOS_VERSION", "2.00"},
                               {"KAZMAP_DUMP", (dir_ / "d").string()}}));
  EXPECT_EQ(r.status, 0) << r.err;
  ExpectScreenShape(dir_ / "d", 20);
  const std::string state = ReadAll(dir_ / "d" / "state.txt");
  EXPECT_NE(state.find("\nlines=20\ncolors=8\n"), std::string::npos) << state;
}

TEST_F(BinaryTest, SystemOneZeroShowsNothing) {
  // Words after "--" are the program's, never host options.
  const RunResult r = Run(Env({{"KAZMAP_DOS_VERSION", "1.00"},
                               {"KAZMAP_DUMP", (dir_ / "d").string()}}),
                          {"--", "--help", "-h"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadAll(dir_ / "d" / "console.bin"), "");
  ExpectScreenShape(dir_ / "d", 25);
  EXPECT_EQ(ReadAll(dir_ / "d" / "screen.txt"), [] {
    std::string s;
    for (int i = 0; i < 25; ++i) s += std::string(80, ' ') + "\n";
    return s;
  }());
}

struct BadSetting {
  const char* variable;
  const char* value;
};
void PrintTo(const BadSetting& c, std::ostream* os) {
  *os << c.variable << "=" << c.value;
}

class RefusedSettingTest : public BinaryTest,
                           public ::testing::WithParamInterface<BadSetting> {};

TEST_P(RefusedSettingTest, StatusTwoAndOneLineNamingTheVariable) {
  const BadSetting& c = GetParam();
  const RunResult r =
      Run(Env({{c.variable, c.value}, {"KAZMAP_DUMP", (dir_ / "d").string()}}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_NE(r.err.find(c.variable), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "d"));  // refused before the program ran
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedSettingTest,
    ::testing::Values(BadSetting{"KAZMAP_LINES", "24"},
                      BadSetting{"KAZMAP_COLORS", "4"},
                      BadSetting{"KAZMAP_MOUSE", "absent"},
                      BadSetting{"KAZMAP_DOS_VERSION", "three"},
                      BadSetting{"KAZMAP_DOS_VERSION", "3.30\n"},
                      BadSetting{"KAZMAP_DRIVE_C", "/no/such/folder"},
                      BadSetting{"KAZMAP_CURDIR", "Q:\\"},
                      BadSetting{"KAZMAP_STDIN", "no-such-input"},
                      BadSetting{"KAZMAP_SCRIPT", "no-such-script"},
                      BadSetting{"KAZMAP_SCRIPT", "/tmp"}),
    ::kazmap::testing::NamedAfterValue());

TEST_F(BinaryTest, UnreadableScriptLineIsRefusedWithItsNumberAndText) {
  std::ofstream(dir_ / "bad.txt") << "# a comment\nmove 1 2\njump 3\nclose\n";
  const RunResult r = Run({{"KAZMAP_SCRIPT", (dir_ / "bad.txt").string()},
                           {"KAZMAP_DUMP", (dir_ / "d").string()}});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("line 3: jump 3"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "d"));
}

TEST_F(BinaryTest, DumpFolderThatIsAFileIsAHostFailure) {
  std::ofstream(dir_ / "plain") << "x";
  const RunResult r = Run(Env({{"KAZMAP_DOS_VERSION", "1.00"},
                               {"KAZMAP_DUMP", (dir_ / "plain").string()}}));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("KAZMAP_DUMP"), std::string::npos) << r.err;
}

// Keeps a run from taking more than 1 GiB of address space, so that input
// read whole again would fail at once rather than fill the machine. (The
// address sanitizer reserves more than that for itself.)
void LimitAddressSpace() {
  if (kAddressSanitizer) return;
  const rlimit limit{1u << 30, 1u << 30};
  ::setrlimit(RLIMIT_AS, &limit);
}

// An endless script and an endless standard input are read only as far as
// the run needs them.
TEST_F(BinaryTest, EndlessInputsAreReadAsTheyAreNeeded) {
  const RunResult script =
      Run({{"KAZMAP_SCRIPT", "/dev/zero"}}, {"MAP"}, LimitAddressSpace);
  EXPECT_EQ(script.status, 2);
  EXPECT_EQ(script.out, "");
  EXPECT_EQ(std::count(script.err.begin(), script.err.end(), '\n'), 1)
      << script.err;
  EXPECT_NE(script.err.find("line 1: longer than 4096 bytes"),
            std::string::npos)
      << script.err;
  EXPECT_LT(script.err.size(), 500u);

  std::ofstream(dir_ / "wait.txt") << "wait 20000\n";
  const RunResult input = Run({{"KAZMAP_SCRIPT", (dir_ / "wait.txt").string()},
                               {"KAZMAP_STDIN", "/dev/zero"}},
                              {"MAP"}, LimitAddressSpace);
  EXPECT_EQ(input.status, 3) << input.err;
  EXPECT_EQ(input.err, "kazmap: the input script has ended\n");
}

TEST_F(BinaryTest, AHugeBadLineIsRefusedInOneShortLine) {
  std::ofstream(dir_ / "long.txt")
      << "wait 1\njump \x1b[2J" << std::string(1'000'000, 'x') << "\n";
  std::ofstream(dir_ / "ctl.txt")
      << "wait 1\njump \x1b[2J" << std::string(1'000, 'x') << "\n";
  for (const char* name : {"long.txt", "ctl.txt"}) {
    SCOPED_TRACE(name);
    const RunResult r = Run({{"KAZMAP_SCRIPT", (dir_ / name).string()}});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("line 2: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\\x1B[2J"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_LT(r.err.size(), 250u) << r.err;
  }
}

// A dump folder that cannot be made is refused before the program runs;
// one that can is made then, with the logs that grow with the run.
TEST_F(BinaryTest, DumpFolderIsCheckedAndMadeBeforeTheRun) {
  std::ofstream(dir_ / "plain") << "x";
  const RunResult refused =
      Run(Env({{"KAZMAP_DOS_VERSION", "2.00"},
               {"KAZMAP_DUMP", (dir_ / "plain" / "d").string()}}));
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");  // the version message never came
  EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1);
  EXPECT_EQ(refused.err.rfind("kazmap: KAZMAP_DUMP: ", 0), 0u) << refused.err;

  std::ofstream(dir_ / "one.txt") << "move 10 10\n";
  const RunResult made = Run({{"KAZMAP_SCRIPT", (dir_ / "one.txt").string()},
                              {"KAZMAP_DUMP", (dir_ / "deep" / "er").string()}},
                             {"MAP"});
  EXPECT_EQ(made.status, 3) << made.err;
  const auto log = Lines(ReadAll(dir_ / "deep" / "er" / "int33.log"));
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[0], "0 0 0 0 -> -1 2 0 0");
  EXPECT_FALSE(ReadAll(dir_ / "deep" / "er" / "console.bin").empty());
}

// Standard output closed before the end: the file is saved, the screen
// for the terminal dropped, the exit status what it would have been.
// SIGTERM, SIGHUP and SIGINT end the run through the host: all six dumps
// as the machine stands (ending=signal N), status 128 + N and nothing on
// the terminal, whether the program polls or the run waits for a script's
// line from a pipe.
TEST_F(BinaryTest, ATerminationSignalEndsTheRunWithItsDumps) {
  std::ofstream(dir_ / "wait.txt") << "move 100 100\nwait 1000000000\n";
  const fs::path fifo = dir_ / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for writing here, so that the run waits for more.
  const int pipe_end = ::open(fifo.c_str(), O_RDWR);
  ASSERT_GE(pipe_end, 0);
  const std::set<std::string> six = {"console.bin",  "display.png",
                                     "graphics.png", "int33.log",
                                     "screen.txt",   "state.txt"};
  for (const bool from_pipe : {false, true}) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
      SCOPED_TRACE(std::string(from_pipe ? "pipe, " : "file, ") +
                   std::to_string(signal));
      const fs::path d = dir_ / "d";
      fs::remove_all(d);
      if (from_pipe) {
        ASSERT_EQ(::write(pipe_end, "move 100 100\n", 13), 13);
      }
      const StartedBinary run =
          StartBinary(KAZMAP_BINARY, {"STAGE1"},
                      {{"KAZMAP_SCRIPT",
                        (dir_ / (from_pipe ? "fifo" : "wait.txt")).string()},
                       {"KAZMAP_DUMP", d.string()}},
                      dir_);
      // The run has begun once it took the pipe's line, or once the mouse
      // readings of the wait reach the log.
      const auto begun = [&] {
        if (from_pipe) {
          int held = -1;
          return ::ioctl(pipe_end, FIONREAD, &held) == 0 && held == 0;
        }
        std::error_code ec;
        return fs::file_size(d / "int33.log", ec) > 0 && !ec;
      };
      for (int i = 0; i < 2000 && !begun(); ++i) ::usleep(5000);
      ASSERT_TRUE(begun());
      ::kill(run.pid, signal);
      const RunResult r = WaitBinary(run);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.status, 128 + signal);
      EXPECT_EQ(r.out + r.err, "");
      EXPECT_EQ(kazmap::testing::Names(d), six);
      EXPECT_NE(ReadAll(d / "state.txt")
                    .find("ending=signal " + std::to_string(signal) + "\n"),
                std::string::npos);
    }
  }
  ::close(pipe_end);
}

TEST_F(BinaryTest, AClosedStandardOutputIsNoCrash) {
  std::ofstream(dir_ / "save.txt") << "move 240 173\nclick left\nkey space\n";
  const RunResult r =
      Run({{"KAZMAP_SCRIPT", (dir_ / "save.txt").string()}}, {"stage1"}, [] {
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(126);
        ::close(ends[0]);
        ::dup2(ends[1], STDOUT_FILENO);
      });
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadAll(dir_ / "STAGE1.KAZ").size(), 71u + 16u);
}

// Under ever tighter limits of the address space, a run either works or
// ends with one line and status 2 (or the system's loader refuses it),
// and never aborts. The band where allocations fail lies just under the
// least space a run needs, found first.
TEST_F(BinaryTest, TightAddressSpaceNeverAborts) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "the address sanitizer needs more address space";
  }
  std::ofstream(dir_ / "save.txt") << "move 240 173\nclick left\nkey space\n";
  const auto run_at = [&](rlim_t kib) {
    SCOPED_TRACE(std::to_string(kib) + " KiB");
    const RunResult r = Run({{"KAZMAP_SCRIPT", (dir_ / "save.txt").string()}},
                            {"stage1"}, [kib] {
                              const rlimit limit{kib << 10, kib << 10};
                              ::setrlimit(RLIMIT_AS, &limit);
                            });
    EXPECT_EQ(r.signal, 0) << r.err;
    if (r.status == 2) {
      EXPECT_EQ(r.err.rfind("kazmap: ", 0), 0u) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    } else if (r.status != 127) {
      EXPECT_EQ(r.status, 0) << r.err;
    }
    for (const auto& e : fs::directory_iterator(dir_)) {
      EXPECT_NE(e.path().filename().string().rfind(".kazmap-", 0), 0u);
    }
    return r.status;
  };
  // Below some limit the system's dynamic loader cannot start the program
  // at all (and may itself crash on the way, before any of our code runs):
  // the limits looked at begin well above the lowest one at which it starts
  // a run that needs nothing (--version).
  const auto loads = [&](rlim_t kib) {
    const RunResult r = Run({}, {"--version"}, [kib] {
      const rlimit limit{kib << 10, kib << 10};
      ::setrlimit(RLIMIT_AS, &limit);
    });
    return r.signal == 0 && r.status == 0;
  };
  rlim_t starts = 1024 * 1024, cannot = 1024;
  ASSERT_TRUE(loads(starts));
  while (starts - cannot > 16) {
    const rlim_t mid = (starts + cannot) / 2;
    (loads(mid) ? starts : cannot) = mid;
  }
  rlim_t works = 1024 * 1024, fails = starts + 256;
  ASSERT_EQ(run_at(works), 0);
  if (run_at(fails) == 0) return;  // the save needs nothing more
  while (works - fails > 32) {
    const rlim_t mid = (works + fails) / 2;
    (run_at(mid) == 0 ? works : fails) = mid;
  }
  for (rlim_t kib = works; kib + 2048 > works && kib > starts + 256;
       kib -= 32) {
    run_at(kib);
  }
}

// ---- Options, the configuration file, exit statuses ----------------------

TEST_F(BinaryTest, HelpAndVersionEndAtOnce) {
  for (const char* option : {"--help", "-h"}) {
    const RunResult r = Run({}, {option, "STAGE1"});
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_EQ(r.out.rfind("Usage: kazmap [OPTION]...", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("--exit-status"), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
  // The version as GNU tools give it: name and version, the copyright
  // line, the licence.
  const RunResult v = Run({}, {"--version"});
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out.rfind("kazmap ", 0), 0u) << v.out;
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(v.out[7]))) << v.out;
  EXPECT_NE(v.out.find("\nCopyright (C) 2026 The KAZMAP for Linux developers\n"
                       "License GPLv2+: GNU GPL version 2 or later <"),
            std::string::npos)
      << v.out;
  EXPECT_TRUE(v.out.ends_with(".\n")) << v.out;
  EXPECT_EQ(v.err, "");
  EXPECT_FALSE(fs::exists(dir_ / "STAGE1.KAZ"));
}

// The help and the version are what was asked for: they fail with one
// line when they cannot be written, to a full disk or a closed output (as
// kaztool's do).
TEST_F(BinaryTest, HelpAndVersionThatCannotBeWrittenFail) {
  const std::function<void()> full = [] {
    const int fd = ::open("/dev/full", O_WRONLY);
    if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(126);
  };
  const std::function<void()> closed = [] { ::close(STDOUT_FILENO); };
  for (const char* option : {"--help", "--version"}) {
    for (const auto& output : {full, closed}) {
      SCOPED_TRACE(option);
      const RunResult r = Run({}, {option}, output);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.err, "kazmap: cannot write to standard output\n");
    }
  }
}

TEST_F(BinaryTest, DoubleDashMakesAnOptionAName) {
  std::ofstream(dir_ / "space.txt") << "key space\n";
  const RunResult r =
      Run({{"KAZMAP_SCRIPT", (dir_ / "space.txt").string()}}, {"--", "--help"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadAll(dir_ / "--HELP.KAZ").find("--HELP.KAZ"), std::string::npos);
}

TEST_F(BinaryTest, RefusedOptionsAndConfigurationLines) {
  struct Case {
    std::vector<std::string> args;
    std::string config;  // the configuration file, when there is one
    const char* error;   // a part of the one line on standard error
  } cases[] = {
      {{"-x", "A"}, "", "unknown option '-x'"},
      {{"--lines"}, "", "--lines takes a value"},
      {{"--lines", "24", "A"}, "", "--lines: takes 25 or 20, not '24'"},
      {{"A"}, "lines = 25\ncolour = 8\n", "kazmap.conf:2: no setting named"},
      {{"A"},
       "# ok\nscale = 0\n",
       "kazmap.conf:2: scale: takes a whole number from 1 to 8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    fs::create_directories(dir_ / "config" / "kazmap");
    std::ofstream(dir_ / "config" / "kazmap" / "kazmap.conf") << c.config;
    const RunResult r =
        Run(Env({{"XDG_CONFIG_HOME", (dir_ / "config").string()},
                 {"KAZMAP_DUMP", (dir_ / "d").string()}}),
            c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "d"));
  }
}

// A value its setting does not take is refused wherever it stands, even
// where a higher source overrides it (as git refuses a bad value in any of
// its configuration files): one line naming where it stands, status 2,
// nothing made.
TEST_F(BinaryTest, ABadValueIsRefusedWhereverItStands) {
  enum Where { kNoFile, kUser, kSystem };
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string user, system;  // the configuration files
    Where where;               // the file the refusal names
    std::string error;         // the line after "kazmap: " and the file
  } cases[] = {
      {{"--lines", "20"},
       {{"KAZMAP_LINES", "bogus"}},
       "",
       "",
       kNoFile,
       "KAZMAP_LINES: takes 25 or 20, not 'bogus'"},
      {{},
       {{"KAZMAP_LINES", "20"}},
       "lines = bogus\n",
       "",
       kUser,
       ":1: lines: takes 25 or 20, not 'bogus'"},
      {{"--colors=8"},
       {},
       "# mine\ncolors = 16\n",
       "colors = 4\n",
       kSystem,
       ":1: colors: takes 16 or 8, not '4'"},
      {{}, {}, "scale = 0\nscale = 2\n", "", kUser, ":1: scale: takes a whole"},
      {{"--mouse", "any", "--mouse", "none"},
       {},
       "",
       "",
       kNoFile,
       "--mouse: takes present or none, not 'any'"},
  };
  const fs::path user = dir_ / "home" / "kazmap" / "kazmap.conf";
  const fs::path system = dir_ / "etc" / "kazmap" / "kazmap.conf";
  fs::create_directories(user.parent_path());
  fs::create_directories(system.parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    std::ofstream(user) << c.user;
    std::ofstream(system) << c.system;
    std::map<std::string, std::string> env = c.env;
    env["XDG_CONFIG_HOME"] = (dir_ / "home").string();
    env["XDG_CONFIG_DIRS"] = (dir_ / "etc").string();
    env["KAZMAP_DUMP"] = (dir_ / "d").string();
    std::vector<std::string> args = c.args;
    args.push_back("STAGE1");
    const RunResult r = Run(Env(env), args);
    const std::string file = c.where == kUser     ? user.string()
                             : c.where == kSystem ? system.string()
                                                  : "";
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("kazmap: " + file + c.error, 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "d"));
  }
  // A folder that is not there is no bad value: the one in force is the
  // option's.
  const RunResult r = Run(Env({{"KAZMAP_DRIVE_B", (dir_ / "none").string()}}),
                          {"--drive-b", dir_.string(), "STAGE1"});
  EXPECT_EQ(r.status, 3) << r.err;
}

TEST_F(BinaryTest, OptionsOverEnvironmentOverConfigurationFile) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char* lines;  // the line mode the run had
  } cases[] = {
      {{}, {}, "lines=20"},  // the file's
      {{}, {{"KAZMAP_LINES", "25"}}, "lines=25"},
      {{"--lines", "20"}, {{"KAZMAP_LINES", "25"}}, "lines=20"},
      {{"--lines=25"}, {}, "lines=25"},
  };
  fs::create_directories(dir_ / "config" / "kazmap");
  std::ofstream(dir_ / "config" / "kazmap" / "kazmap.conf")
      << "# the line mode\nlines = 20\nKAZMAP_DOS_VERSION = 1.00\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    fs::remove_all(dir_ / "d");
    std::map<std::string, std::string> env = c.env;
    env["XDG_CONFIG_HOME"] = (dir_ / "config").string();
    env["KAZMAP_DUMP"] = (dir_ / "d").string();
    const RunResult r = Run(Env(env), c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadAll(dir_ / "d" / "state.txt").find(c.lines),
              std::string::npos);
  }
}

// The system's files ($XDG_CONFIG_DIRS, its first folder the most
// important) stand under the user's, and the line after error 5 names the
// file and line the 20-line mode came from, or the option or variable.
TEST_F(BinaryTest, SystemConfigurationFilesStandUnderTheUsers) {
  const auto conf = [this](const std::string& folder, const std::string& text) {
    fs::create_directories(dir_ / folder / "kazmap");
    std::ofstream(dir_ / folder / "kazmap" / "kazmap.conf") << text;
  };
  conf("sys2", "lines = 20\ncolors = 8\nmouse = none\n");
  conf("sys1", "\ncolors = 16\n");
  conf("home", "mouse = present\n");
  // A relative folder in the list is passed over.
  conf("relative", "lines = bogus\n");
  std::ofstream(dir_ / "s.txt") << "key return\n";
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string lines_from;
  } cases[] = {
      {{},
       {},
       "lines = 20 at " + (dir_ / "sys2/kazmap/kazmap.conf:1").string()},
      {{}, {{"KAZMAP_LINES", "20"}}, "KAZMAP_LINES=20"},
      {{"--lines=20"}, {}, "--lines 20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines_from);
    fs::remove_all(dir_ / "d");
    std::map<std::string, std::string> env = c.env;
    env["XDG_CONFIG_DIRS"] =
        (dir_ / "sys1").string() + ":relative:" + (dir_ / "sys2").string();
    env["XDG_CONFIG_HOME"] = (dir_ / "home").string();
    env["KAZMAP_DUMP"] = (dir_ / "d").string();
    env["KAZMAP_SCRIPT"] = (dir_ / "s.txt").string();
    std::vector<std::string> args = c.args;
    args.push_back("STAGE1");
    const RunResult r = Run(env, args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string state = ReadAll(dir_ / "d" / "state.txt");
    EXPECT_NE(state.find("ending=error 5\n"), std::string::npos) << state;
    EXPECT_NE(state.find("lines=20\n"), std::string::npos) << state;
    EXPECT_NE(state.find("colors=16\n"), std::string::npos) << state;
    EXPECT_NE(r.err.find("the editing screen needs the 25-line console; " +
                         c.lines_from + " is too short for it)"),
              std::string::npos)
        << r.err;
  }
}

TEST_F(BinaryTest, ExitStatusesAndTheEnglishLine) {
  struct Case {
    const char* word;
    const char* script;
    const char* ending;
    int detailed;      // the status with KAZMAP_EXIT=detailed
    const char* line;  // a part of the English line; "" for none
  } cases[] = {
      {"STAGE1", "key space\n", "normal", 0, ""},
      {"MAP.DAT", "key return\n", "error 64", 1,
       "run-time error 64: 'MAP.DAT.KAZ' is not a valid file name"},
      {"STAGE1", "key stop\nkey return\n", "break", 130,
       "stopped (STOP or CTRL+C); STAGE1.KAZ was not written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    std::ofstream(dir_ / "s.txt") << c.script;
    for (const char* mode : {"plain", "detailed"}) {
      fs::remove(dir_ / "STAGE1.KAZ");
      fs::remove_all(dir_ / "d");
      const RunResult r = Run({{"KAZMAP_SCRIPT", (dir_ / "s.txt").string()},
                               {"KAZMAP_DUMP", (dir_ / "d").string()},
                               {"KAZMAP_EXIT", mode}},
                              {c.word});
      EXPECT_EQ(r.status, std::string(mode) == "plain" ? 0 : c.detailed)
          << mode;
      EXPECT_NE(ReadAll(dir_ / "d" / "state.txt")
                    .find(std::string("ending=") + c.ending + "\n"),
                std::string::npos);
      if (c.line[0] == '\0') {
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("kazmap: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
      }
    }
  }
  // The usage text, and a line that points to --help.
  const RunResult usage = Run(Env());
  EXPECT_EQ(usage.status, 0);
  EXPECT_NE(usage.err.find("--help"), std::string::npos) << usage.err;
  EXPECT_EQ(std::count(usage.err.begin(), usage.err.end(), '\n'), 1);
}

TEST_F(BinaryTest, ContinueStartsWithTheSavedPoints) {
  const std::string header = kazmap::pc98::Utf8ToSjis(
      "［ＫＡＺくん］飛行空間 STAGE1.KAZ （一行目は注釈　x: 0-511 "
      "y: 0-383）\r\n");
  const std::string point = kazmap::pc98::Utf8ToSjis("●");
  const std::string saved =
      header + point + ", 10 , 20 \r\n" + point + ", 30 , 40 \r\n";
  std::ofstream(dir_ / "s.txt") << "move 50 60\nclick left\nkey space\n";
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
  } ways[] = {{{"--continue", "stage1"}, {}},
              {{"stage1"}, {{"KAZMAP_CONTINUE", "yes"}}}};
  for (const Case& c : ways) {
    std::ofstream(dir_ / "stage1.kaz", std::ios::binary) << saved;
    std::map<std::string, std::string> env = c.env;
    env["KAZMAP_SCRIPT"] = (dir_ / "s.txt").string();
    const RunResult r = Run(env, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadAll(dir_ / "stage1.kaz"), saved + point + ", 50 , 60 \r\n");
  }
  // A file that does not check is refused before the program starts.
  std::ofstream(dir_ / "stage1.kaz", std::ios::binary)
      << header << point << ",10 , 20 \r\n";
  RunResult r = Run({{"KAZMAP_SCRIPT", (dir_ / "s.txt").string()}},
                    {"--continue", "stage1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("STAGE1.KAZ:2: "), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
  // No file: the program starts as usual, with one line saying so.
  fs::remove(dir_ / "stage1.kaz");
  r = Run({{"KAZMAP_SCRIPT", (dir_ / "s.txt").string()}},
          {"--continue", "stage1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "kazmap: STAGE1.KAZ does not exist yet: starting with no "
            "points\n");
  EXPECT_EQ(ReadAll(dir_ / "STAGE1.KAZ"), header + point + ", 50 , 60 \r\n");
}

TEST_F(BinaryTest, OpenIsTheRunWithTheFilesFolderAsDriveA) {
  const std::string header = kazmap::pc98::Utf8ToSjis(
      "［ＫＡＺくん］飛行空間 STAGE1.KAZ （一行目は注釈　x: 0-511 "
      "y: 0-383）\r\n");
  const std::string point = kazmap::pc98::Utf8ToSjis("●");
  const std::string saved = header + point + ", 10 , 20 \r\n";
  fs::create_directories(dir_ / "maps");
  fs::create_directories(dir_ / "elsewhere");
  std::ofstream(dir_ / "s.txt") << "move 50 60\nclick left\nkey space\n";
  const std::string script = (dir_ / "s.txt").string();
  const std::string maps = (dir_ / "maps").string();
  struct Way {
    const char* dump;
    std::vector<std::string> args;
  } ways[] = {
      // The command line it stands for, then the launcher's two forms.
      {"line", {"--drive-a", maps, "--continue", "stage1"}},
      {"open", {"--open", maps + "/stage1.kaz"}},
      {"choose", {"--choose", "../maps/stage1.kaz"}},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.dump);
    std::ofstream(dir_ / "maps" / "stage1.kaz", std::ios::binary) << saved;
    std::vector<std::string> args = {"--script", script, "--dump",
                                     (dir_ / w.dump).string()};
    args.insert(args.end(), w.args.begin(), w.args.end());
    const RunResult r = kazmap::testing::RunBinary(
        KAZMAP_BINARY, args,
        {{"HOME", (dir_ / "home").string()},
         {"XDG_STATE_HOME", (dir_ / "state").string()}},
        dir_ / "elsewhere");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadAll(dir_ / "maps" / "stage1.kaz"),
              saved + point + ", 50 , 60 \r\n");
    EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
  }
  for (const char* f : {"screen.txt", "graphics.png", "display.png",
                        "console.bin", "int33.log", "state.txt"}) {
    EXPECT_EQ(ReadAll(dir_ / "open" / f), ReadAll(dir_ / "line" / f)) << f;
    EXPECT_EQ(ReadAll(dir_ / "choose" / f), ReadAll(dir_ / "line" / f)) << f;
  }
  // The launcher's memory names the map for --choose=last.
  EXPECT_NE(ReadAll(dir_ / "state" / "kazmap" / "launch")
                .find("map=" + maps + "/stage1.KAZ\n"),
            std::string::npos);

  // Refused before the program starts, one line each: no map, a map that
  // does not check, the start screen without a window.
  std::ofstream(dir_ / "maps" / "stage1.kaz", std::ios::binary)
      << header << point << ",10 , 20 \r\n";
  struct Refusal {
    std::vector<std::string> args;
    const char* line;
  } refusals[] = {
      {{"--open", maps + "/notes.txt"}, "--open takes a map"},
      {{"--open", maps + "/none/a.kaz"}, "does not exist"},
      {{"--open", maps + "/stage1.kaz"}, "cannot continue STAGE1.KAZ:2: "},
      {{"--choose"}, "with --script give --open FILE.KAZ"},
  };
  for (const Refusal& c : refusals) {
    std::vector<std::string> args = {"--script", script};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult r = kazmap::testing::RunBinary(
        KAZMAP_BINARY, args, {{"HOME", (dir_ / "home").string()}},
        dir_ / "elsewhere");
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
  }
}

TEST_F(BinaryTest, TheEnglishLineHintsWhereTheUserWentWrong) {
  std::ofstream(dir_ / "s.txt") << "key return\n";
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char* part;
    const char* not_part;
  } cases[] = {
      {{"STAGE1", "--path"},
       {},
       "options go before the name, as in 'kazmap "
       "--path STAGE1'",
       nullptr},
      {{"\u00e9t\u00e9"}, {}, "'\u00e9' has no Shift-JIS form", nullptr},
      {{"B:X"}, {}, "the drive of B:X.KAZ does not exist", "mouse"},
      {{"B:X"},
       {{"KAZMAP_MOUSE", "none"}},
       "no mouse driver (KAZMAP_MOUSE=none)",
       "B:X.KAZ"},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> env = c.env;
    env["KAZMAP_SCRIPT"] = (dir_ / "s.txt").string();
    const RunResult r = Run(env, c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.part), std::string::npos) << r.err;
    if (c.not_part != nullptr) {
      EXPECT_EQ(r.err.find(c.not_part), std::string::npos) << r.err;
    }
  }
}

}  // namespace
