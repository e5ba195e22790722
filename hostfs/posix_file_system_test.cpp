// The DOS file layer over the host's real folders: what only a real folder
// shows (symbolic links, permission bits, the file size limit, unnamed
// files, hard links), with folders found by the kernel's resolution and by
// the walk alike; and, as root, the host conditions under which a save
// must be written in place: a disk with no free file or no room for a
// second copy, a read-only folder over a writable file, a file that is a
// mount point, other users.
#include "hostfs/posix_file_system.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "drives/file_system_wrapper.h"
#include "pc98/dos_files.h"
#include "tests/support/files.h"

namespace kazmap::host {
namespace {

namespace fs = std::filesystem;
using pc98::DosCause;
using pc98::DosFile;
using pc98::DosFiles;
using Way = pc98::FileSave::Way;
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

// Opens, writes in two blocks and commits, reporting the way the file
// went; the first cause that is not kNone.
DosCause SaveWith(DosFiles& files, std::string_view name,
                  const std::string& bytes, Way* way = nullptr) {
  std::unique_ptr<DosFile> file;
  DosCause cause = files.OpenForWriting(name, &file);
  if (cause != DosCause::kNone) return cause;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t first = std::min<std::size_t>(512, bytes.size());
  cause = file->Write(data, first);
  if (cause == DosCause::kNone) {
    cause = file->Write(data + first, bytes.size() - first);
  }
  if (cause == DosCause::kNone) cause = file->Commit();
  if (way != nullptr) *way = file->way();
  return cause;
}

TEST_P(PosixFilesTest, TheNewContentHasNoNameUntilTheSave) {
  WriteAll(a_ / "STAGE1.KAZ", "old");
  std::unique_ptr<DosFile> file;
  ASSERT_EQ(files_.OpenForWriting("STAGE1.KAZ", &file), DosCause::kNone);
  if (file->way() != Way::kUnnamed) {
    GTEST_SKIP() << "the scratch folder's file system has no unnamed files";
  }
  ASSERT_EQ(file->Write(reinterpret_cast<const std::uint8_t*>("new"), 3),
            DosCause::kNone);
  EXPECT_EQ(Names(a_), (NameSet{"STAGE1.KAZ"}));
  EXPECT_EQ(ReadAll(a_ / "STAGE1.KAZ"), "old");
  ASSERT_EQ(file->Commit(), DosCause::kNone);
  EXPECT_EQ(ReadAll(a_ / "STAGE1.KAZ"), "new");
  EXPECT_EQ(Names(a_), (NameSet{"STAGE1.KAZ"}));
}

// A second name of the file sees the new content: the file is written in
// place.
TEST_P(PosixFilesTest, AHardLinkSeesTheNewContent) {
  WriteAll(a_ / "STAGE1.KAZ", std::string(2000, 'o'));
  fs::create_hard_link(a_ / "STAGE1.KAZ", a_ / "OTHER.KAZ");
  Way way{};
  ASSERT_EQ(SaveWith(files_, "STAGE1.KAZ", "new\r\n", &way), DosCause::kNone);
  EXPECT_EQ(way, Way::kInPlace);
  EXPECT_EQ(ReadAll(a_ / "STAGE1.KAZ"), "new\r\n");
  EXPECT_EQ(ReadAll(a_ / "OTHER.KAZ"), "new\r\n");
  EXPECT_EQ(fs::hard_link_count(a_ / "STAGE1.KAZ"), 2u);
  EXPECT_EQ(Names(a_), (NameSet{"OTHER.KAZ", "STAGE1.KAZ"}));
}

// The host's folders without unnamed files: the named temporary's way.
class NoUnnamedFiles : public pc98::FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  int CreateUnnamed(pc98::FsHandle, std::uint32_t, pc98::FsHandle*) override {
    return EOPNOTSUPP;
  }
};

// Hidden names that another run left behind, even one with this process's
// number, never make a save fail, and stay as they are.
TEST_P(PosixFilesTest, StaleTemporaryNamesDoNotStopASave) {
  NoUnnamedFiles host(posix_);
  DosFiles files(host);
  files.SetDrive('A', a_.string());
  NameSet stale;
  for (int i = 0; i < 300; ++i) {
    const std::string name = ".kazmap-" + std::to_string(::getpid()) + "-" +
                             std::to_string(i) + ".tmp";
    WriteAll(a_ / name, "stale");
    stale.insert(name);
  }
  for (const char* name : {"STAGE1.KAZ", "STAGE1.KAZ", "NEW.KAZ"}) {
    Way way{};
    ASSERT_EQ(SaveWith(files, name, name, &way), DosCause::kNone);
    EXPECT_EQ(way, Way::kTemporary);
    EXPECT_EQ(ReadAll(a_ / name), name);
  }
  NameSet want = stale;
  want.insert({"STAGE1.KAZ", "NEW.KAZ"});
  EXPECT_EQ(Names(a_), want);
}

// The drive is the folder opened when the run starts: renamed, or
// swapped for a link to a folder outside, it still takes every lookup and
// every save, and nothing outside changes.
TEST_P(PosixFilesTest, TheDriveFolderOpenedFirstTakesEverySave) {
  const fs::path outside = root_ / "outside";
  fs::create_directories(outside / "MAPS");
  fs::create_directories(a_ / "maps");
  ASSERT_EQ(posix_.KeepDrive(a_.string()), 0);
  fs::rename(a_, root_ / "moved");
  fs::create_directory_symlink(outside, a_);
  EXPECT_EQ(files_.CheckWritable("MAPS\\STAGE1.KAZ"), DosCause::kNone);
  ASSERT_EQ(Save("MAPS\\STAGE1.KAZ", "new"), DosCause::kNone);
  EXPECT_EQ(ReadAll(root_ / "moved" / "maps" / "STAGE1.KAZ"), "new");
  EXPECT_EQ(Names(outside / "MAPS"), NameSet{});
  // A drive whose folder was not there when it was first asked for stays
  // without a disk, whatever appears under its path later.
  files_.SetDrive('B', (root_ / "later").string());
  EXPECT_EQ(Save("B:STAGE1.KAZ", "x"), DosCause::kNotReady);
  fs::create_directories(root_ / "later");
  EXPECT_EQ(Save("B:STAGE1.KAZ", "x"), DosCause::kNotReady);
  EXPECT_EQ(Names(root_ / "later"), NameSet{});
  // One that is removed has gone for good.
  fs::remove_all(root_ / "moved");
  EXPECT_EQ(Save("STAGE2.KAZ", "x"), DosCause::kNotReady);
}

// Runs fn in a child process, which stays, holding what fn opened, until
// End (or the end of the object) lets it go and waits for it.
class AnotherProcess {
 public:
  explicit AnotherProcess(const std::function<void()>& fn) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(done_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(done_[1]);
      fn();
      char c = 1;
      if (::write(ready[1], &c, 1) != 1) ::_exit(1);
      // Until the test lets go, or ends (its end of the pipe closes).
      while (::read(done_[0], &c, 1) < 0 && errno == EINTR) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done_[0]);
    char c = 0;
    ok_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~AnotherProcess() { End(); }
  AnotherProcess(const AnotherProcess&) = delete;
  AnotherProcess& operator=(const AnotherProcess&) = delete;

  // Whether fn ran to its end in the child.
  bool ok() const { return ok_; }
  void End() {
    if (pid_ <= 0) return;
    ::close(done_[1]);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int done_[2] = {-1, -1};
  bool ok_ = false;
};

// A temporary file goes only when no process holds it: another process's
// open temporary stays, whatever its name says; once that process has
// ended, it goes. An entry that is no regular file stays too.
TEST_P(PosixFilesTest, OnlyAFileNoProcessHoldsIsRemovedAsUnused) {
  const std::string name = ".kazmap-1-0123456789abcdef.tmp";
  AnotherProcess theirs_process([&] {
    PosixFileSystem theirs;
    pc98::FsHandle folder = pc98::kNoFsHandle, file = pc98::kNoFsHandle;
    if (theirs.OpenRoot(a_.string(), &folder) != 0 ||
        theirs.CreateExclusive(folder, name, 0600, &file) != 0) {
      ::_exit(2);
    }
  });
  ASSERT_TRUE(theirs_process.ok());
  pc98::FsHandle folder = pc98::kNoFsHandle;
  ASSERT_EQ(posix_.OpenRoot(a_.string(), &folder), 0);
  EXPECT_EQ(posix_.RemoveIfUnheld(folder, name), EBUSY);
  EXPECT_TRUE(fs::exists(a_ / name));
  theirs_process.End();
  EXPECT_EQ(posix_.RemoveIfUnheld(folder, name), 0);
  EXPECT_FALSE(fs::exists(a_ / name));
  // This process's own file held for writing counts as held, as another's.
  pc98::FsHandle file = pc98::kNoFsHandle;
  ASSERT_EQ(posix_.CreateExclusive(folder, name, 0600, &file), 0);
  EXPECT_EQ(posix_.RemoveIfUnheld(folder, name), EBUSY);
  posix_.Close(file);
  EXPECT_EQ(posix_.RemoveIfUnheld(folder, name), 0);
  ASSERT_EQ(::mkfifo((a_ / name).c_str(), 0600), 0);
  EXPECT_EQ(posix_.RemoveIfUnheld(folder, name), ENODEV);
  fs::remove(a_ / name);
  fs::create_symlink("STAGE1.KAZ", a_ / name);
  EXPECT_NE(posix_.RemoveIfUnheld(folder, name), 0);
  EXPECT_TRUE(fs::is_symlink(a_ / name));
  posix_.Close(folder);
}

// A save written in place waits for another process's hold on the file,
// and gives up (the file held, error 70) when it stays; the file keeps
// every byte. A replacement goes on as soon as it has its own file.
TEST_P(PosixFilesTest, ASaveInPlaceNeverWritesAFileAnotherHolds) {
  posix_.SetHoldWait(50);
  WriteAll(a_ / "STAGE1.KAZ", "previous, longer than the new");
  fs::create_hard_link(a_ / "STAGE1.KAZ", a_ / "OTHER.KAZ");
  WriteAll(a_ / "SINGLE.KAZ", "previous");
  AnotherProcess holder([&] {
    for (const char* held : {"STAGE1.KAZ", "SINGLE.KAZ"}) {
      const int fd = ::open((a_ / held).c_str(), O_WRONLY);
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) ::_exit(2);
    }
  });
  ASSERT_TRUE(holder.ok());
  Way way{};
  EXPECT_EQ(SaveWith(files_, "STAGE1.KAZ", "new", &way), DosCause::kSharing);
  EXPECT_EQ(way, Way::kInPlace);
  EXPECT_EQ(ReadAll(a_ / "OTHER.KAZ"), "previous, longer than the new");
  EXPECT_EQ(SaveWith(files_, "SINGLE.KAZ", "single", &way), DosCause::kNone);
  EXPECT_NE(way, Way::kInPlace);
  EXPECT_EQ(ReadAll(a_ / "SINGLE.KAZ"), "single");
  holder.End();
  EXPECT_EQ(SaveWith(files_, "STAGE1.KAZ", "new", &way), DosCause::kNone);
  EXPECT_EQ(ReadAll(a_ / "OTHER.KAZ"), "new");
  EXPECT_EQ(Names(a_), (NameSet{"OTHER.KAZ", "SINGLE.KAZ", "STAGE1.KAZ"}));
}

// A saved file never keeps set-user-ID or set-group-ID bits, written in
// place or replaced: the system takes them from a file that anyone but
// root writes, and a replacement never had them.
TEST_P(PosixFilesTest, ASavedFileKeepsNoSetIdBits) {
  for (const bool in_place : {true, false}) {
    SCOPED_TRACE(in_place ? "written in place" : "replaced");
    for (const auto& e : fs::directory_iterator(a_)) fs::remove(e.path());
    WriteAll(a_ / "STAGE1.KAZ", "previous");
    ASSERT_EQ(::chmod((a_ / "STAGE1.KAZ").c_str(), 06751), 0);
    if (in_place) fs::create_hard_link(a_ / "STAGE1.KAZ", a_ / "OTHER.KAZ");
    Way way{};
    ASSERT_EQ(SaveWith(files_, "STAGE1.KAZ", "new", &way), DosCause::kNone);
    EXPECT_EQ(way == Way::kInPlace, in_place);
    struct stat st {};
    ASSERT_EQ(::stat((a_ / "STAGE1.KAZ").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(ReadAll(a_ / "STAGE1.KAZ"), "new");
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, PosixFilesTest,
                         ::testing::Values(Resolution::kKernel,
                                           Resolution::kWalk),
                         [](const auto& param_info) {
                           return param_info.param == Resolution::kKernel
                                      ? std::string("Kernel")
                                      : std::string("Walk");
                         });

// ---- Host conditions that only root can make -----------------------------

// Mounts made for one test, taken away at its end.
class Mounts {
 public:
  ~Mounts() {
    for (auto it = points_.rbegin(); it != points_.rend(); ++it) {
      ::umount2(it->c_str(), MNT_DETACH);
    }
  }
  // 0 or the errno of the mount.
  int Tmpfs(const fs::path& at, const std::string& options) {
    return Add(at, ::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()));
  }
  int Bind(const fs::path& from, const fs::path& at, bool read_only) {
    if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return errno;
    }
    points_.push_back(at);
    if (!read_only) return 0;
    return ::mount(nullptr, at.c_str(), nullptr,
                   MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0
               ? 0
               : errno;
  }

 private:
  int Add(const fs::path& at, int result) {
    if (result != 0) return errno;
    points_.push_back(at);
    return 0;
  }
  std::vector<fs::path> points_;
};

class HostConditionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "needs root: mounts a tmpfs, bind mounts, other users";
    }
    ASSERT_FALSE(scratch_.path().empty());
    root_ = fs::canonical(scratch_.path());
    // Other users must reach the folders below.
    fs::permissions(root_, fs::perms(0755));
    a_ = root_ / "a";
    fs::create_directories(a_);
  }
  // Mounts a tmpfs on drive A's folder; skips where mounting is refused.
  void TmpfsOnA(const std::string& options) {
    const int err = mounts_.Tmpfs(a_, options);
    if (err != 0) GTEST_SKIP() << "cannot mount a tmpfs: " << strerror(err);
  }
  DosCause Save(std::string_view name, const std::string& bytes, Way* way) {
    PosixFileSystem posix;
    DosFiles files(posix);
    files.SetDrive('A', a_.string());
    return SaveWith(files, name, bytes, way);
  }

  testing::TempFolder scratch_;
  fs::path root_, a_;
  Mounts mounts_;
};

TEST_F(HostConditionsTest, NoFreeFileForASecondCopy) {
  TmpfsOnA("size=1m,nr_inodes=8");
  WriteAll(a_ / "STAGE1.KAZ", std::string(3000, 'o'));
  // Every free file taken.
  NameSet names{"STAGE1.KAZ"};
  for (int i = 0;; ++i) {
    const std::string name = "FILL" + std::to_string(i);
    const int fd = ::open((a_ / name).c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0) break;
    ::close(fd);
    names.insert(name);
  }
  const std::string bytes = std::string(2500, 'n') + "\r\n";
  Way way{};
  ASSERT_EQ(Save("STAGE1.KAZ", bytes, &way), DosCause::kNone);
  EXPECT_EQ(way, Way::kInPlace);
  EXPECT_EQ(ReadAll(a_ / "STAGE1.KAZ"), bytes);
  EXPECT_EQ(Names(a_), names);
  // A new file cannot be made at all: the directory is full.
  EXPECT_EQ(Save("NEW.KAZ", bytes, &way), DosCause::kDirectoryFull);
  EXPECT_EQ(Names(a_), names);
}

TEST_F(HostConditionsTest, RoomForTheNewContentButNotBothCopies) {
  TmpfsOnA("size=32k,nr_inodes=64");
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  WriteAll(a_ / "STAGE1.KAZ", std::string(2 * page, 'o'));
  // A filler takes the rest but one page.
  {
    const int fd = ::open((a_ / "FILL").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(page, 'f');
    std::size_t filled = 0;
    while (::write(fd, block.data(), block.size()) ==
           static_cast<ssize_t>(block.size())) {
      filled += page;
    }
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(filled - page)), 0);
    ::close(fd);
  }
  const std::string bytes(2 * page - 100, 'n');
  Way way{};
  ASSERT_EQ(Save("STAGE1.KAZ", bytes, &way), DosCause::kNone);
  EXPECT_EQ(way, Way::kInPlace);
  EXPECT_EQ(ReadAll(a_ / "STAGE1.KAZ"), bytes);
  EXPECT_EQ(Names(a_), (NameSet{"FILL", "STAGE1.KAZ"}));
  // More than there is room for even in place: a full disk, the file
  // as it was.
  EXPECT_EQ(Save("STAGE1.KAZ", std::string(5 * page, 'x'), &way),
            DosCause::kDiskFull);
  EXPECT_EQ(ReadAll(a_ / "STAGE1.KAZ"), bytes);
  EXPECT_EQ(Names(a_), (NameSet{"FILL", "STAGE1.KAZ"}));
}

// A folder mounted read-only with its file mounted writable over it (as a
// container mounts one file): the file is written in place, a new file is
// refused as on a write-protected disk. A writable folder whose file is a
// mount point of its own cannot have the file renamed over: in place too.
TEST_F(HostConditionsTest, FilesMountedOnTheirOwn) {
  const fs::path real = root_ / "real";
  fs::create_directories(real);
  WriteAll(real / "STAGE1.KAZ", "old");
  WriteAll(root_ / "SINGLE.KAZ", "single old");
  const int err = mounts_.Bind(real, a_, /*read_only=*/true);
  if (err != 0) GTEST_SKIP() << "cannot bind-mount: " << strerror(err);
  ASSERT_EQ(mounts_.Bind(real / "STAGE1.KAZ", a_ / "STAGE1.KAZ", false), 0);
  Way way{};
  ASSERT_EQ(Save("STAGE1.KAZ", "new", &way), DosCause::kNone);
  EXPECT_EQ(way, Way::kInPlace);
  EXPECT_EQ(ReadAll(real / "STAGE1.KAZ"), "new");
  EXPECT_EQ(Save("NEW.KAZ", "new", &way), DosCause::kWriteProtected);
  EXPECT_EQ(Names(real), (NameSet{"STAGE1.KAZ"}));

  const fs::path b = root_ / "b";
  fs::create_directories(b);
  WriteAll(b / "SINGLE.KAZ", "");
  ASSERT_EQ(mounts_.Bind(root_ / "SINGLE.KAZ", b / "SINGLE.KAZ", false), 0);
  PosixFileSystem posix;
  DosFiles files(posix);
  files.SetDrive('B', b.string());
  ASSERT_EQ(SaveWith(files, "B:\\SINGLE.KAZ", "single new", &way),
            DosCause::kNone);
  EXPECT_EQ(way, Way::kInPlace);
  EXPECT_EQ(ReadAll(root_ / "SINGLE.KAZ"), "single new");
  EXPECT_EQ(Names(b), (NameSet{"SINGLE.KAZ"}));
}

// Root saving another user's file replaces it with owner, group and mode
// kept.
TEST_F(HostConditionsTest, RootKeepsOwnerGroupAndMode) {
  WriteAll(a_ / "STAGE1.KAZ", "theirs");
  ASSERT_EQ(::chown((a_ / "STAGE1.KAZ").c_str(), 2000, 3000), 0);
  fs::permissions(a_ / "STAGE1.KAZ", fs::perms(0640));
  struct stat st {};
  ASSERT_EQ(::stat((a_ / "STAGE1.KAZ").c_str(), &st), 0);
  const ino_t replaced = st.st_ino;
  Way way{};
  ASSERT_EQ(Save("STAGE1.KAZ", "saved by root", &way), DosCause::kNone);
  EXPECT_NE(way, Way::kInPlace);
  ASSERT_EQ(::stat((a_ / "STAGE1.KAZ").c_str(), &st), 0);
  EXPECT_NE(st.st_ino, replaced);
  EXPECT_EQ(st.st_uid, 2000u);
  EXPECT_EQ(st.st_gid, 3000u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadAll(a_ / "STAGE1.KAZ"), "saved by root");
}

// Runs a save as user 2000 (group 2000, no others) in a child process:
// the cause as its exit status, the way in *way.
DosCause SaveAsAnotherUser(const fs::path& drive, const char* name,
                           const std::string& bytes, Way* way) {
  int ends[2];
  if (::pipe(ends) != 0) return DosCause::kWriteOther;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(2000, 2000, 2000) != 0 ||
        ::setresuid(2000, 2000, 2000) != 0) {
      ::_exit(200);
    }
    PosixFileSystem posix;
    DosFiles files(posix);
    files.SetDrive('A', drive.string());
    Way w{};
    const DosCause cause = SaveWith(files, name, bytes, &w);
    const char c = static_cast<char>(w);
    if (::write(ends[1], &c, 1) != 1) ::_exit(201);
    ::_exit(static_cast<int>(cause));
  }
  ::close(ends[1]);
  char c = 0;
  const bool got = ::read(ends[0], &c, 1) == 1;
  ::close(ends[0]);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      !got) {
    return DosCause::kWriteOther;
  }
  *way = static_cast<Way>(c);
  return static_cast<DosCause>(WEXITSTATUS(status));
}

TEST_F(HostConditionsTest, OtherUsers) {
  struct Case {
    const char* what;
    std::uint32_t folder_mode;
    std::uint32_t file_uid, file_gid, file_mode;
  } cases[] = {
      // Root's folder: the user may write the file but not the folder.
      {"a file we may write in a folder we may not", 0755, 2000, 2000, 0644},
      // Another user's file that we may write: a replacement would be ours.
      {"another user's file", 0777, 3000, 3000, 0666},
      // Our file in a group we are not in: no replacement could have it.
      {"a group we cannot give", 0777, 2000, 4000, 0664},
      // A sticky folder, as /tmp is: another user's file is not ours to
      // replace.
      {"a sticky folder", 01777, 3000, 3000, 0666},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(a_);
    fs::create_directories(a_);
    ::chmod(a_.c_str(), c.folder_mode);
    const fs::path file = a_ / "STAGE1.KAZ";
    WriteAll(file, std::string(1000, 'o'));
    ASSERT_EQ(::chown(file.c_str(), c.file_uid, c.file_gid), 0);
    ASSERT_EQ(::chmod(file.c_str(), c.file_mode), 0);
    Way way{};
    const std::string bytes = std::string(700, 'n') + "\r\n";
    ASSERT_EQ(SaveAsAnotherUser(a_, "STAGE1.KAZ", bytes, &way),
              DosCause::kNone);
    EXPECT_EQ(way, Way::kInPlace);
    EXPECT_EQ(ReadAll(file), bytes);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.file_uid);
    EXPECT_EQ(st.st_gid, c.file_gid);
    EXPECT_EQ(st.st_mode & 07777, c.file_mode);
    EXPECT_EQ(Names(a_), (NameSet{"STAGE1.KAZ"}));
  }
  // A new file in the folder the user may not write is refused.
  ::chmod(a_.c_str(), 0755);
  ::chown(a_.c_str(), 0, 0);
  Way way{};
  EXPECT_EQ(SaveAsAnotherUser(a_, "NEW.KAZ", "new", &way),
            DosCause::kCreateRefused);
}

}  // namespace
}  // namespace kazmap::host
