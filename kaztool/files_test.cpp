// Whole files in and out: reading, and the atomic replacement that leaves
// either the old bytes or the new ones.
#include "kaztool/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"
#include "tests/support/script_run.h"

namespace kazmap::kaztool {
namespace {

namespace fs = std::filesystem;
using testing::ReadAll;
using testing::WriteAll;

// Counts the direct children of folder. The iterator leaves out . and .. and does not go into
// subfolders, so a temporary file left beside the target raises the count by one.
int Entries(const fs::path& folder) {
  return static_cast<int>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The permission, set-id and sticky bits without the file type. stat follows a symbolic link, so a
// link gives the mode of the file it names.
mode_t Mode(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(FilesTest, ReadGivesEveryByteOrSaysWhy) {
  const fs::path dir = testing::ScratchFolder();
  // The length 6 is given because a plain C string would end at the NUL. The whole is 70006 bytes:
  // below the 1 MiB of kPointsInput and above the flight-space limit of 16384, so one file serves
  // both the good read and the refusal by size.
  const std::string bytes =
      std::string("a\0b\r\n\x1A", 6) + std::string(70000, 'z');
  WriteAll(dir / "f", bytes);
  std::string got, error;
  ASSERT_TRUE(ReadInputFile(dir / "f", kPointsInput, &got, &error)) << error;
  EXPECT_EQ(got, bytes);

  EXPECT_FALSE(ReadInputFile(dir / "none", kPointsInput, &got, &error));
  EXPECT_EQ(error, "cannot read " + (dir / "none").string() +
                       ": No such file or directory");
  EXPECT_FALSE(ReadInputFile(dir, kPointsInput, &got, &error));
  EXPECT_EQ(error, "cannot read " + dir.string() +
                       ": it is a folder, not a regular file");
  EXPECT_FALSE(ReadInputFile(dir / "f", kFlightSpaceInput, &got, &error));
  EXPECT_EQ(error, "cannot read " + (dir / "f").string() +
                       ": it is larger than 16384 bytes, more than a "
                       "flight-space file holds");
  // A name with control bytes is quoted as every outside text is.
  EXPECT_FALSE(ReadInputFile("\x1b]0;T\a", kPointsInput, &got, &error));
  EXPECT_EQ(error, "cannot read \\x1B]0;T\\x07: No such file or directory");
}

TEST(FilesTest, ANewFileGetsTheUmasksModeAndNoTemporaryStays) {
  const fs::path dir = testing::ScratchFolder();
  // The mask belongs to the whole process, so it is put back before an assertion can leave the
  // test. 0666 less 027 is 0640, the mode expected below.
  const mode_t old_mask = ::umask(027);
  std::string error;
  const bool ok = WriteFileAtomically(dir / "A.KAZ", "new", &error);
  ::umask(old_mask);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(ReadAll(dir / "A.KAZ"), "new");
  EXPECT_EQ(Mode(dir / "A.KAZ"), 0640u);
  EXPECT_EQ(Entries(dir), 1);
}

TEST(FilesTest, AReplacedFileKeepsItsModeAndALinkIsFollowed) {
  const fs::path dir = testing::ScratchFolder();
  // The old content is much longer than the new, so writing over it without cutting it would leave
  // a tail of x.
  WriteAll(dir / "real.kaz", std::string(5000, 'x'));
  ::chmod((dir / "real.kaz").c_str(), 0604);
  // The link's target is relative to the link's own folder, not to the working directory.
  fs::create_symlink("real.kaz", dir / "link.kaz");
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(dir / "link.kaz", "short", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir / "link.kaz"));
  EXPECT_EQ(ReadAll(dir / "real.kaz"), "short");
  EXPECT_EQ(Mode(dir / "real.kaz"), 0604u);
  // The link and the file it names; a third entry would be a leftover temporary.
  EXPECT_EQ(Entries(dir), 2);
}

TEST(FilesTest, AFailedWriteLeavesThePathAsItWas) {
  const fs::path dir = testing::ScratchFolder();
  fs::create_directory(dir / "D.KAZ");
  WriteAll(dir / "D.KAZ" / "inside", "keep");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(dir / "D.KAZ", "new", &error));
  EXPECT_EQ(error,
            "cannot write " + (dir / "D.KAZ").string() + ": Is a directory");
  EXPECT_EQ(ReadAll(dir / "D.KAZ" / "inside"), "keep");
  // D.KAZ alone: the failed write left nothing beside it.
  EXPECT_EQ(Entries(dir), 1);

  EXPECT_FALSE(WriteFileAtomically(dir / "none" / "A.KAZ", "new", &error));
  EXPECT_EQ(error, "cannot write " + (dir / "none" / "A.KAZ").string() +
                       ": No such file or directory");
  EXPECT_EQ(Entries(dir), 1);
}

}  // namespace
}  // namespace kazmap::kaztool
