// DOS file services over host folders. Each drive letter stands for a host
// folder; names are built and checked as DOS builds them (drive, current
// directory, upper case, 8.3 components) before any host file is touched,
// then matched against the host folders without regard to case. Files are
// written safely: the bytes go to a temporary file beside the target, which
// the close flushes and renames over it, so a failure at any point leaves
// the previous file as it was. Every host call goes through HostFileSystem,
// the seam where tests make one call fail.
#ifndef KAZMAP_PC98_DOS_FILES_H_
#define KAZMAP_PC98_DOS_FILES_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kazmap::pc98 {

// Why a file operation failed, in the terms of the DOS file system.
enum class DosCause : std::uint8_t {
  kNone,            // it worked
  kBadName,         // a check of the name failed
  kNoDrive,         // the current directory of the name's drive cannot be
                    // read: no such drive
  kPathNotFound,    // a folder of the path does not exist
  kAccessDenied,    // the existing file cannot be opened for writing
  kReadOnly,        // the existing file is marked read-only
  kSharing,         // another program holds the file
  kWriteProtected,  // the disk is write-protected
  kNotReady,        // the drive is not ready
  kWriteFault,      // the drive reports a write fault
  kUnknownUnit,     // the drive reports an unknown unit
  kUnknownMedia,    // the disk's media type is unknown
  kCriticalOther,   // any other critical disk error
  kDirectoryFull,   // the folder has no room for a new entry
  kCreateRefused,   // creating the file is refused
  kNoHandle,        // no file handle is free, or another open failure
  kNoMemory,        // no memory for the file
  kDiskFull,        // a write stored fewer bytes than asked
  kWriteOther,      // any other failure of a write
};

// A short English name of the cause, for messages and test output.
std::string_view CauseName(DosCause cause);

// What a host call was doing when it failed: looking up or opening an
// existing file, creating one, or writing one out (write, flush, rename).
enum class HostOp : std::uint8_t { kOpen, kCreate, kWrite };

// The one translation of host errors: the errno value of a failed host call
// of that kind to its DOS cause.
DosCause CauseFromErrno(HostOp op, int err);

// The host calls the DOS file layer makes. Each returns 0 on success or the
// errno value of the failure. The base class makes the real POSIX calls; a
// test derives from it to make one call fail.
class HostFileSystem {
 public:
  virtual ~HostFileSystem() = default;
  // The process-wide real file system.
  static HostFileSystem& Real();

  // The names in a folder, without "." and "..".
  virtual int ListFolder(const std::string& path,
                         std::vector<std::string>* names);
  // stat(2): follows symbolic links.
  virtual int Stat(const std::string& path, struct stat* st);
  // The absolute path with every symbolic link resolved.
  virtual int RealPath(const std::string& path, std::string* real);
  // access(2) with W_OK, X_OK and the like; changes nothing.
  virtual int Access(const std::string& path, int mode);
  // Creates a new file for writing; fails with EEXIST when the name is
  // taken.
  virtual int CreateExclusive(const std::string& path, mode_t mode, int* fd);
  // One write(2); *written may be less than size. Retries on EINTR.
  virtual int Write(int fd, const std::uint8_t* data, std::size_t size,
                    std::size_t* written);
  // fsync(2) of an open file.
  virtual int Sync(int fd);
  virtual int ChangeMode(int fd, mode_t mode);
  virtual int ChangeOwner(int fd, uid_t uid, gid_t gid);
  virtual int Close(int fd);
  // rename(2): replaces `to` atomically.
  virtual int Rename(const std::string& from, const std::string& to);
  virtual int Remove(const std::string& path);
  // Flushes a folder's entries to the disk; a file system that cannot
  // flush folders counts as success.
  virtual int SyncFolder(const std::string& path);
};

// A built full name: the drive letter and the path's components, each in
// upper case and 8.3 form, in Shift-JIS.
struct DosPath {
  char drive = 'A';
  std::vector<std::string> components;
  // "A:\MAPS\STAGE1.KAZ"; "A:\" for the root.
  std::string Text() const;
};

// A file opened for writing. Its bytes go to a temporary file beside the
// target; the target is untouched until Commit replaces it.
class DosFile {
 public:
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  // Without a successful Commit the temporary file is removed and the
  // target stays as it was.
  ~DosFile();

  // Appends the bytes. A failure discards the file (the target stays as
  // it was) and returns its cause; kDiskFull when fewer bytes were stored
  // than asked.
  DosCause Write(const std::uint8_t* data, std::size_t size);
  // Flushes the file to the disk, gives it the replaced file's permission
  // bits (set at the open) and renames it over the target, then flushes the
  // folder. A failure before the rename discards the file and leaves the
  // target as it was. Once committed or failed, returns the same answer.
  DosCause Commit();
  // Gives the file up: the temporary file goes, the target stays.
  void Discard();

  bool open() const { return state_ == State::kOpen; }
  // The host file that Commit replaces or creates (a symbolic link's
  // target, when the name is a link).
  const std::string& target() const { return target_; }
  // The temporary file the bytes go to until Commit.
  const std::string& temporary() const { return temporary_; }

 private:
  friend class DosFiles;
  enum class State : std::uint8_t { kOpen, kCommitted, kFailed };
  DosFile(HostFileSystem& fs, int fd, std::string folder, std::string target,
          std::string temporary);
  DosCause Fail(DosCause cause);

  HostFileSystem& fs_;
  int fd_;
  std::string folder_;
  std::string target_;
  std::string temporary_;
  State state_ = State::kOpen;
  DosCause answer_ = DosCause::kNone;
};

// The drives, the current drive and each drive's current directory, and the
// file operations on names.
class DosFiles {
 public:
  // The host calls go through fs (nullptr: the real file system). The
  // object must outlive every file opened after the call.
  void SetHostFileSystem(HostFileSystem* fs) {
    fs_ = fs != nullptr ? fs : &HostFileSystem::Real();
  }
  HostFileSystem& host_file_system() const { return *fs_; }

  // Makes the drive A..Z (either case) the host folder; an empty folder
  // removes the drive. Its current directory becomes its root.
  void SetDrive(char letter, std::string host_folder);
  bool HasDrive(char letter) const;
  // The current drive, and a drive's current directory without the drive
  // ("\" or e.g. "\MAPS").
  char current_drive() const { return current_drive_; }
  std::string CurrentDirectory(char letter) const;
  // Makes the drive current; kNoDrive when it does not exist.
  DosCause SetCurrentDrive(char letter);
  // Makes sjis_dir ("\MAPS", or a path relative to the drive's current
  // directory) the drive's current directory. The folder must exist:
  // kNoDrive, kBadName, kPathNotFound or a host cause otherwise.
  DosCause SetCurrentDirectory(char letter, std::string_view sjis_dir);

  // Builds the full path of a Shift-JIS name, making every check on the
  // name; touches no host file. kBadName or kNoDrive when refused.
  DosCause BuildFullPath(std::string_view sjis_name, DosPath* path) const;

  // Whether OpenForWriting would accept the name, by the same checks and
  // the same host answers, without creating or changing anything: the
  // drive and folders exist, an existing file is writable and not
  // read-only, and its folder accepts a new file.
  DosCause CheckWritable(std::string_view sjis_name) const;

  // Opens the file for writing from empty: an existing file is replaced at
  // Commit, a missing one created. On success *file holds the open file.
  DosCause OpenForWriting(std::string_view sjis_name,
                          std::unique_ptr<DosFile>* file);

 private:
  // Where a built path lands on the host.
  struct Target {
    std::string folder;  // real host folder that holds the file
    std::string path;    // real host path of the file
    bool exists = false;
    struct stat st {};         // of the existing file
    struct stat folder_st {};  // of the folder
  };
  DosCause Build(std::string_view sjis_name, bool names_file,
                 DosPath* path) const;
  DosCause FindFolder(const DosPath& path, std::size_t count,
                      std::string* root_real, std::string* folder) const;
  DosCause Locate(std::string_view sjis_name, Target* target) const;
  DosCause Admit(const Target& target) const;
  DosCause FindEntry(const std::string& folder, const std::string& component,
                     std::string* host_name, bool* found) const;

  HostFileSystem* fs_ = &HostFileSystem::Real();
  std::array<std::string, 26> folders_;
  std::array<std::vector<std::string>, 26> current_dirs_;
  char current_drive_ = 'A';
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_DOS_FILES_H_
