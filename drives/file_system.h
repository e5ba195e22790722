// The host's folders and files as the machine sees them: the one seam
// between the DOS file layer and whatever holds the drives. The host hands
// a FileSystem to the machine when it builds it; the machine makes no host
// call of its own. The host's implementation works on the host's folders
// (hostfs/posix_file_system.h); MemoryFileSystem keeps a tree in memory;
// FileSystemWrapper (drives/file_system_wrapper.h) forwards every call to
// another file system, so that a test overrides just the call it wants.
//
// These are the file calls alone. What a save needs of the process that
// makes it (who it runs as, holding its end off, the temporary files an end
// removes) is the HostProcess each file system hands out
// (drives/host_process.h); how a save puts new content under a name, never
// showing a torn file, is drives/file_save.h, over both.
//
// Every call returns 0 on success or an errno value (ENOENT, EACCES, ...),
// the vocabulary the DOS file layer translates into its causes
// (pc98/dos_errors.h). Folders and files are named by handles that a call
// gives out and Close gives back; a handle stays valid, and keeps naming
// the same folder or file, whatever happens to names meanwhile.
//
// A file opened for writing (OpenExisting, CreateExclusive, CreateUnnamed)
// is held for as long as its handle is open, and one opened for reading is
// held shared: a hold that every process sees, so that two saves of one
// file never write it at the same moment, nothing reads a file while it is
// written, and a temporary file whose handle is open is known to be in use
// (RemoveIfUnheld).
#ifndef KAZMAP_DRIVES_FILE_SYSTEM_H_
#define KAZMAP_DRIVES_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kazmap::pc98 {

class HostProcess;

// The names of a path between its slashes, in order; empty ones (of a
// leading, trailing or doubled slash) are left out.
inline std::vector<std::string> PathParts(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > start) parts.push_back(path.substr(start, end - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return parts;
}

// An open folder or file of a FileSystem; kNoFsHandle for none.
using FsHandle = int;
inline constexpr FsHandle kNoFsHandle = -1;

enum class EntryType : std::uint8_t { kFolder, kFile, kLink, kOther };

// What a folder entry, or an open file, is.
struct EntryInfo {
  EntryType type = EntryType::kOther;
  std::uint32_t mode = 0;  // permission bits, 07777
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  std::uint64_t links = 1;  // hard links to the file
  std::uint64_t size = 0;
  // The device and file number: equal for two names of one file.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// What Access asks for.
inline constexpr int kMaySearch = 1;  // a folder may be entered
inline constexpr int kMayWrite = 2;

// What a failed call was doing: looking up or opening an existing file,
// creating one, or writing one out (write, flush, naming, rename). An
// errno value means something else for each (ENOSPC: a full folder when
// creating, a full disk when writing).
enum class HostOp : std::uint8_t { kOpen, kCreate, kWrite };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The process these calls are made for.
  virtual HostProcess& process() = 0;

  // ---- Folders.

  // Opens a drive's folder by its host path, as the host's settings name it.
  // The host's file system opens each such folder once and hands out that
  // folder at every later call, whatever has become of the path.
  virtual int OpenRoot(const std::string& host_path, FsHandle* folder) = 0;
  // Opens the folder `path` (host names joined by "/"; "" is the root
  // itself) beneath the drive folder `root`. Symbolic links on the way are
  // followed as long as they stay beneath root, ".." never climbs above it;
  // a path that would leave root fails with EXDEV, one that meets a file
  // with ENOTDIR.
  virtual int OpenBeneath(FsHandle root, const std::string& path,
                          FsHandle* folder) = 0;
  // Finds the file `path` beneath root as OpenBeneath finds a folder, a
  // symbolic link in its last component followed too (to a file of the
  // same drive only): *folder is the folder that holds it, *name its name
  // there. A missing last component is no failure (the file would be
  // created there), unless a link led to it: ENOENT.
  virtual int ResolveFile(FsHandle root, const std::string& path,
                          FsHandle* folder, std::string* name) = 0;
  // The names in a folder, without "." and "..", in no particular order.
  virtual int List(FsHandle folder, std::vector<std::string>* names) = 0;
  // The entry `name` of the folder ("" for the folder itself); a symbolic
  // link is reported as a link, not followed. ENOENT when there is none.
  virtual int Lookup(FsHandle folder, const std::string& name,
                     EntryInfo* info) = 0;
  // Whether this process may use the entry `name` ("" for the folder
  // itself) as `how` (kMaySearch, kMayWrite) asks; changes nothing.
  virtual int Access(FsHandle folder, const std::string& name, int how) = 0;

  // ---- Files.

  // Opens the existing regular file `name` of the folder for writing, from
  // its start and without cutting it; a symbolic link is not followed. Held
  // by another handle (of any process), it is waited for a moment, then
  // EAGAIN.
  virtual int OpenExisting(FsHandle folder, const std::string& name,
                           FsHandle* file) = 0;
  // Opens the existing regular file `name` of the folder for reading from
  // its start; a symbolic link is not followed. Held for writing by another
  // handle, it is waited for a moment, then EAGAIN.
  virtual int OpenForReading(FsHandle folder, const std::string& name,
                             FsHandle* file) = 0;
  // One read at the file's position; *got is 0 at the file's end.
  virtual int Read(FsHandle file, std::uint8_t* data, std::size_t size,
                   std::size_t* got) = 0;
  // Makes a new file `name` in the folder for writing, held; EEXIST when
  // the name is taken (or another process's RemoveIfUnheld took the file
  // just made in the moment before it was held). The mode is narrowed by
  // the host's usual mask.
  virtual int CreateExclusive(FsHandle folder, const std::string& name,
                              std::uint32_t mode, FsHandle* file) = 0;
  // Makes a new file without a name in the folder, to be named by Link;
  // EOPNOTSUPP (or EISDIR, EINVAL) where the file system cannot.
  virtual int CreateUnnamed(FsHandle folder, std::uint32_t mode,
                            FsHandle* file) = 0;
  // One write at the file's position; *written may be less than size.
  virtual int Write(FsHandle file, const std::uint8_t* data, std::size_t size,
                    std::size_t* written) = 0;
  // Cuts (or extends) the file to size bytes.
  virtual int Truncate(FsHandle file, std::uint64_t size) = 0;
  // Flushes the file's bytes to the disk.
  virtual int Sync(FsHandle file) = 0;
  virtual int FileInfo(FsHandle file, EntryInfo* info) = 0;
  virtual int ChangeMode(FsHandle file, std::uint32_t mode) = 0;
  virtual int ChangeOwner(FsHandle file, std::uint32_t uid,
                          std::uint32_t gid) = 0;
  // Gives an unnamed file the name `name` in the folder; EEXIST when taken.
  virtual int Link(FsHandle file, FsHandle folder, const std::string& name) = 0;
  // Moves the entry `from` to `to`, replacing what `to` named, at once.
  virtual int Rename(FsHandle from_folder, const std::string& from,
                     FsHandle to_folder, const std::string& to) = 0;
  virtual int Remove(FsHandle folder, const std::string& name) = 0;
  // Removes the regular file `name` of the folder if no handle of any
  // process holds it (a temporary file left by a process that ended
  // without removing it): 0 when removed, EBUSY when held, another errno
  // value when it cannot tell (it may not be opened, is no regular file).
  virtual int RemoveIfUnheld(FsHandle folder, const std::string& name) = 0;
  // Flushes a folder's entries to the disk; a file system that cannot
  // flush folders reports success.
  virtual int SyncFolder(FsHandle folder) = 0;
  // Gives a handle back; the handle is gone even when this fails.
  virtual int Close(FsHandle handle) = 0;
};

// Closes a handle when it goes out of scope, unless released.
class HandleGuard {
 public:
  HandleGuard() = default;
  HandleGuard(FileSystem& fs, FsHandle handle) : fs_(&fs), handle_(handle) {}
  ~HandleGuard() { Reset(); }
  HandleGuard(HandleGuard&& other) noexcept
      : fs_(other.fs_), handle_(other.Release()) {}
  HandleGuard& operator=(HandleGuard&& other) noexcept {
    if (this != &other) {
      Reset();
      fs_ = other.fs_;
      handle_ = other.Release();
    }
    return *this;
  }
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;

  FsHandle get() const { return handle_; }
  bool valid() const { return handle_ != kNoFsHandle; }
  // Hands the handle over; the guard closes nothing afterwards.
  FsHandle Release() {
    const FsHandle h = handle_;
    handle_ = kNoFsHandle;
    return h;
  }
  // Closes the handle now; returns the close's answer (0 when none held).
  int Reset() {
    int err = 0;
    if (handle_ != kNoFsHandle && fs_ != nullptr) err = fs_->Close(handle_);
    handle_ = kNoFsHandle;
    return err;
  }

 private:
  FileSystem* fs_ = nullptr;
  FsHandle handle_ = kNoFsHandle;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_DRIVES_FILE_SYSTEM_H_
