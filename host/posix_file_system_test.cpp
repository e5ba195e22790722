// The DOS file layer over the host's real folders: what only a real folder
// shows (symbolic links, permission bits, the file size limit), with
// folders found by the kernel's resolution and by the walk alike.
#include "host/posix_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "pc98/dos_files.h"
#include "tests/support/files.h"

namespace kazmap::host {
namespace {

namespace fs = std::filesystem;
using pc98::DosCause;
using pc98::DosFile;
using pc98::DosFiles;
using testing::FileSizeLimit;
using testing::Names;
using testing::ReadAll;
using testing::WriteAll;
using Resolution = PosixFileSystem::Resolution;
using NameSet = std::set<std::string>;

class PosixFilesTest : public ::testing::TestWithParam<Resolution> {
 protected:
  PosixFilesTest() : posix_(GetParam()), files_(posix_) {}

  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    root_ = fs::canonical(scratch_.path());
    a_ = root_ / "a";
    fs::create_directories(a_);
    files_.SetDrive('A', a_.string());
  }

  DosCause Save(std::string_view name, const std::string& bytes) {
    std::unique_ptr<DosFile> file;
    DosCause cause = files_.OpenForWriting(name, &file);
    if (cause != DosCause::kNone) return cause;
    cause = file->Write(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                        bytes.size());
    if (cause != DosCause::kNone) return cause;
    return file->Commit();
  }

  testing::TempFolder scratch_;
  fs::path root_, a_;
  PosixFileSystem posix_;
  DosFiles files_;
};

TEST_P(PosixFilesTest, SymbolicLinksStayOnTheDrive) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  WriteAll(outside / "SECRET.KAZ", "secret");
  fs::create_directories(a_ / "real" / "deep");
  WriteAll(a_ / "real" / "data.kaz", "old");
  fs::create_directory_symlink(a_ / "real", a_ / "inside");  // absolute
  fs::create_directory_symlink("real/deep", a_ / "deeper");  // relative
  fs::create_directory_symlink("../..", a_ / "real" / "deep" / "up");
  fs::create_directory_symlink("../../..", a_ / "real" / "deep" / "over");
  fs::create_directory_symlink(outside, a_ / "escape");
  fs::create_directory_symlink("../outside", a_ / "sneak");
  fs::create_symlink(outside / "SECRET.KAZ", a_ / "LEAK.KAZ");
  fs::create_symlink("../outside/SECRET.KAZ", a_ / "SLIP.KAZ");
  fs::create_symlink("real/data.kaz", a_ / "LINK.KAZ");
  fs::create_symlink("LOOP.KAZ", a_ / "LOOP.KAZ");

  EXPECT_EQ(Save("ESCAPE\\SECRET.KAZ", "x"), DosCause::kPathNotFound);
  EXPECT_EQ(Save("ESCAPE\\NEW.KAZ", "x"), DosCause::kPathNotFound);
  EXPECT_EQ(Save("SNEAK\\NEW.KAZ", "x"), DosCause::kPathNotFound);
  EXPECT_EQ(Save("DEEPER\\OVER\\X.KAZ", "x"), DosCause::kPathNotFound);
  EXPECT_EQ(Save("LEAK.KAZ", "x"), DosCause::kAccessDenied);
  EXPECT_EQ(Save("SLIP.KAZ", "x"), DosCause::kAccessDenied);
  EXPECT_EQ(Save("LOOP.KAZ", "x"), DosCause::kPathNotFound);
  EXPECT_EQ(ReadAll(outside / "SECRET.KAZ"), "secret");
  EXPECT_EQ(Names(outside), (NameSet{"SECRET.KAZ"}));

  // A link within the drive leads to its folder, named absolutely or not;
  // ".." beyond a link goes up from where the link led. A link to a file
  // is written through, and stays a link.
  ASSERT_EQ(Save("INSIDE\\NEW.KAZ", "new"), DosCause::kNone);
  EXPECT_EQ(ReadAll(a_ / "real" / "NEW.KAZ"), "new");
  ASSERT_EQ(Save("DEEPER\\UP\\REAL\\UP.KAZ", "up"), DosCause::kNone);
  EXPECT_EQ(ReadAll(a_ / "real" / "UP.KAZ"), "up");
  ASSERT_EQ(Save("LINK.KAZ", "through"), DosCause::kNone);
  EXPECT_TRUE(fs::is_symlink(a_ / "LINK.KAZ"));
  EXPECT_EQ(ReadAll(a_ / "real" / "data.kaz"), "through");
  EXPECT_EQ(Names(a_ / "real"),
            (NameSet{"NEW.KAZ", "UP.KAZ", "data.kaz", "deep"}));
  EXPECT_EQ(Names(root_), (NameSet{"a", "outside"}));
}

TEST_P(PosixFilesTest, PermissionBitsAndReadOnlyFiles) {
  const fs::path target = a_ / "STAGE1.KAZ";
  WriteAll(target, std::string(5000, 'o'));
  fs::permissions(target, fs::perms(0640));
  ASSERT_EQ(Save("stage1.kaz", "short"), DosCause::kNone);
  EXPECT_EQ(ReadAll(target), "short");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
  // No write bits: read-only, even for root.
  fs::permissions(target, fs::perms(0444));
  EXPECT_EQ(Save("STAGE1.KAZ", "new"), DosCause::kReadOnly);
  EXPECT_EQ(ReadAll(target), "short");
  EXPECT_EQ(Names(a_), (NameSet{"STAGE1.KAZ"}));
}

// A file size limit stands in for a full disk: the write stores fewer
// bytes than asked.
TEST_P(PosixFilesTest, SizeLimitIsAFullDisk) {
  WriteAll(a_ / "X.KAZ", std::string(100, 'o'));
  DosCause cause;
  {
    FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.ok());
    cause = Save("X.KAZ", std::string(4096, 'n'));
  }
  EXPECT_EQ(cause, DosCause::kDiskFull);
  EXPECT_EQ(ReadAll(a_ / "X.KAZ"), std::string(100, 'o'));
  EXPECT_EQ(Names(a_), (NameSet{"X.KAZ"}));
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PosixFilesTest,
                         ::testing::Values(Resolution::kKernel,
                                           Resolution::kWalk),
                         [](const auto& param_info) {
                           return param_info.param == Resolution::kKernel
                                      ? std::string("Kernel")
                                      : std::string("Walk");
                         });

}  // namespace
}  // namespace kazmap::host
