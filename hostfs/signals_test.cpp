// The ends of the process, each in a child process of its own: the exit
// status, the marked temporary files removed, what a hold keeps whole.
#include "hostfs/signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <string>

#include "tests/support/binary_run.h"
#include "tests/support/files.h"

namespace kazmap::host {
namespace {

namespace fs = std::filesystem;
using testing::kAddressSanitizer;
using testing::ReadAll;
using testing::TempFolder;
using testing::WriteAll;

// Runs body in a child process with the handlers installed and standard
// error going to err_file; the child's wait status. The body ends the
// child itself, or it exits with 99.
int InChild(const std::function<void()>& body, const fs::path& err_file) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int err =
        ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(98);
    // No core files from a quit.
    const rlimit no_core{0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    InstallEndHandlers();
    body();
    ::_exit(99);
  }
  int status = -1;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

class SignalsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    dir_ = scratch_.path();
  }
  // Opens the scratch folder and makes a file `name` in it, marked.
  void MakeMarked(const char* name) {
    const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    WriteAll(dir_ / name, "partial");
    if (MarkTemporaryFile(folder, name) != 0) ::_exit(97);
    ::close(folder);
  }
  TempFolder scratch_;
  fs::path dir_;
};

TEST_F(SignalsTest, TerminationSignalsEndAtOnceWithoutTheMarkedFiles) {
  for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(signal);
    const int status = InChild(
        [&] {
          MakeMarked("a.tmp");
          MakeMarked("b.tmp");
          WriteAll(dir_ / "kept", "kept");
          ::raise(signal);
        },
        dir_ / "err");
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_FALSE(fs::exists(dir_ / "a.tmp"));
    EXPECT_FALSE(fs::exists(dir_ / "b.tmp"));
    EXPECT_EQ(ReadAll(dir_ / "kept"), "kept");
    EXPECT_EQ(ReadAll(dir_ / "err"), "");
  }
}

TEST_F(SignalsTest, QuitRemovesTheMarkedFilesAndStillQuits) {
  const int status = InChild(
      [&] {
        MakeMarked("a.tmp");
        ::raise(SIGQUIT);
      },
      dir_ / "err");
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  EXPECT_FALSE(fs::exists(dir_ / "a.tmp"));
}

TEST_F(SignalsTest, UnmarkedFilesStay) {
  const int status = InChild(
      [&] {
        MakeMarked("a.tmp");
        UnmarkTemporaryFile("a.tmp");
        ::raise(SIGTERM);
      },
      dir_ / "err");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_TRUE(fs::exists(dir_ / "a.tmp"));
}

// A signal while held is carried out at the last release, after what the
// holds kept together.
TEST_F(SignalsTest, AHeldEndWaitsForTheLastRelease) {
  const int status = InChild(
      [&] {
        MakeMarked("a.tmp");
        HoldEnd();
        HoldEnd();
        ::raise(SIGTERM);
        WriteAll(dir_ / "inner", "done");
        ReleaseEnd();
        WriteAll(dir_ / "outer", "done");
        ReleaseEnd();
        WriteAll(dir_ / "after", "reached");
      },
      dir_ / "err");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(ReadAll(dir_ / "inner"), "done");
  EXPECT_EQ(ReadAll(dir_ / "outer"), "done");
  EXPECT_FALSE(fs::exists(dir_ / "after"));
  EXPECT_FALSE(fs::exists(dir_ / "a.tmp"));
}

// While a run goes on, the first termination signal is only recorded and
// wakes the waits (the host ends the run); the second ends the process at
// once with the first one's number, the marked files removed.
TEST_F(SignalsTest, DuringARunTheFirstSignalAsksTheSecondEnds) {
  const int status = InChild(
      [&] {
        MakeMarked("a.tmp");
        // Before the run, a pipe with a byte in it is ready to be read.
        int ends[2];
        if (::pipe(ends) != 0 || ::write(ends[1], "x", 1) != 1 ||
            !WaitReadable(ends[0]) || EndSignal() != 0) {
          ::_exit(96);
        }
        EndRunsThroughHost();
        ::raise(SIGINT);
        pollfd wake{EndWakeFd(), POLLIN, 0};
        const bool recorded =
            EndSignal() == SIGINT && ::poll(&wake, 1, 0) == 1 &&
            !WaitReadable(ends[0]) && fs::exists(dir_ / "a.tmp");
        WriteAll(dir_ / "went-on", recorded ? "yes" : "no");
        ::raise(SIGTERM);
        WriteAll(dir_ / "after", "reached");
      },
      dir_ / "err");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_EQ(ReadAll(dir_ / "went-on"), "yes");
  EXPECT_FALSE(fs::exists(dir_ / "after"));
  EXPECT_FALSE(fs::exists(dir_ / "a.tmp"));
}

TEST_F(SignalsTest, AClosedOutputIsNoEnd) {
  const int status = InChild(
      [&] {
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(97);
        ::close(ends[0]);
        const bool refused = ::write(ends[1], "x", 1) < 0 && errno == EPIPE;
        ::_exit(refused ? 0 : 96);
      },
      dir_ / "err");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SignalsTest, AFailedAllocationIsOneLineAndStatusTwo) {
  if (kAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reports an allocation too large itself";
  }
  const int status = InChild(
      [&] {
        MakeMarked("a.tmp");
        // More than any address space holds.
        void* p = ::operator new(static_cast<std::size_t>(1) << 62);
        ::operator delete(p);
      },
      dir_ / "err");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(ReadAll(dir_ / "err"), "kazmap: out of memory\n");
  EXPECT_FALSE(fs::exists(dir_ / "a.tmp"));
}

TEST_F(SignalsTest, TheRegistryRefusesWhatItCannotKeep) {
  const int status = InChild(
      [&] {
        const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
        if (MarkTemporaryFile(folder, std::string(200, 'n').c_str()) !=
            ENOMEM) {
          ::_exit(90);
        }
        int marked = 0;
        for (; marked < 1000; ++marked) {
          std::string name = std::to_string(marked);
          name.append(".tmp");
          if (MarkTemporaryFile(folder, name.c_str()) != 0) break;
        }
        // Full: a free slot again after one is unmarked.
        UnmarkTemporaryFile("0.tmp");
        const bool again = MarkTemporaryFile(folder, "again.tmp") == 0;
        ::_exit(marked > 0 && marked < 1000 && again ? 0 : 91);
      },
      dir_ / "err");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kazmap::host
