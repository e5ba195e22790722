// Whole runs of the built kazmap binary in a scratch folder: exit status,
// standard output and error, and the dumps. Only runs that end before the
// program's own flow starts (the start-up checks) or that are refused by
// the host are compared here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "pc98/sjis.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

using kazmap::testing::ReadAll;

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

struct RunResult {
  int status = -1;
  int signal = 0;  // the signal that ended it, if one did
  std::string out, err;
};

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
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string binary = KAZMAP_BINARY;
    std::vector<std::string> arg_strings = {binary};
    arg_strings.insert(arg_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : arg_strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string out = (dir_ / ".stdout").string();
    const std::string err = (dir_ / ".stderr").string();
    const std::string cwd = dir_.string();

    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in_fd = ::open("/dev/null", O_RDONLY);
      const int out_fd =
          ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err_fd =
          ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::chdir(cwd.c_str()) != 0 ||
          ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
          ::dup2(err_fd, 2) < 0) {
        ::_exit(127);
      }
      if (prepare) prepare();
      ::execve(binary.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    RunResult r;
    int wstatus = 0;
    if (pid > 0 && ::waitpid(pid, &wstatus, 0) == pid) {
      if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
      if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
    }
    r.out = ReadAll(out);
    r.err = ReadAll(err);
    fs::remove(out);
    fs::remove(err);
    return r;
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
  // Words on the command line are the program's, never host options.
  const RunResult r = Run(Env({{"KAZMAP_DOS_VERSION", "1.00"},
                               {"KAZMAP_DUMP", (dir_ / "d").string()}}),
                          {"--help", "-h"});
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
void PrintTo(const BadSetting& c, std::ostream* os) { *os << c.variable; }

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
    [](const auto& p) { return "Case" + std::to_string(p.index); });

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

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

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
  rlim_t works = 1024 * 1024, fails = 4 * 1024;
  ASSERT_EQ(run_at(works), 0);
  while (works - fails > 32) {
    const rlim_t mid = (works + fails) / 2;
    (run_at(mid) == 0 ? works : fails) = mid;
  }
  for (rlim_t kib = works; kib + 2048 > works && kib > 32; kib -= 32) {
    run_at(kib);
  }
}

}  // namespace
