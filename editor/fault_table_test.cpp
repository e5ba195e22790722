// The failure table of the flight-space file, row by row, in whole runs of
// the program: each cause forced through the machine's file system (or by
// the name, or by a read-only file, or by a disk with little room), at the
// moment the file is saved after editing. Every row must end the run with
// its run-time error, report it on the console, keep the previous file byte
// for byte (or make none where there was none) and leave no temporary
// file, on a disk with unnamed files and on one with named temporaries
// alike. The table is printed as it ran; doc/saving.md shows it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drives/fault_file_system.h"
#include "drives/memory_file_system.h"
#include "platform/errors.h"
#include "session/script.h"
#include "session/script_front_end.h"
#include "session/session.h"
#include "tests/support/script_run.h"

namespace kazmap::editor {
namespace {

using pc98::FaultFileSystem;
using Call = FaultFileSystem::Call;
using Names = std::set<std::string>;

// Plays the script and, from the step that delivers the space key on, lets
// the host file system fail: so the fault strikes the save after editing,
// not the check of the name before it.
class ArmAtSave : public pc98::FrontEnd {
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
  host::ScriptFrontEnd script_;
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
  Call call;  // kNone: no host call fails; kCreateUnnamed: the create of
              // the new content's file, unnamed or named
  int err;
  int nth;
  bool read_only;      // the previous file is made read-only
  bool previous;       // whether STAGE1.KAZ exists before the run
  std::uint64_t room;  // 0, or the bytes the disk has room for at the save
  int error;           // the run-time error expected
};

const Row kRows[] = {
    {"a name check fails", "name MAP.DAT (a second dot)", "map.dat",
     Call::kNone, 0, 1, false, true, 0, 64},
    {"drive of a name without separator missing", "name Q:STAGE1", "q:stage1",
     Call::kNone, 0, 1, false, true, 0, 68},
    {"a directory in the path does not exist", "name NONE\\STAGE1",
     "none\\stage1", Call::kNone, 0, 1, false, true, 0, 76},
    {"existing file cannot be opened for writing", "file mode 0444", "stage1",
     Call::kNone, 0, 1, true, true, 0, 75},
    {"another program holds the file", "access: ETXTBSY", "stage1",
     Call::kAccess, ETXTBSY, 1, false, true, 0, 70},
    {"the disk is write-protected", "access: EROFS", "stage1", Call::kAccess,
     EROFS, 1, false, true, 0, 70},
    {"the drive is not ready", "folder listing: ENOMEDIUM", "stage1",
     Call::kList, ENOMEDIUM, 1, false, true, 0, 71},
    {"the drive reports a write fault", "write: EIO", "stage1", Call::kWrite,
     EIO, 1, false, true, 0, 25},
    {"the drive reports an unknown unit", "stat: ENXIO", "stage1",
     Call::kLookup, ENXIO, 1, false, true, 0, 68},
    {"the disk's media type is unknown", "folder listing: EMEDIUMTYPE",
     "stage1", Call::kList, EMEDIUMTYPE, 1, false, true, 0, 72},
    {"any other critical disk error", "fsync: EUCLEAN", "stage1", Call::kSync,
     EUCLEAN, 1, false, true, 0, 57},
    {"the directory has no room for a new entry", "new file, create: ENOSPC",
     "stage1", Call::kCreateUnnamed, ENOSPC, 1, false, false, 0, 67},
    {"creating the file is refused for another cause",
     "new file, create: EACCES", "stage1", Call::kCreateUnnamed, EACCES, 1,
     false, false, 0, 75},
    {"no file handle is free", "create: EMFILE", "stage1", Call::kCreateUnnamed,
     EMFILE, 1, false, true, 0, 67},
    {"any other failure to open or create", "create: EOVERFLOW", "stage1",
     Call::kCreateUnnamed, EOVERFLOW, 1, false, true, 0, 67},
    {"no memory for the file's buffer", "create: ENOMEM", "stage1",
     Call::kCreateUnnamed, ENOMEM, 1, false, true, 0, 7},
    {"the disk is full (while printing)", "new file, 1st write: ENOSPC",
     "stage1", Call::kWrite, ENOSPC, 1, false, false, 0, 61},
    {"the disk is full (at the close)", "new file, 2nd write: ENOSPC", "stage1",
     Call::kWrite, ENOSPC, 2, false, false, 0, 61},
    {"the disk is full (written in place)", "room for 300 more bytes", "stage1",
     Call::kNone, 0, 1, false, true, 300, 61},
    {"any other failure of a write", "2nd write: EINVAL", "stage1",
     Call::kWrite, EINVAL, 2, false, true, 0, 75},
    {"a lock violation on a write", "write: EAGAIN", "stage1", Call::kWrite,
     EAGAIN, 1, false, true, 0, 70},
    {"any other failure of a write (the rename)", "rename: EXDEV", "stage1",
     Call::kRename, EXDEV, 1, false, true, 0, 75},
};

// What one row left behind.
struct Result {
  std::string ending;
  bool reported = false;
  bool kept = false;          // the previous file intact, or still none
  bool no_temporary = false;  // nothing but the previous file
  bool editing_at_space = false;
};

Result RunRow(const Row& row, bool unnamed) {
  const std::string previous = "previous content\r\n";
  pc98::MemoryFileSystem disk;
  disk.MakeFolders("/a");
  disk.SetUnnamedFiles(unnamed);
  if (row.previous) {
    disk.WriteFile("/a/STAGE1.KAZ", previous, row.read_only ? 0444 : 0644);
  }
  if (row.room != 0) disk.SetSpace(previous.size() + row.room);
  FaultFileSystem faulty(disk);
  Call call = row.call;
  if (call == Call::kCreateUnnamed && !unnamed) call = Call::kCreateExclusive;

  host::Settings settings;
  settings.drives[0] = "/a";
  std::string error;
  auto session = host::Session::Create(settings, {row.word}, &error, &faulty);
  EXPECT_TRUE(session) << error;
  if (!session) return {};
  auto commands = host::ParseScript(Script(), &error);
  EXPECT_TRUE(commands) << error;
  ArmAtSave host(std::move(*commands), kSpaceStep, faulty, call, row.err,
                 row.nth);
  const host::Outcome outcome = session->Run(host);

  Result r;
  r.ending = host::EndingName(outcome);
  const auto& record = session->machine().console.output_record();
  const std::string console(record.begin(), record.end());
  r.reported =
      console.find(platform::MessageText(row.error)) != std::string::npos;
  const Names expected = row.previous ? Names{"STAGE1.KAZ"} : Names{};
  r.kept = row.previous ? disk.ReadFile("/a/STAGE1.KAZ") == previous
                        : !disk.ReadFile("/a/STAGE1.KAZ").has_value();
  r.no_temporary = disk.Names("/a") == expected;
  r.editing_at_space = host.editing_at_space();
  EXPECT_EQ(disk.open_handles(), 0u);
  return r;
}

TEST(FaultTableTest, EveryRowEndsInItsErrorAndKeepsThePreviousFile) {
  std::ostringstream table;
  table << "| cause | forced by | error | ended | previous file | temporary "
           "file |\n|---|---|---|---|---|---|\n";
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.cause);
    bool kept = true;
    bool no_temporary = true;
    // Faults strike the save after editing; the names are refused before.
    const bool at_save = row.call != Call::kNone || row.room != 0;
    for (const bool unnamed : {true, false}) {
      SCOPED_TRACE(unnamed ? "unnamed files" : "named temporaries");
      const Result r = RunRow(row, unnamed);
      EXPECT_EQ(r.ending, "error " + std::to_string(row.error));
      EXPECT_TRUE(r.reported);
      EXPECT_TRUE(r.kept);
      EXPECT_TRUE(r.no_temporary);
      EXPECT_EQ(r.editing_at_space, at_save);
      kept = kept && r.kept;
      no_temporary = no_temporary && r.no_temporary;
    }
    const char* kept_text = row.previous ? "intact" : "none made";
    table << "| " << row.cause << " | " << row.forced << " | " << row.error
          << " | " << (at_save ? "at the save" : "before editing") << " | "
          << (kept ? kept_text : "CHANGED") << " | "
          << (no_temporary ? "none" : "LEFT") << " |\n";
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
