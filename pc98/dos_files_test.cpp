#include "pc98/dos_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "drives/fault_file_system.h"
#include "drives/memory_file_system.h"
#include "pc98/sjis.h"

namespace kazmap::pc98 {
namespace {

using Call = FaultFileSystem::Call;
using Names = std::set<std::string>;

// Drive A and drive B (current directory \MAPS) on a disk in memory, seen
// through a file system that can make one call fail.
class DosFilesTest : public ::testing::Test {
 protected:
  DosFilesTest() : faulty_(disk_), files_(faulty_) {}

  void SetUp() override {
    disk_.MakeFolders("/a");
    disk_.MakeFolders("/b/MAPS");
    files_.SetDrive('A', "/a");
    files_.SetDrive('B', "/b");
    ASSERT_EQ(files_.SetCurrentDirectory('B', "\\MAPS"), DosCause::kNone);
  }
  void TearDown() override {
    // Whatever happened, no folder or file was left open.
    EXPECT_EQ(disk_.open_handles(), 0u);
  }

  // Opens, writes and commits; the first cause that is not kNone.
  DosCause Save(std::string_view name, const std::string& bytes) {
    std::unique_ptr<DosFile> file;
    DosCause cause = files_.OpenForWriting(name, &file);
    if (cause != DosCause::kNone) return cause;
    cause = file->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                        bytes.size());
    if (cause != DosCause::kNone) return cause;
    return file->Commit();
  }
  std::string Read(const std::string& path) const {
    return disk_.ReadFile(path).value_or("(none)");
  }

  MemoryFileSystem disk_;
  FaultFileSystem faulty_;
  DosFiles files_;
};

struct NameCase {
  const char* name;
  const char* full;  // the built full path, or nullptr when refused
  DosCause cause;
};

TEST_F(DosFilesTest, BuildsAndChecksFullPaths) {
  const NameCase cases[] = {
      {"STAGE1.KAZ", "A:\\STAGE1.KAZ", DosCause::kNone},
      {"stage1.kaz", "A:\\STAGE1.KAZ", DosCause::kNone},
      {"B:\\MAPS\\STAGE1.KAZ", "B:\\MAPS\\STAGE1.KAZ", DosCause::kNone},
      {"b:/maps/stage1.kaz", "B:\\MAPS\\STAGE1.KAZ", DosCause::kNone},
      // Without a separator after the drive: its current directory.
      {"B:STAGE1.KAZ", "B:\\MAPS\\STAGE1.KAZ", DosCause::kNone},
      {"B:..\\STAGE1.KAZ", "B:\\STAGE1.KAZ", DosCause::kNone},
      {"Q:STAGE1.KAZ", nullptr, DosCause::kNoDrive},
      // With one the drive is not asked for yet.
      {"Q:\\STAGE1.KAZ", "Q:\\STAGE1.KAZ", DosCause::kNone},
      // 8.3: a "." before the ninth byte, extension bytes past three go.
      {"ABCDEFGH.KAZ", "A:\\ABCDEFGH.KAZ", DosCause::kNone},
      {"ABCDEFGHIJKL", "A:\\ABCDEFGH.IJK", DosCause::kNone},
      {"ABCDEFGHI.KAZ", nullptr, DosCause::kBadName},
      {"MAP.DAT.KAZ", nullptr, DosCause::kBadName},
      {"MAP.LONGER", "A:\\MAP.LON", DosCause::kNone},
      {"NAME.", "A:\\NAME", DosCause::kNone},
      // "." and "..".
      {".\\X.KAZ", "A:\\X.KAZ", DosCause::kNone},
      {"MAPS\\.\\X.KAZ", "A:\\MAPS\\X.KAZ", DosCause::kNone},
      {"MAPS\\..\\X.KAZ", "A:\\X.KAZ", DosCause::kNone},
      {"..\\X.KAZ", nullptr, DosCause::kBadName},
      {"MAPS\\..\\..\\X.KAZ", nullptr, DosCause::kBadName},
      {".KAZ", nullptr, DosCause::kBadName},
      {"MAPS\\.KAZ", nullptr, DosCause::kBadName},
      {"...\\X.KAZ", nullptr, DosCause::kBadName},
      {"MAPS\\..", nullptr, DosCause::kBadName},
      // Nothing to name a file.
      {"", nullptr, DosCause::kBadName},
      {"A:", nullptr, DosCause::kBadName},
      {"MAPS\\", nullptr, DosCause::kBadName},
      {"MAPS\\\\X.KAZ", nullptr, DosCause::kBadName},
      // Wildcards: refused in the file name, passed on in a folder's.
      {"A*.KAZ", nullptr, DosCause::kBadName},
      {"A?.KAZ", nullptr, DosCause::kBadName},
      {"M*PS\\X.KAZ", "A:\\M*PS\\X.KAZ", DosCause::kNone},
      {"M?PS\\X.KAZ", "A:\\M?PS\\X.KAZ", DosCause::kNone},
      // Blanks pass; a colon only after the drive letter.
      {"A B.KAZ", "A:\\A B.KAZ", DosCause::kNone},
      {"AB:C.KAZ", nullptr, DosCause::kBadName},
      {"1:X.KAZ", nullptr, DosCause::kBadName},
      {"B:C:X.KAZ", nullptr, DosCause::kBadName},
      // Double-byte characters: a trail byte 0x5C ("\x83\x5C" is a
      // katakana) is no separator, a trail byte "[" is no refused byte, a
      // trail byte in a to z is not upper-cased.
      {"\x83\x5C.KAZ", "A:\\\x83\x5C.KAZ", DosCause::kNone},
      {"\x83\x5C\\\x83\x5C.KAZ", "A:\\\x83\x5C\\\x83\x5C.KAZ", DosCause::kNone},
      {"\x83\x5B.KAZ", "A:\\\x83\x5B.KAZ", DosCause::kNone},
      {"\x83\x61x.kaz", "A:\\\x83\x61X.KAZ", DosCause::kNone},
      // A double-byte character that would end past byte 8 of the name
      // begins the extension; one past byte 3 of the extension goes.
      {"ABCDEFG\x82\xA0", "A:\\ABCDEFG.\x82\xA0", DosCause::kNone},
      {"ABCDEFG\x82\xA0.KAZ", nullptr, DosCause::kBadName},
      {"ABCDEFGH.AB\x82\xA0", "A:\\ABCDEFGH.AB", DosCause::kNone},
      {"AB.\x82\xA0\x82\xA0", "A:\\AB.\x82\xA0", DosCause::kNone},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    DosPath path;
    EXPECT_EQ(files_.BuildFullPath(c.name, &path), c.cause);
    if (c.full != nullptr) {
      EXPECT_EQ(path.Text(), c.full);
    }
  }
}

TEST_F(DosFilesTest, RefusesControlAndReservedBytes) {
  std::string refused = "\"+,:;<=>[]|";
  refused += "\x01\x1F";
  refused.push_back('\0');
  for (char c : refused) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
    std::string in_file = "AB" + std::string(1, c) + "C.KAZ";
    std::string in_folder = "MM" + std::string(1, c) + "\\B.KAZ";
    DosPath path;
    EXPECT_EQ(files_.BuildFullPath(in_file, &path), DosCause::kBadName);
    EXPECT_EQ(files_.BuildFullPath(in_folder, &path), DosCause::kBadName);
  }
}

TEST_F(DosFilesTest, FullPathMayHold129Bytes) {
  // "A:" and nine components "\ABCDEFGH.IJK" make 119 bytes.
  std::string folders;
  for (int i = 0; i < 9; ++i) folders += "ABCDEFGH.IJK\\";
  DosPath path;
  ASSERT_EQ(files_.BuildFullPath(folders + "ABCDEFG.I", &path),
            DosCause::kNone);
  EXPECT_EQ(path.Text().size(), 129u);
  EXPECT_EQ(files_.BuildFullPath(folders + "ABCDEFGH.I", &path),
            DosCause::kBadName);
  // The limit holds while the path is built, before ".." shortens it.
  EXPECT_EQ(files_.BuildFullPath(folders + "ABCDEFGH.IJK\\..\\X", &path),
            DosCause::kBadName);
  // The current directory counts too.
  ASSERT_EQ(files_.SetCurrentDirectory('B', "\\"), DosCause::kNone);
  disk_.MakeFolders("/b/ABCDEFGH.IJK");
  ASSERT_EQ(files_.SetCurrentDirectory('B', "ABCDEFGH.IJK"), DosCause::kNone);
  EXPECT_EQ(files_.CurrentDirectory('B'), "\\ABCDEFGH.IJK");
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += "ABCDEFGH.IJK\\";
  EXPECT_EQ(files_.BuildFullPath("B:" + eight + "ABCDEFG.I", &path),
            DosCause::kNone);
  EXPECT_EQ(files_.BuildFullPath("B:" + eight + "ABCDEFGH.I", &path),
            DosCause::kBadName);
}

TEST_F(DosFilesTest, CurrentDirectoryMustExist) {
  EXPECT_EQ(files_.SetCurrentDirectory('B', "\\NONE"), DosCause::kPathNotFound);
  EXPECT_EQ(files_.SetCurrentDirectory('Q', "\\"), DosCause::kNoDrive);
  EXPECT_EQ(files_.CurrentDirectory('B'), "\\MAPS");
  EXPECT_EQ(files_.SetCurrentDrive('Q'), DosCause::kNoDrive);
  ASSERT_EQ(files_.SetCurrentDrive('b'), DosCause::kNone);
  DosPath path;
  ASSERT_EQ(files_.BuildFullPath("X.KAZ", &path), DosCause::kNone);
  EXPECT_EQ(path.Text(), "B:\\MAPS\\X.KAZ");
}

TEST_F(DosFilesTest, NamesLandInTheirDrivesFolders) {
  ASSERT_EQ(Save("B:\\MAPS\\STAGE1.KAZ", "one"), DosCause::kNone);
  EXPECT_EQ(Read("/b/MAPS/STAGE1.KAZ"), "one");
  // Folders and files are found without regard to case; the host name of
  // an existing file is kept.
  disk_.MakeFolders("/a/maps");
  disk_.WriteFile("/a/maps/Stage1.kaz", "old");
  ASSERT_EQ(Save("MAPS\\STAGE1.KAZ", "new"), DosCause::kNone);
  EXPECT_EQ(Read("/a/maps/Stage1.kaz"), "new");
  EXPECT_EQ(disk_.Names("/a"), (Names{"maps"}));
  EXPECT_EQ(disk_.Names("/a/maps"), (Names{"Stage1.kaz"}));
  // A new name is created as DOS spells it, in UTF-8.
  ASSERT_EQ(Save("\x83\x5C.kaz", "so"), DosCause::kNone);
  EXPECT_EQ(Read("/a/\xE3\x82\xBD.KAZ"), "so");
  EXPECT_EQ(disk_.Names("/a"), (Names{"maps", "\xE3\x82\xBD.KAZ"}));
}

TEST_F(DosFilesTest, PrefersTheNameSpelledAsDosSpellsIt) {
  disk_.MakeFolders("/a/maps");
  disk_.MakeFolders("/a/MAPS");
  ASSERT_EQ(Save("maps\\X", "x"), DosCause::kNone);
  EXPECT_EQ(disk_.Names("/a/MAPS"), (Names{"X"}));
  EXPECT_EQ(disk_.Names("/a/maps"), (Names{}));
}

TEST_F(DosFilesTest, FolderAndDriveFailures) {
  disk_.WriteFile("/a/FILE.KAZ", "x");
  disk_.MakeFolders("/a/MAPS");
  struct Case {
    const char* name;
    DosCause cause;
  } cases[] = {
      {"NONE\\X.KAZ", DosCause::kPathNotFound},
      {"MAPS\\NONE\\X.KAZ", DosCause::kPathNotFound},
      // A wildcard reaches the host unchanged and finds nothing.
      {"MA?S\\X.KAZ", DosCause::kPathNotFound},
      {"M*\\X.KAZ", DosCause::kPathNotFound},
      // A file is no folder, a folder no file.
      {"FILE.KAZ\\X.KAZ", DosCause::kPathNotFound},
      {"MAPS", DosCause::kAccessDenied},
      {"Q:\\X.KAZ", DosCause::kPathNotFound},
      {"Q:X.KAZ", DosCause::kNoDrive},
      {"MAP.DAT.KAZ", DosCause::kBadName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(files_.CheckWritable(c.name), c.cause);
    std::unique_ptr<DosFile> file;
    EXPECT_EQ(files_.OpenForWriting(c.name, &file), c.cause);
    EXPECT_EQ(file, nullptr);
  }
  EXPECT_EQ(disk_.Names("/a"), (Names{"FILE.KAZ", "MAPS"}));
  EXPECT_EQ(Read("/a/FILE.KAZ"), "x");
  // A drive whose folder has gone has no disk.
  disk_.RemoveEntry("/b");
  EXPECT_EQ(files_.CheckWritable("B:\\X.KAZ"), DosCause::kNotReady);
}

TEST_F(DosFilesTest, ReplacesAtTheNewLengthKeepingPermissionBits) {
  disk_.WriteFile("/a/STAGE1.KAZ", std::string(5000, 'o'), 0640);
  ASSERT_EQ(Save("STAGE1.KAZ", "short"), DosCause::kNone);
  EXPECT_EQ(Read("/a/STAGE1.KAZ"), "short");
  EXPECT_EQ(disk_.Info("/a/STAGE1.KAZ")->mode, 0640u);
  EXPECT_EQ(disk_.Names("/a"), (Names{"STAGE1.KAZ"}));
}

TEST_F(DosFilesTest, NothingReachesTheTargetBeforeCommit) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed file" : "named temporary file");
    disk_.SetUnnamedFiles(unnamed);
    disk_.WriteFile("/a/STAGE1.KAZ", "old");
    {
      std::unique_ptr<DosFile> file;
      ASSERT_EQ(files_.OpenForWriting("STAGE1.KAZ", &file), DosCause::kNone);
      ASSERT_EQ(file->Write(reinterpret_cast<const std::uint8_t*>("new"), 3),
                DosCause::kNone);
      EXPECT_EQ(Read("/a/STAGE1.KAZ"), "old");
      EXPECT_EQ(file->target_name(), "STAGE1.KAZ");
      if (unnamed) {
        // The bytes sit in a file without a name.
        EXPECT_EQ(file->way(), FileSave::Way::kUnnamed);
        EXPECT_EQ(disk_.Names("/a"), (Names{"STAGE1.KAZ"}));
      } else {
        // In a hidden temporary file beside the target, marked for removal
        // should the process be ended.
        EXPECT_EQ(file->way(), FileSave::Way::kTemporary);
        EXPECT_EQ(Read("/a/" + file->temporary()), "new");
        EXPECT_EQ(disk_.Marked("/a"), (Names{file->temporary()}));
      }
      // Destroyed without a commit, as when the host stops the run.
    }
    EXPECT_EQ(Read("/a/STAGE1.KAZ"), "old");
    EXPECT_EQ(disk_.Names("/a"), (Names{"STAGE1.KAZ"}));
    EXPECT_EQ(disk_.Marked("/a"), (Names{}));

    std::unique_ptr<DosFile> file;
    ASSERT_EQ(files_.OpenForWriting("NEW.KAZ", &file), DosCause::kNone);
    file->Discard();
    EXPECT_FALSE(file->open());
    EXPECT_EQ(disk_.Names("/a"), (Names{"STAGE1.KAZ"}));
    EXPECT_EQ(disk_.end_holds(), 0);
  }
}

TEST_F(DosFilesTest, ReadOnlyFileAndFolderAreRefusedEvenForRoot) {
  // Root may write anything, so the read-only mark is the mode's write
  // bits, not what the host's access check says.
  disk_.SetIdentity({1, 0, 0});
  disk_.WriteFile("/a/STAGE1.KAZ", "old", 0444);
  EXPECT_EQ(files_.CheckWritable("STAGE1.KAZ"), DosCause::kReadOnly);
  EXPECT_EQ(Save("STAGE1.KAZ", "new"), DosCause::kReadOnly);
  EXPECT_EQ(Read("/a/STAGE1.KAZ"), "old");

  disk_.MakeFolders("/a/LOCKED");
  disk_.SetMode("/a/LOCKED", 0555);
  EXPECT_EQ(files_.CheckWritable("LOCKED\\X.KAZ"), DosCause::kCreateRefused);
  EXPECT_EQ(Save("LOCKED\\X.KAZ", "new"), DosCause::kCreateRefused);
  EXPECT_EQ(disk_.Names("/a/LOCKED"), (Names{}));
  EXPECT_EQ(disk_.Names("/a"), (Names{"LOCKED", "STAGE1.KAZ"}));
}

TEST_F(DosFilesTest, AnotherUsersFilesAsTheHostAnswers) {
  // A file of another user that we may not write: the host's answer.
  disk_.WriteFile("/a/THEIRS.KAZ", "theirs", 0644);
  disk_.SetOwner("/a/THEIRS.KAZ", 2000, 2000);
  EXPECT_EQ(files_.CheckWritable("THEIRS.KAZ"), DosCause::kAccessDenied);
  // One we may write, in a folder we may write: saved, and still theirs.
  disk_.SetMode("/a/THEIRS.KAZ", 0666);
  disk_.SetIdentity({1, 0, 0});
  ASSERT_EQ(Save("THEIRS.KAZ", "ours"), DosCause::kNone);
  EXPECT_EQ(Read("/a/THEIRS.KAZ"), "ours");
  EXPECT_EQ(disk_.Info("/a/THEIRS.KAZ")->uid, 2000u);
  EXPECT_EQ(disk_.Info("/a/THEIRS.KAZ")->mode, 0666u);
}

TEST_F(DosFilesTest, CheckWritableChangesNothing) {
  disk_.WriteFile("/a/OLD.KAZ", "old");
  const std::uint64_t inode = disk_.Info("/a/OLD.KAZ")->inode;
  EXPECT_EQ(files_.CheckWritable("NEW.KAZ"), DosCause::kNone);
  EXPECT_EQ(files_.CheckWritable("old.kaz"), DosCause::kNone);
  EXPECT_EQ(disk_.Names("/a"), (Names{"OLD.KAZ"}));
  EXPECT_EQ(Read("/a/OLD.KAZ"), "old");
  EXPECT_EQ(disk_.Info("/a/OLD.KAZ")->inode, inode);
  // The same host answers as the open: here the folder refuses writing.
  faulty_.FailAt(Call::kAccess, EROFS);
  EXPECT_EQ(files_.CheckWritable("NEW.KAZ"), DosCause::kWriteProtected);
}

TEST_F(DosFilesTest, HostNamesWithoutShiftJisAreInvisible) {
  // "é" has no Shift-JIS form; its "?" must not make it a match.
  disk_.MakeFolders("/a/M\xC3\xA9");
  EXPECT_EQ(files_.CheckWritable("M?\\X.KAZ"), DosCause::kPathNotFound);
  disk_.MakeFolders("/a/\xE5\x9C\xB0\xE5\x9B\xB3");  // 地図
  ASSERT_EQ(Save("\x92\x6E\x90\x7D\\X.KAZ", "x"), DosCause::kNone);
  EXPECT_EQ(Read("/a/\xE5\x9C\xB0\xE5\x9B\xB3/X.KAZ"), "x");
  // "ヂ" is 83 61: its trail byte is no letter to upper-case.
  disk_.WriteFile("/a/\xE3\x83\x82.kaz", "old");
  ASSERT_EQ(Save("\x83\x61.KAZ", "new"), DosCause::kNone);
  EXPECT_EQ(Read("/a/\xE3\x83\x82.kaz"), "new");
  EXPECT_FALSE(disk_.Info("/a/\xE3\x83\x82.KAZ").has_value());
  // 85 40 has no character: its host name holds U+FFFD, which no DOS name
  // matches, yet the file is that name's and keeps its read-only mark.
  const std::string unmatched = SjisToUtf8("\x85\x40.KAZ");
  ASSERT_NE(unmatched.find("\xEF\xBF\xBD"), std::string::npos);
  disk_.WriteFile("/a/" + unmatched, "old", 0444);
  EXPECT_EQ(Save("\x85\x40.KAZ", "new"), DosCause::kReadOnly);
  EXPECT_EQ(Read("/a/" + unmatched), "old");
}

// Each stage of a save failing on the host: the cause comes back, the old
// file is as it was (or there is still none) and nothing is left, with
// unnamed files and with named temporaries alike. kCreateUnnamed stands for
// the create of the new content's file, whichever it is. Failures that a
// write in place gets past are in SavesInPlaceWhereAReplacementCannot.
TEST_F(DosFilesTest, HostFailuresLeaveThePreviousFile) {
  struct Case {
    Call call;
    int err;
    int nth;
    bool previous;  // whether STAGE1.KAZ exists before
    DosCause cause;
  } cases[] = {
      {Call::kOpenRoot, ENOENT, 1, true, DosCause::kNotReady},
      {Call::kList, ENOMEDIUM, 1, true, DosCause::kNotReady},
      {Call::kList, EMEDIUMTYPE, 1, true, DosCause::kUnknownMedia},
      {Call::kLookup, ENXIO, 1, true, DosCause::kUnknownUnit},
      {Call::kResolveFile, ENOENT, 1, true, DosCause::kPathNotFound},
      {Call::kResolveFile, EXDEV, 1, true, DosCause::kAccessDenied},
      {Call::kAccess, EACCES, 1, true, DosCause::kAccessDenied},
      {Call::kAccess, ETXTBSY, 1, true, DosCause::kSharing},
      {Call::kAccess, EROFS, 1, true, DosCause::kWriteProtected},
      {Call::kAccess, EACCES, 1, false, DosCause::kCreateRefused},
      {Call::kCreateUnnamed, EROFS, 1, false, DosCause::kWriteProtected},
      {Call::kCreateUnnamed, ENOSPC, 1, false, DosCause::kDirectoryFull},
      {Call::kCreateUnnamed, EDQUOT, 1, false, DosCause::kDirectoryFull},
      {Call::kCreateUnnamed, EACCES, 1, false, DosCause::kCreateRefused},
      {Call::kCreateUnnamed, EMFILE, 1, true, DosCause::kNoHandle},
      {Call::kCreateUnnamed, EOVERFLOW, 1, true, DosCause::kNoHandle},
      {Call::kCreateUnnamed, ENOMEM, 1, true, DosCause::kNoMemory},
      {Call::kWrite, ENOSPC, 1, false, DosCause::kDiskFull},
      {Call::kWrite, EDQUOT, 1, false, DosCause::kDiskFull},
      {Call::kWrite, EIO, 1, true, DosCause::kWriteFault},
      {Call::kWrite, EAGAIN, 1, true, DosCause::kSharing},
      {Call::kWrite, EINVAL, 1, true, DosCause::kWriteOther},
      {Call::kSync, EIO, 1, true, DosCause::kWriteFault},
      {Call::kSync, ENOSPC, 1, false, DosCause::kDiskFull},
      {Call::kSync, EUCLEAN, 1, true, DosCause::kCriticalOther},
      {Call::kRename, EXDEV, 1, true, DosCause::kWriteOther},
      {Call::kRename, EROFS, 1, true, DosCause::kWriteProtected},
      {Call::kMarkTemporary, ENOMEM, 1, true, DosCause::kNoMemory},
  };
  for (const bool unnamed : {true, false}) {
    disk_.SetUnnamedFiles(unnamed);
    for (const Case& c : cases) {
      Call call = c.call;
      if (call == Call::kCreateUnnamed && !unnamed) {
        call = Call::kCreateExclusive;
      }
      // The temporary's mark is named temporaries' alone.
      if (call == Call::kMarkTemporary && unnamed) continue;
      SCOPED_TRACE(std::string(unnamed ? "unnamed, " : "named, ") +
                   std::string(FaultFileSystem::CallName(call)) + ": " +
                   std::string(CauseName(c.cause)) + " from errno " +
                   std::to_string(c.err) +
                   (c.previous ? ", over a file" : ", a new file"));
      disk_.RemoveEntry("/a/STAGE1.KAZ");
      if (c.previous) disk_.WriteFile("/a/STAGE1.KAZ", "previous content");
      faulty_.FailAt(call, c.err, c.nth);
      EXPECT_EQ(Save("STAGE1.KAZ", "new"), c.cause);
      EXPECT_TRUE(faulty_.failed());
      if (c.previous) {
        EXPECT_EQ(Read("/a/STAGE1.KAZ"), "previous content");
        EXPECT_EQ(disk_.Names("/a"), (Names{"STAGE1.KAZ"}));
      } else {
        EXPECT_EQ(disk_.Names("/a"), (Names{}));
      }
      EXPECT_EQ(disk_.Marked("/a"), (Names{}));
      EXPECT_EQ(disk_.open_handles(), 0u);
      EXPECT_EQ(disk_.end_holds(), 0);
    }
  }
  // A named temporary is closed once it has its name (until then its open
  // handle holds it against other saves' removal): a close that fails is
  // reported, as for an unnamed file, with the new file in place.
  disk_.WriteFile("/a/STAGE1.KAZ", "previous content");
  faulty_.FailAt(Call::kClose, EIO);
  EXPECT_EQ(Save("STAGE1.KAZ", "new"), DosCause::kWriteFault);
  EXPECT_EQ(Read("/a/STAGE1.KAZ"), "new");
  EXPECT_EQ(disk_.Names("/a"), (Names{"STAGE1.KAZ"}));
}

// Where a replacement cannot keep what the user has, or cannot be made for
// lack of room, the existing file is written in place, as the plain save
// writes it: every case saves the exact bytes and leaves nothing else.
TEST_F(DosFilesTest, SavesInPlaceWhereAReplacementCannot) {
  const std::string old_bytes(3000, 'o');
  const std::string new_bytes = std::string(2500, 'n') + "\r\n";
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem&, FaultFileSystem&)> set_up;
    FileSave::Way way;          // as the file was opened
    bool unnamed_only = false;  // a named temporary is renamed, not linked
  } cases[] = {
      {"a second hard link",
       [](MemoryFileSystem& d, FaultFileSystem&) {
         d.HardLink("/a/STAGE1.KAZ", "/a/OTHER.KAZ");
       },
       FileSave::Way::kInPlace},
      {"another user's file we may write",
       [](MemoryFileSystem& d, FaultFileSystem&) {
         d.SetOwner("/a/STAGE1.KAZ", 2000, 2000);
         d.SetMode("/a/STAGE1.KAZ", 0666);
       },
       FileSave::Way::kInPlace},
      {"our file in a group we cannot give",
       [](MemoryFileSystem& d, FaultFileSystem&) {
         d.SetOwner("/a/STAGE1.KAZ", 1000, 3000);
       },
       FileSave::Way::kInPlace},
      {"a folder nobody may write",
       [](MemoryFileSystem& d, FaultFileSystem&) { d.SetMode("/a", 0555); },
       FileSave::Way::kInPlace},
      {"a folder of another user's",
       [](MemoryFileSystem& d, FaultFileSystem&) {
         d.SetOwner("/a", 2000, 2000);
         d.SetOwner("/a/STAGE1.KAZ", 1000, 1000);
       },
       FileSave::Way::kInPlace},
      {"a folder the host refuses (access)",
       [](MemoryFileSystem&, FaultFileSystem& f) {
         f.FailAt(Call::kAccess, EACCES, 2);
       },
       FileSave::Way::kInPlace},
      {"no free file for the new one",
       [](MemoryFileSystem& d, FaultFileSystem&) {
         d.SetFileLimit(3);  // the root, /a and STAGE1.KAZ
       },
       FileSave::Way::kInPlace},
      {"no free file (quota)",
       [](MemoryFileSystem&, FaultFileSystem& f) {
         f.FailAt(Call::kCreateUnnamed, EDQUOT);
       },
       FileSave::Way::kInPlace},
      {"a folder mounted read-only over a writable file",
       [](MemoryFileSystem&, FaultFileSystem& f) {
         f.FailAt(Call::kCreateUnnamed, EROFS);
       },
       FileSave::Way::kInPlace},
      {"room for one copy only",
       [&](MemoryFileSystem& d, FaultFileSystem&) {
         d.SetSpace(old_bytes.size() + 1000);
       },
       FileSave::Way::kUnnamed},
      {"no room found at the flush",
       [](MemoryFileSystem&, FaultFileSystem& f) {
         f.FailAt(Call::kSync, ENOSPC);
       },
       FileSave::Way::kUnnamed},
      {"the owner cannot be given",
       [](MemoryFileSystem&, FaultFileSystem& f) {
         f.FailAt(Call::kChangeOwner, EPERM);
         // Root, and a file of another user's: a give-away refused anyway.
       },
       FileSave::Way::kInPlace},
      {"the mode cannot be given",
       [](MemoryFileSystem&, FaultFileSystem& f) {
         f.FailAt(Call::kChangeMode, EPERM);
       },
       FileSave::Way::kInPlace},
      {"no room for the name",
       [](MemoryFileSystem&, FaultFileSystem& f) {
         f.FailAt(Call::kLink, ENOSPC);
       },
       FileSave::Way::kUnnamed, true},
      {"unnamed files cannot be named here",
       [](MemoryFileSystem&, FaultFileSystem& f) {
         f.FailAt(Call::kLink, ENOENT);
       },
       FileSave::Way::kUnnamed, true},
      {"a sticky folder refuses the rename",
       [](MemoryFileSystem&, FaultFileSystem& f) {
         f.FailAt(Call::kRename, EPERM);
       },
       FileSave::Way::kUnnamed},
      {"the target is a mount point",
       [](MemoryFileSystem&, FaultFileSystem& f) {
         f.FailAt(Call::kRename, EBUSY);
       },
       FileSave::Way::kUnnamed},
  };
  for (const bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      if (!unnamed && c.unnamed_only) continue;
      const bool links = std::string(c.what) == "a second hard link";
      SCOPED_TRACE(std::string(unnamed ? "unnamed, " : "named, ") + c.what);
      MemoryFileSystem disk;
      disk.MakeFolders("/a");
      disk.SetUnnamedFiles(unnamed);
      disk.WriteFile("/a/STAGE1.KAZ", old_bytes, 0640);
      FaultFileSystem faulty(disk);
      DosFiles files(faulty);
      files.SetDrive('A', "/a");
      if (std::string(c.what) == "the owner cannot be given") {
        disk.SetIdentity({100, 0, 0});
        disk.SetOwner("/a/STAGE1.KAZ", 2000, 2000);
      }
      c.set_up(disk, faulty);
      const Names before = disk.Names("/a");
      const EntryInfo info = *disk.Info("/a/STAGE1.KAZ");

      std::unique_ptr<DosFile> file;
      ASSERT_EQ(files.OpenForWriting("STAGE1.KAZ", &file), DosCause::kNone);
      const FileSave::Way opened = c.way == FileSave::Way::kUnnamed && !unnamed
                                       ? FileSave::Way::kTemporary
                                       : c.way;
      EXPECT_EQ(file->way(), opened);
      // Written in two blocks, as the channel writes them.
      const auto* data =
          reinterpret_cast<const std::uint8_t*>(new_bytes.data());
      ASSERT_EQ(file->Write(data, 512), DosCause::kNone);
      ASSERT_EQ(file->Write(data + 512, new_bytes.size() - 512),
                DosCause::kNone);
      ASSERT_EQ(file->Commit(), DosCause::kNone);
      EXPECT_EQ(file->way(), FileSave::Way::kInPlace);
      file.reset();

      EXPECT_EQ(disk.ReadFile("/a/STAGE1.KAZ"), new_bytes);
      disk.SetMode("/a", 0755);
      EXPECT_EQ(disk.Names("/a"), before);
      const EntryInfo after = *disk.Info("/a/STAGE1.KAZ");
      EXPECT_EQ(after.inode, info.inode);
      EXPECT_EQ(after.uid, info.uid);
      EXPECT_EQ(after.gid, info.gid);
      EXPECT_EQ(after.mode, info.mode);
      if (links) {
        EXPECT_EQ(disk.ReadFile("/a/OTHER.KAZ"), new_bytes);
      }
      EXPECT_EQ(disk.Marked("/a"), (Names{}));
      EXPECT_EQ(disk.open_handles(), 0u);
      EXPECT_EQ(disk.end_holds(), 0);
    }
  }
}

// A new file whose unnamed file cannot be named (no view of the process's
// descriptors) is made under its name from the kept content.
TEST_F(DosFilesTest, NewFileIsMadeByNameWhereUnnamedFilesCannotBeNamed) {
  for (const int err : {ENOENT, EPERM, EOPNOTSUPP}) {
    SCOPED_TRACE(err);
    disk_.RemoveEntry("/a/NEW.KAZ");
    faulty_.FailAt(Call::kLink, err);
    std::unique_ptr<DosFile> file;
    ASSERT_EQ(files_.OpenForWriting("NEW.KAZ", &file), DosCause::kNone);
    ASSERT_EQ(file->Write(reinterpret_cast<const std::uint8_t*>("new"), 3),
              DosCause::kNone);
    ASSERT_EQ(file->Commit(), DosCause::kNone);
    EXPECT_EQ(file->way(), FileSave::Way::kNew);
    EXPECT_EQ(Read("/a/NEW.KAZ"), "new");
    EXPECT_EQ(disk_.Names("/a"), (Names{"NEW.KAZ"}));
  }
  // And when that is refused too (the folder was locked meanwhile), nothing
  // is left.
  disk_.RemoveEntry("/a/NEW.KAZ");
  std::unique_ptr<DosFile> file;
  ASSERT_EQ(files_.OpenForWriting("NEW.KAZ", &file), DosCause::kNone);
  ASSERT_EQ(file->Write(reinterpret_cast<const std::uint8_t*>("new"), 3),
            DosCause::kNone);
  disk_.SetMode("/a", 0555);
  EXPECT_EQ(file->Commit(), DosCause::kCreateRefused);
  disk_.SetMode("/a", 0755);
  EXPECT_EQ(disk_.Names("/a"), (Names{}));
}

// Another process holding the file (another save writing it in place)
// keeps this save from writing it in place: error 70 and every byte kept.
// A replacement does not wait for it, and continuing reads nothing of a
// file another process is writing.
TEST_F(DosFilesTest, AFileAnotherProcessHoldsIsNeverWrittenInPlace) {
  disk_.MakeFolders("/a");
  disk_.WriteFile("/a/STAGE1.KAZ", "previous");
  disk_.HardLink("/a/STAGE1.KAZ", "/a/OTHER.KAZ");
  disk_.WriteFile("/a/SINGLE.KAZ", "previous");
  for (const char* path : {"/a/STAGE1.KAZ", "/a/SINGLE.KAZ"}) {
    disk_.HoldElsewhere(path, true);
  }
  EXPECT_EQ(Save("STAGE1.KAZ", "new"), DosCause::kSharing);
  EXPECT_EQ(Read("/a/OTHER.KAZ"), "previous");
  EXPECT_EQ(Save("SINGLE.KAZ", "new"), DosCause::kNone);
  EXPECT_EQ(Read("/a/SINGLE.KAZ"), "new");
  bool found = false;
  std::string bytes;
  EXPECT_EQ(files_.ReadFile("STAGE1.KAZ", 100, &found, &bytes),
            DosCause::kSharing);
  EXPECT_EQ(bytes, "");
  disk_.ReleaseElsewhere("/a/STAGE1.KAZ");
  EXPECT_EQ(Save("STAGE1.KAZ", "new"), DosCause::kNone);
  EXPECT_EQ(Read("/a/OTHER.KAZ"), "new");
  EXPECT_EQ(disk_.open_handles(), 0u);
}

// A saved file keeps no set-user-ID or set-group-ID bits, whichever way it
// is written (even by the superuser, whom the system would let keep them).
TEST_F(DosFilesTest, ASavedFileKeepsNoSetIdBits) {
  disk_.SetIdentity({1, 0, 0});
  disk_.MakeFolders("/a");
  for (const bool in_place : {true, false}) {
    SCOPED_TRACE(in_place ? "written in place" : "replaced");
    disk_.RemoveEntry("/a/OTHER.KAZ");
    disk_.WriteFile("/a/STAGE1.KAZ", "previous", 06751);
    if (in_place) disk_.HardLink("/a/STAGE1.KAZ", "/a/OTHER.KAZ");
    EXPECT_EQ(Save("STAGE1.KAZ", "new"), DosCause::kNone);
    EXPECT_EQ(disk_.Info("/a/STAGE1.KAZ")->mode, 0751u);
    EXPECT_EQ(Read("/a/STAGE1.KAZ"), "new");
  }
}

// A write in place that fails puts the old content back, so the previous
// file stays as it was here too; the failure's cause comes back.
TEST_F(DosFilesTest, FailedWriteInPlaceKeepsThePreviousFile) {
  struct Case {
    Call call;
    int err;
    int nth;
    DosCause cause;
  } cases[] = {
      {Call::kOpenExisting, EACCES, 1, DosCause::kAccessDenied},
      {Call::kOpenExisting, ETXTBSY, 1, DosCause::kSharing},
      {Call::kWrite, EIO, 1, DosCause::kWriteFault},
      {Call::kWrite, ENOSPC, 1, DosCause::kDiskFull},
      {Call::kTruncate, EIO, 1, DosCause::kWriteFault},
      {Call::kSync, EUCLEAN, 1, DosCause::kCriticalOther},
      {Call::kClose, EIO, 1, DosCause::kWriteFault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(FaultFileSystem::CallName(c.call)) + " " +
                 std::to_string(c.nth));
    disk_.WriteFile("/a/STAGE1.KAZ", "previous content, longer than the new");
    disk_.HardLink("/a/STAGE1.KAZ", "/a/OTHER.KAZ");
    std::unique_ptr<DosFile> file;
    ASSERT_EQ(files_.OpenForWriting("STAGE1.KAZ", &file), DosCause::kNone);
    ASSERT_EQ(file->way(), FileSave::Way::kInPlace);
    ASSERT_EQ(file->Write(reinterpret_cast<const std::uint8_t*>("new"), 3),
              DosCause::kNone);
    // The in-place writes only: the old content is read first.
    faulty_.FailAt(c.call, c.err, c.nth);
    EXPECT_EQ(file->Commit(), c.cause);
    EXPECT_TRUE(faulty_.failed());
    EXPECT_EQ(Read("/a/OTHER.KAZ"), "previous content, longer than the new");
    EXPECT_EQ(disk_.Names("/a"), (Names{"OTHER.KAZ", "STAGE1.KAZ"}));
    disk_.RemoveEntry("/a/OTHER.KAZ");
  }
  // A disk that cannot take the longer content in place either.
  disk_.WriteFile("/a/STAGE1.KAZ", "short");
  disk_.SetSpace(100);
  EXPECT_EQ(Save("STAGE1.KAZ", std::string(400, 'n')), DosCause::kDiskFull);
  EXPECT_EQ(Read("/a/STAGE1.KAZ"), "short");
  EXPECT_EQ(disk_.Names("/a"), (Names{"STAGE1.KAZ"}));
}

// Whatever moment of a save the process is ended at (the host removing
// the marked temporary files, an unnamed file vanishing with it), the
// folder holds the old file or the whole new one and nothing else; the
// moments inside a hold are not ends.
class EndProbe : public FileSystemWrapper {
 public:
  EndProbe(MemoryFileSystem& disk, std::function<void()> check)
      : FileSystemWrapper(disk), disk_(disk), check_(std::move(check)) {}
  int CreateExclusive(FsHandle f, const std::string& n, std::uint32_t m,
                      FsHandle* h) override {
    return Around([&] { return wrapped().CreateExclusive(f, n, m, h); });
  }
  int CreateUnnamed(FsHandle f, std::uint32_t m, FsHandle* h) override {
    return Around([&] { return wrapped().CreateUnnamed(f, m, h); });
  }
  int OpenExisting(FsHandle f, const std::string& n, FsHandle* h) override {
    return Around([&] { return wrapped().OpenExisting(f, n, h); });
  }
  int Write(FsHandle h, const std::uint8_t* d, std::size_t s,
            std::size_t* w) override {
    return Around([&] { return wrapped().Write(h, d, s, w); });
  }
  int Truncate(FsHandle h, std::uint64_t s) override {
    return Around([&] { return wrapped().Truncate(h, s); });
  }
  int Sync(FsHandle h) override {
    return Around([&] { return wrapped().Sync(h); });
  }
  int Link(FsHandle h, FsHandle f, const std::string& n) override {
    return Around([&] { return wrapped().Link(h, f, n); });
  }
  int Rename(FsHandle a, const std::string& x, FsHandle b,
             const std::string& y) override {
    return Around([&] { return wrapped().Rename(a, x, b, y); });
  }
  int Remove(FsHandle f, const std::string& n) override {
    return Around([&] { return wrapped().Remove(f, n); });
  }
  int Close(FsHandle h) override {
    return Around([&] { return wrapped().Close(h); });
  }
  int moments() const { return moments_; }

 private:
  int Around(const std::function<int()>& call) {
    Moment();
    const int err = call();
    Moment();
    return err;
  }
  void Moment() {
    if (disk_.end_holds() != 0) return;
    ++moments_;
    check_();
  }
  MemoryFileSystem& disk_;
  std::function<void()> check_;
  int moments_ = 0;
};

TEST(DosFileEndsTest, AnEndAtAnyMomentLeavesTheOldFileOrTheNewOne) {
  struct Case {
    const char* what;
    bool unnamed;
    bool previous;
    bool second_link;
    std::uint64_t file_limit;  // 0: none
  } cases[] = {
      {"unnamed file over a file", true, true, false, 0},
      {"unnamed file, a new file", true, false, false, 0},
      {"named temporary over a file", false, true, false, 0},
      {"named temporary, a new file", false, false, false, 0},
      {"in place: a second link", true, true, true, 0},
      {"in place: no free file", false, true, false, 3},
  };
  const std::string old_bytes = "old content\r\n";
  const std::string new_bytes(1500, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem disk;
    disk.MakeFolders("/a");
    disk.SetUnnamedFiles(c.unnamed);
    if (c.previous) disk.WriteFile("/a/STAGE1.KAZ", old_bytes);
    if (c.second_link) disk.HardLink("/a/STAGE1.KAZ", "/a/OTHER.KAZ");
    if (c.file_limit != 0) disk.SetFileLimit(c.file_limit);
    const Names visible = disk.Names("/a");
    bool replaced = false;
    const auto check = [&] {
      // What an end now would leave: the marked files go.
      Names left = disk.Names("/a");
      for (const std::string& n : disk.Marked("/a")) left.erase(n);
      const auto now = disk.ReadFile("/a/STAGE1.KAZ");
      if (now == new_bytes) replaced = true;
      Names want = visible;
      if (replaced || (!c.previous && now.has_value())) {
        want.insert("STAGE1.KAZ");
      }
      EXPECT_EQ(left, want);
      if (replaced) {
        EXPECT_EQ(now, new_bytes);
      } else if (c.previous) {
        EXPECT_EQ(now, old_bytes);
      } else {
        EXPECT_FALSE(now.has_value());
      }
    };
    EndProbe probe(disk, check);
    DosFiles files(probe);
    files.SetDrive('A', "/a");
    std::unique_ptr<DosFile> file;
    ASSERT_EQ(files.OpenForWriting("STAGE1.KAZ", &file), DosCause::kNone);
    const auto* data = reinterpret_cast<const std::uint8_t*>(new_bytes.data());
    ASSERT_EQ(file->Write(data, 512), DosCause::kNone);
    ASSERT_EQ(file->Write(data + 512, new_bytes.size() - 512), DosCause::kNone);
    ASSERT_EQ(file->Commit(), DosCause::kNone);
    file.reset();
    check();
    EXPECT_TRUE(replaced);
    EXPECT_GT(probe.moments(), 2);
  }
}

// Content past FileSave::kKeptBytes is held no longer once it has gone
// out to the replacement, a block at a time as the channel sends it: the
// replacement then has every byte, and when it cannot take the target's
// name the save fails with the previous file kept, for nothing is left to
// write in place.
TEST_F(DosFilesTest, ContentPastTheKeptBytesIsReplacedOrNotSaved) {
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < FileSave::kKeptBytes + 3000; ++i) {
    bytes += std::to_string(i) + "\r\n";
  }
  const auto save_in_blocks = [&] {
    std::unique_ptr<DosFile> file;
    DosCause cause = files_.OpenForWriting("BIG.KAZ", &file);
    for (std::size_t i = 0; i < bytes.size() && cause == DosCause::kNone; ++i) {
      if (file->pending() == 512) cause = file->WriteOut();
      file->Add(static_cast<std::uint8_t>(bytes[i]));
    }
    // The last block goes out with the commit.
    return cause == DosCause::kNone ? file->Commit() : cause;
  };
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed file" : "named temporary file");
    disk_.SetUnnamedFiles(unnamed);
    disk_.WriteFile("/a/BIG.KAZ", "previous");
    ASSERT_EQ(save_in_blocks(), DosCause::kNone);
    EXPECT_EQ(Read("/a/BIG.KAZ"), bytes);
    EXPECT_EQ(disk_.Names("/a"), (Names{"BIG.KAZ"}));

    disk_.WriteFile("/a/BIG.KAZ", "previous");
    // As a sticky folder refuses it.
    faulty_.FailAt(Call::kRename, EPERM);
    EXPECT_EQ(save_in_blocks(), DosCause::kWriteOther);
    EXPECT_TRUE(faulty_.failed());
    EXPECT_EQ(Read("/a/BIG.KAZ"), "previous");
    EXPECT_EQ(disk_.Names("/a"), (Names{"BIG.KAZ"}));
  }
}

TEST_F(DosFilesTest, FailedFileKeepsItsAnswer) {
  std::unique_ptr<DosFile> file;
  ASSERT_EQ(files_.OpenForWriting("X.KAZ", &file), DosCause::kNone);
  faulty_.FailAt(Call::kWrite, EIO);
  const std::uint8_t byte = 'x';
  EXPECT_EQ(file->Write(&byte, 1), DosCause::kWriteFault);
  EXPECT_FALSE(file->open());
  EXPECT_EQ(file->Write(&byte, 1), DosCause::kWriteFault);
  EXPECT_EQ(file->Commit(), DosCause::kWriteFault);
  EXPECT_EQ(disk_.Names("/a"), (Names{}));
}

TEST_F(DosFilesTest, FolderFlushFailureIsReportedAfterTheRename) {
  disk_.WriteFile("/a/X.KAZ", "old");
  faulty_.FailAt(Call::kSyncFolder, EIO);
  EXPECT_EQ(Save("X.KAZ", "new"), DosCause::kWriteFault);
  // The rename has happened; the report says it may not be on the disk.
  EXPECT_EQ(Read("/a/X.KAZ"), "new");
  EXPECT_EQ(disk_.Names("/a"), (Names{"X.KAZ"}));
}

TEST_F(DosFilesTest, AFullDiskStoresLessThanAsked) {
  disk_.WriteFile("/a/X.KAZ", std::string(100, 'o'));
  disk_.SetSpace(1000);
  EXPECT_EQ(Save("X.KAZ", std::string(4096, 'n')), DosCause::kDiskFull);
  EXPECT_EQ(Read("/a/X.KAZ"), std::string(100, 'o'));
  EXPECT_EQ(disk_.Names("/a"), (Names{"X.KAZ"}));
}

TEST_F(DosFilesTest, ReadsAnExistingFileAsTheSaveWouldFindIt) {
  disk_.MakeFolders("/a/maps");
  disk_.WriteFile("/a/maps/Stage1.kaz", "saved bytes");
  bool found = false;
  std::string bytes;
  EXPECT_EQ(files_.ReadFile("MAPS\\STAGE1.KAZ", 100, &found, &bytes),
            DosCause::kNone);
  EXPECT_TRUE(found);
  EXPECT_EQ(bytes, "saved bytes");
  // At most the limit is read.
  EXPECT_EQ(files_.ReadFile("maps\\stage1.kaz", 5, &found, &bytes),
            DosCause::kNone);
  EXPECT_EQ(bytes, "saved");
  // No such file: not found, and no failure.
  EXPECT_EQ(files_.ReadFile("NONE.KAZ", 100, &found, &bytes), DosCause::kNone);
  EXPECT_FALSE(found);
  // A folder of that name is found but is no file.
  EXPECT_EQ(files_.ReadFile("MAPS", 100, &found, &bytes),
            DosCause::kAccessDenied);
  EXPECT_TRUE(found);
  // A name the file system refuses, and a host failure while reading.
  EXPECT_EQ(files_.ReadFile("A.B.KAZ", 100, &found, &bytes),
            DosCause::kBadName);
  faulty_.FailAt(Call::kRead, EIO);
  EXPECT_EQ(files_.ReadFile("MAPS\\STAGE1.KAZ", 100, &found, &bytes),
            DosCause::kWriteFault);
  EXPECT_EQ(disk_.Names("/a/maps"), (Names{"Stage1.kaz"}));
}

// Names that a save killed outright left behind go at the next save in
// that folder, whichever way it saves: each one whose file no process
// holds, whatever process number it bears (this one's, one that runs, or
// one that does not, as in another PID namespace); those of a save that
// may still be under way (held) stay, and nothing else is touched.
TEST_F(DosFilesTest, StaleTemporaryNamesGoAtTheNextSave) {
  const std::string ours = ".kazmap-100-00000000000000aa.tmp";  // this number
  const std::string gone = ".kazmap-31337-0123456789abcdef.tmp";
  const std::string held = ".kazmap-555-fedcba9876543210.tmp";
  const std::string unheld = ".kazmap-555-0123456789abcdef.tmp";
  const Names others = {".kazmap-555x-0123456789abcdef.tmp",
                        ".kazmap-1-0123.tmp", ".kazmap-1-0123456789ABCDEF.tmp",
                        ".hidden", "KEEP.KAZ"};
  ASSERT_EQ(disk_.Who().process, 100);
  struct Case {
    const char* what;
    std::function<void()> setup;
  } ways[] = {
      {"replaced through an unnamed file", [] {}},
      {"replaced through a temporary",
       [this] { disk_.SetUnnamedFiles(false); }},
      {"written in place", [this] { disk_.HardLink("/a/X.KAZ", "/a/Y"); }},
  };
  for (const Case& c : ways) {
    SCOPED_TRACE(c.what);
    disk_.RemoveEntry("/a");
    disk_.MakeFolders("/a");
    disk_.SetUnnamedFiles(true);
    disk_.WriteFile("/a/X.KAZ", "old");
    for (const std::string& n : {ours, gone, held, unheld}) {
      disk_.WriteFile("/a/" + n, "left");
    }
    disk_.HoldElsewhere("/a/" + held, true);
    for (const std::string& n : others) disk_.WriteFile("/a/" + n, "other");
    c.setup();
    ASSERT_EQ(Save("X.KAZ", "new"), DosCause::kNone);
    EXPECT_EQ(Read("/a/X.KAZ"), "new");
    Names expected = others;
    expected.insert({"X.KAZ", held});
    if (disk_.Info("/a/Y")) {
      expected.insert("Y");
      EXPECT_EQ(Read("/a/Y"), "new");  // in place: the other link sees it
    }
    EXPECT_EQ(disk_.Names("/a"), expected);
  }
  EXPECT_EQ(TemporaryNameProcess(gone), 31337);
  EXPECT_EQ(TemporaryNameProcess(".kazmap--0123456789abcdef.tmp"), -1);
  EXPECT_EQ(TemporaryNameProcess(".kazmap-1-0123456789abcdef.txt"), -1);
}

// However many names were left, a save looks at a few of them only, so
// that it costs no more than the folder's listing; the rest go at the
// saves after it.
TEST_F(DosFilesTest, AFolderFullOfStaleNamesEmptiesOverSeveralSaves) {
  disk_.MakeFolders("/a");
  disk_.WriteFile("/a/X.KAZ", "old");
  constexpr int kLeft = 100;
  for (int i = 0; i < kLeft; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "/a/.kazmap-7-%016x.tmp", i);
    disk_.WriteFile(name, "left");
  }
  ASSERT_EQ(Save("X.KAZ", "new"), DosCause::kNone);
  const std::size_t after_one = disk_.Names("/a").size() - 1;
  EXPECT_GT(after_one, 0u);
  EXPECT_LT(after_one, static_cast<std::size_t>(kLeft));
  ASSERT_EQ(Save("X.KAZ", "newer"), DosCause::kNone);
  EXPECT_EQ(disk_.Names("/a"), (Names{"X.KAZ"}));
}

TEST(CauseFromErrnoTest, NoSpaceDependsOnTheCall) {
  EXPECT_EQ(CauseFromErrno(HostOp::kCreate, ENOSPC), DosCause::kDirectoryFull);
  EXPECT_EQ(CauseFromErrno(HostOp::kWrite, ENOSPC), DosCause::kDiskFull);
  EXPECT_EQ(CauseFromErrno(HostOp::kWrite, EFBIG), DosCause::kDiskFull);
  EXPECT_EQ(CauseFromErrno(HostOp::kOpen, EACCES), DosCause::kAccessDenied);
  EXPECT_EQ(CauseFromErrno(HostOp::kCreate, EACCES), DosCause::kCreateRefused);
  EXPECT_EQ(CauseFromErrno(HostOp::kOpen, 0), DosCause::kNone);
}

}  // namespace
}  // namespace kazmap::pc98
