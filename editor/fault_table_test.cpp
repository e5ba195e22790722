// The failure table of the flight-space file, row by row, in whole runs of
// the program: each cause forced through the machine's file system (or by
// the name, or by a read-only file), at the moment the file is saved after
// editing. Every row must end the run with its run-time error,
// report it on the console, keep the previous file byte for byte and leave
// no temporary file. The table is printed as it ran.
#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/script.h"
#include "host/script_host.h"
#include "host/session.h"
#include "pc98/fault_file_system.h"
#include "pc98/memory_file_system.h"
#include "platform/errors.h"
#include "tests/support/script_run.h"

namespace kazmap::editor {
namespace {

using pc98::FaultFileSystem;
using Call = FaultFileSystem::Call;
using Names = std::set<std::string>;

// Plays the script and, from the step that delivers the space key on, lets
// the host file system fail: so the fault strikes the save after editing,
// not the check of the name before it.
class ArmAtSave : public pc98::HostPort {
 public:
  ArmAtSave(std::vector<host::ScriptCommand> commands, int arm_step,
            FaultFileSystem& fs, Call call, int err, int nth)
      : script_(std::move(commands)),
        arm_step_(arm_step),
        fs_(fs),
        call_(call),
        err_(err),
        nth_(nth) {}
  void Step(pc98::Machine& m) override {
    if (++steps_ == arm_step_) {
      // An error raised before editing has its key prompt waiting by now.
      editing_ = !m.console.awaiting_key();
      fs_.FailAt(call_, err_, nth_);
    }
    script_.Step(m);
  }
  // Whether the program was still editing when the space key came.
  bool editing_at_space() const { return editing_; }

 private:
  host::ScriptHost script_;
  int arm_step_;
  FaultFileSystem& fs_;
  Call call_;
  int err_;
  int nth_;
  int steps_ = 0;
  bool editing_ = false;
};

constexpr int kPoints = 40;  // 71 + 40 * 16 bytes: more than one block

// kPoints clicks (two steps each), then the space key; then one more key
// for the key prompt of an error.
std::string Script() {
  std::string s;
  for (int i = 0; i < kPoints; ++i) {
    s += "move " + std::to_string(10 * i) + " " + std::to_string(5 * i) +
         "\nclick left\n";
  }
  return s + "key space\nkey space\n";
}
constexpr int kSpaceStep = 3 * kPoints + 1;

struct Row {
  const char* cause;   // as the failure table names it
  const char* forced;  // how the test brings it about
  const char* word;    // the base name on the command line
  Call call;           // kNone: no host call fails
  int err;
  int nth;
  bool read_only;  // the previous file is made read-only
  int error;       // the run-time error expected
};

const Row kRows[] = {
    {"a name check fails", "name MAP.DAT (a second dot)", "map.dat",
     Call::kNone, 0, 1, false, 64},
    {"drive of a name without separator missing", "name Q:STAGE1", "q:stage1",
     Call::kNone, 0, 1, false, 68},
    {"a directory in the path does not exist", "name NONE\\STAGE1",
     "none\\stage1", Call::kNone, 0, 1, false, 76},
    {"existing file cannot be opened for writing", "file mode 0444", "stage1",
     Call::kNone, 0, 1, true, 75},
    {"another program holds the file", "access: ETXTBSY", "stage1",
     Call::kAccess, ETXTBSY, 1, false, 70},
    {"the disk is write-protected", "create: EROFS", "stage1",
     Call::kCreateExclusive, EROFS, 1, false, 70},
    {"the drive is not ready", "folder listing: ENOMEDIUM", "stage1",
     Call::kList, ENOMEDIUM, 1, false, 71},
    {"the drive reports a write fault", "write: EIO", "stage1", Call::kWrite,
     EIO, 1, false, 25},
    {"the drive reports an unknown unit", "stat: ENXIO", "stage1",
     Call::kLookup, ENXIO, 1, false, 68},
    {"the disk's media type is unknown", "folder listing: EMEDIUMTYPE",
     "stage1", Call::kList, EMEDIUMTYPE, 1, false, 72},
    {"any other critical disk error", "fsync: EUCLEAN", "stage1", Call::kSync,
     EUCLEAN, 1, false, 57},
    {"the directory has no room for a new entry", "create: ENOSPC", "stage1",
     Call::kCreateExclusive, ENOSPC, 1, false, 67},
    {"creating the file is refused for another cause", "create: EACCES",
     "stage1", Call::kCreateExclusive, EACCES, 1, false, 75},
    {"no file handle is free", "create: EMFILE", "stage1",
     Call::kCreateExclusive, EMFILE, 1, false, 67},
    {"any other failure to open or create", "create: EINVAL", "stage1",
     Call::kCreateExclusive, EINVAL, 1, false, 67},
    {"no memory for the file's buffer", "create: ENOMEM", "stage1",
     Call::kCreateExclusive, ENOMEM, 1, false, 7},
    {"the disk is full (while printing)", "1st write: ENOSPC", "stage1",
     Call::kWrite, ENOSPC, 1, false, 61},
    {"the disk is full (at the close)", "2nd write: ENOSPC", "stage1",
     Call::kWrite, ENOSPC, 2, false, 61},
    {"any other failure of a write", "2nd write: EINVAL", "stage1",
     Call::kWrite, EINVAL, 2, false, 75},
    {"a lock violation on a write", "write: EAGAIN", "stage1", Call::kWrite,
     EAGAIN, 1, false, 70},
    {"any other failure of a write (the rename)", "rename: EXDEV", "stage1",
     Call::kRename, EXDEV, 1, false, 75},
};

TEST(FaultTableTest, EveryRowEndsInItsErrorAndKeepsThePreviousFile) {
  const std::string previous = "previous content\r\n";
  std::ostringstream table;
  table << "| cause | forced by | error | ended | previous file | temporary "
           "file |\n|---|---|---|---|---|---|\n";
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.cause);
    pc98::MemoryFileSystem disk;
    disk.MakeFolders("/a");
    disk.WriteFile("/a/STAGE1.KAZ", previous, row.read_only ? 0444 : 0644);
    FaultFileSystem faulty(disk);

    host::Settings settings;
    settings.drives[0] = "/a";
    std::string error;
    auto session = host::Session::Create(settings, {row.word}, &error, &faulty);
    ASSERT_TRUE(session) << error;
    auto commands = host::ParseScript(Script(), &error);
    ASSERT_TRUE(commands) << error;
    ArmAtSave host(std::move(*commands), kSpaceStep, faulty, row.call, row.err,
                   row.nth);
    const host::Outcome outcome = session->Run(host);

    const std::string ending = host::EndingName(outcome);
    const auto& record = session->machine().console.output_record();
    const std::string console(record.begin(), record.end());
    const bool reported =
        console.find(platform::MessageText(row.error)) != std::string::npos;
    const bool intact = disk.ReadFile("/a/STAGE1.KAZ") == previous;
    const bool no_temporary = disk.Names("/a") == Names{"STAGE1.KAZ"};
    // Faults strike the save after editing; the names are refused before.
    const bool at_save = row.call != Call::kNone;
    EXPECT_EQ(ending, "error " + std::to_string(row.error));
    EXPECT_TRUE(reported);
    EXPECT_TRUE(intact);
    EXPECT_TRUE(no_temporary);
    EXPECT_EQ(host.editing_at_space(), at_save);

    table << "| " << row.cause << " | " << row.forced << " | " << row.error
          << " | " << (at_save ? "at the save" : "before editing") << " | "
          << (intact ? "intact" : "CHANGED") << " | "
          << (no_temporary ? "none" : "LEFT") << " |\n";
    EXPECT_EQ(disk.open_handles(), 0u);
  }
  std::cout << table.str();
}

// The same run with nothing failing saves the new file in place of the
// previous one, so the rows above fail for their cause alone.
TEST(FaultTableTest, WithoutAFaultTheRunReplacesTheFile) {
  pc98::MemoryFileSystem disk;
  disk.MakeFolders("/a");
  disk.WriteFile("/a/STAGE1.KAZ", "previous content\r\n");
  testing::ScriptRun run = testing::RunScript(
      {"stage1"}, Script(), [](host::Settings& s) { s.drives[0] = "/a"; },
      &disk);
  EXPECT_EQ(run.Ending(), "normal");
  // The header line, then "●, X , Y " and CR LF for each point.
  std::size_t expected = 71;
  for (int i = 0; i < kPoints; ++i) {
    expected +=
        10 + std::to_string(10 * i).size() + std::to_string(5 * i).size();
  }
  const std::string saved = disk.ReadFile("/a/STAGE1.KAZ").value_or("");
  EXPECT_EQ(saved.size(), expected);
  // More than one block, so that the first write happens while printing.
  EXPECT_GT(saved.size(), 512u);
  EXPECT_EQ(disk.Names("/a"), Names{"STAGE1.KAZ"});
}

}  // namespace
}  // namespace kazmap::editor
