#include "hostfs/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <deque>

#include "hostfs/signals.h"

namespace kazmap::host {

namespace {

using pc98::EntryInfo;
using pc98::EntryType;
using pc98::FsHandle;

// Symbolic links followed in one lookup before it counts as a loop, as the
// kernel counts them.
constexpr int kMaxLinks = 40;

int Errno(int result) { return result >= 0 ? 0 : errno; }

EntryInfo FromStat(const struct stat& st) {
  EntryInfo info;
  if (S_ISDIR(st.st_mode)) {
    info.type = EntryType::kFolder;
  } else if (S_ISREG(st.st_mode)) {
    info.type = EntryType::kFile;
  } else if (S_ISLNK(st.st_mode)) {
    info.type = EntryType::kLink;
  } else {
    info.type = EntryType::kOther;
  }
  info.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
  info.uid = st.st_uid;
  info.gid = st.st_gid;
  info.links = st.st_nlink;
  info.size = static_cast<std::uint64_t>(st.st_size);
  info.device = st.st_dev;
  info.inode = st.st_ino;
  return info;
}

std::deque<std::string> Components(const std::string& path) {
  const std::vector<std::string> parts = pc98::PathParts(path);
  return {parts.begin(), parts.end()};
}

int ReadLinkAt(int folder, const std::string& name, std::string* target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n =
        ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) < buffer.size()) {
      target->assign(buffer.data(), static_cast<std::size_t>(n));
      return 0;
    }
    if (buffer.size() >= 65536) return ENAMETOOLONG;
    buffer.resize(buffer.size() * 2);
  }
}

int OpenFolderAt(int folder, const char* name, int extra_flags) {
  return ::openat(folder, name,
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra_flags);
}

// A link's target named absolutely, as a path beneath the drive's folder
// `root_real`; false when it lies outside.
bool BeneathRoot(const std::string& target, const std::string& root_real,
                 std::string* relative) {
  if (root_real == "/") {
    *relative = target.substr(1);
    return true;
  }
  if (target == root_real) {
    relative->clear();
    return true;
  }
  if (target.size() > root_real.size() &&
      target.compare(0, root_real.size(), root_real) == 0 &&
      target[root_real.size()] == '/') {
    *relative = target.substr(root_real.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

int PosixFileSystem::RealPathOf(int fd, std::string* path) {
  return ReadLinkAt(AT_FDCWD, "/proc/self/fd/" + std::to_string(fd), path);
}

PosixFileSystem::~PosixFileSystem() {
  for (const auto& [path, kept] : drives_) {
    if (kept.first >= 0) ::close(kept.first);
  }
}

int PosixFileSystem::KeepDrive(const std::string& host_path) {
  auto it = drives_.find(host_path);
  if (it == drives_.end()) {
    // A path, not a folder to read: O_PATH needs no permission on the
    // folder itself, and opening it runs nothing of a device's.
    const int fd = ::open(host_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    it = drives_.emplace(host_path, std::pair{fd, fd < 0 ? errno : 0}).first;
  }
  return it->second.second;
}

int PosixFileSystem::OpenRoot(const std::string& host_path, FsHandle* folder) {
  const int err = KeepDrive(host_path);
  if (err != 0) return err;
  const int kept = drives_[host_path].first;
  // A folder removed since is gone for good, as a drive without a disk.
  struct stat st {};
  if (::fstat(kept, &st) != 0) return errno;
  if (st.st_nlink == 0) return ENOENT;
  const int fd = ::fcntl(kept, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return errno;
  *folder = fd;
  return 0;
}

int PosixFileSystem::Hold(int fd, bool exclusive, bool wait) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  const FileId id{st.st_dev, st.st_ino};
  for (const auto& [held_by, held] : holding_) {
    if (held != id) continue;
    if (exclusive) holding_[fd] = id;
    return 0;
  }
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(hold_wait_ms_);
  long pause_us = 200;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) {
      if (exclusive) holding_[fd] = id;
      return 0;
    }
    const int err = errno;
    if (err == EINTR) continue;
    // No such locks here (an old kernel, NFS without its lock manager):
    // nothing can be held, nor waited for.
    if (err != EAGAIN && err != EACCES) return 0;
    // An end asked for meanwhile (hostfs/signals.h) is not kept waiting.
    if (!wait || EndSignal() != 0 ||
        std::chrono::steady_clock::now() >= deadline) {
      return EAGAIN;
    }
    const timespec moment{0, pause_us * 1000};
    ::nanosleep(&moment, nullptr);
    pause_us = std::min(pause_us * 2, 20000L);
  }
}

void PosixFileSystem::ForgetHold(int fd) { holding_.erase(fd); }

int PosixFileSystem::OpenBeneath(FsHandle root, const std::string& path,
                                 FsHandle* folder) {
  if (path.empty()) {
    const int fd = OpenFolderAt(root, ".", 0);
    if (fd < 0) return errno;
    *folder = fd;
    return 0;
  }
  if (resolution_ == Resolution::kKernel) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0;; ++attempt) {
      const long fd =
          ::syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
      if (fd >= 0) {
        *folder = static_cast<int>(fd);
        return 0;
      }
      const int err = errno;
      // A rename elsewhere on the path during the lookup: look again.
      if (err == EAGAIN && attempt < 8) continue;
      if (err == ENOSYS || err == E2BIG || err == EPERM) {
        // No openat2 here (or a filter refuses it): walk from now on.
        resolution_ = Resolution::kWalk;
        break;
      }
      // The kernel refuses every absolute link; the walk takes those that
      // lead into the drive and refuses the rest just the same.
      if (err == EXDEV) break;
      return err;
    }
  }
  return Walk(root, path, folder);
}

// The folder `path` beneath root, one component at a time: each folder
// opened from the one before without following a link, each link read and
// its target walked instead, ".." taking back the last folder opened, and
// never anything above root.
int PosixFileSystem::Walk(int root, const std::string& path, int* folder) {
  std::vector<int> trail;
  auto close_all = [&trail] {
    for (int fd : trail) ::close(fd);
    trail.clear();
  };
  const int start = OpenFolderAt(root, ".", 0);
  if (start < 0) return errno;
  trail.push_back(start);
  std::deque<std::string> todo = Components(path);
  int links = 0;
  std::string root_real;
  while (!todo.empty()) {
    const std::string part = std::move(todo.front());
    todo.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      if (trail.size() == 1) {
        close_all();
        return EXDEV;
      }
      ::close(trail.back());
      trail.pop_back();
      continue;
    }
    const int fd = OpenFolderAt(trail.back(), part.c_str(), O_NOFOLLOW);
    if (fd >= 0) {
      trail.push_back(fd);
      continue;
    }
    const int err = errno;
    struct stat st {};
    if ((err != ELOOP && err != ENOTDIR) ||
        ::fstatat(trail.back(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(st.st_mode)) {
      close_all();
      return err;
    }
    if (++links > kMaxLinks) {
      close_all();
      return ELOOP;
    }
    std::string target;
    int link_err = ReadLinkAt(trail.back(), part, &target);
    if (link_err != 0) {
      close_all();
      return link_err;
    }
    if (!target.empty() && target[0] == '/') {
      if (root_real.empty()) link_err = RealPathOf(root, &root_real);
      std::string relative;
      if (link_err != 0 || !BeneathRoot(target, root_real, &relative)) {
        close_all();
        return EXDEV;
      }
      // From the drive's folder again.
      while (trail.size() > 1) {
        ::close(trail.back());
        trail.pop_back();
      }
      target = relative;
    }
    std::deque<std::string> spliced = Components(target);
    todo.insert(todo.begin(), spliced.begin(), spliced.end());
  }
  *folder = trail.back();
  trail.pop_back();
  close_all();
  return 0;
}

int PosixFileSystem::ResolveFile(FsHandle root, const std::string& path,
                                 FsHandle* folder, std::string* name) {
  std::string current = path;
  bool followed = false;
  std::string root_real;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    const std::size_t slash = current.rfind('/');
    const std::string dir =
        slash == std::string::npos ? "" : current.substr(0, slash);
    const std::string last =
        slash == std::string::npos ? current : current.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return EISDIR;
    FsHandle fd = pc98::kNoFsHandle;
    int err = OpenBeneath(root, dir, &fd);
    if (err != 0) return err;
    struct stat st {};
    if (::fstatat(fd, last.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      err = errno;
      if (err == ENOENT && !followed) {
        *folder = fd;
        *name = last;
        return 0;
      }
      ::close(fd);
      return err;
    }
    if (!S_ISLNK(st.st_mode)) {
      *folder = fd;
      *name = last;
      return 0;
    }
    std::string target;
    err = ReadLinkAt(fd, last, &target);
    ::close(fd);
    if (err != 0) return err;
    if (!target.empty() && target[0] == '/') {
      if (root_real.empty()) err = RealPathOf(root, &root_real);
      std::string relative;
      if (err != 0 || !BeneathRoot(target, root_real, &relative)) return EXDEV;
      current = relative;
    } else {
      current = dir.empty() ? target : dir + "/" + target;
    }
    followed = true;
  }
  return ELOOP;
}

int PosixFileSystem::List(FsHandle folder, std::vector<std::string>* names) {
  names->clear();
  const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(fd);
    return err;
  }
  int err = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      err = errno;
      break;
    }
    const std::string_view n = entry->d_name;
    if (n != "." && n != "..") names->emplace_back(n);
  }
  ::closedir(dir);
  return err;
}

int PosixFileSystem::Lookup(FsHandle folder, const std::string& name,
                            EntryInfo* info) {
  struct stat st {};
  const int r = name.empty()
                    ? ::fstat(folder, &st)
                    : ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW);
  if (r != 0) return errno;
  *info = FromStat(st);
  return 0;
}

int PosixFileSystem::Access(FsHandle folder, const std::string& name, int how) {
  int mode = 0;
  if ((how & pc98::kMaySearch) != 0) mode |= X_OK;
  if ((how & pc98::kMayWrite) != 0) mode |= W_OK;
  const char* at = name.empty() ? "." : name.c_str();
  return Errno(::faccessat(folder, at, mode == 0 ? F_OK : mode, 0));
}

int PosixFileSystem::OpenExisting(FsHandle folder, const std::string& name,
                                  FsHandle* file) {
  // Without waiting: a FIFO put in the file's place has no reader.
  const int fd =
      ::openat(folder, name.c_str(),
               O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  if (const int err = Hold(fd, true, true)) {
    ::close(fd);
    return err;
  }
  *file = fd;
  return 0;
}

int PosixFileSystem::OpenForReading(FsHandle folder, const std::string& name,
                                    FsHandle* file) {
  // Without waiting: a FIFO put in the file's place answers no read.
  const int fd =
      ::openat(folder, name.c_str(),
               O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  if (const int err = Hold(fd, false, true)) {
    ::close(fd);
    return err;
  }
  *file = fd;
  return 0;
}

int PosixFileSystem::Read(FsHandle file, std::uint8_t* data, std::size_t size,
                          std::size_t* got) {
  for (;;) {
    const ssize_t n = ::read(file, data, size);
    if (n >= 0) {
      *got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int PosixFileSystem::CreateExclusive(FsHandle folder, const std::string& name,
                                     std::uint32_t mode, FsHandle* file) {
  const int fd =
      ::openat(folder, name.c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  // Held from the start. Another process may have taken the new file in
  // the moment before (one removing unused temporary files): while it
  // holds it, or once it has removed it, the name is not this file's.
  struct stat made {};
  struct stat named {};
  if (Hold(fd, true, false) != 0 || ::fstat(fd, &made) != 0 ||
      ::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      made.st_dev != named.st_dev || made.st_ino != named.st_ino) {
    ForgetHold(fd);
    ::close(fd);
    return EEXIST;
  }
  *file = fd;
  return 0;
}

int PosixFileSystem::CreateUnnamed(FsHandle folder, std::uint32_t mode,
                                   FsHandle* file) {
  const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  // Held before it gets any name, so that every name it gets is held.
  Hold(fd, true, false);
  *file = fd;
  return 0;
}

int PosixFileSystem::Write(FsHandle file, const std::uint8_t* data,
                           std::size_t size, std::size_t* written) {
  for (;;) {
    const ssize_t n = ::write(file, data, size);
    if (n >= 0) {
      *written = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int PosixFileSystem::Truncate(FsHandle file, std::uint64_t size) {
  return Errno(::ftruncate(file, static_cast<off_t>(size)));
}

int PosixFileSystem::Sync(FsHandle file) { return Errno(::fsync(file)); }

int PosixFileSystem::FileInfo(FsHandle file, EntryInfo* info) {
  struct stat st {};
  if (::fstat(file, &st) != 0) return errno;
  *info = FromStat(st);
  return 0;
}

int PosixFileSystem::ChangeMode(FsHandle file, std::uint32_t mode) {
  return Errno(::fchmod(file, mode));
}

int PosixFileSystem::ChangeOwner(FsHandle file, std::uint32_t uid,
                                 std::uint32_t gid) {
  return Errno(::fchown(file, uid, gid));
}

int PosixFileSystem::Link(FsHandle file, FsHandle folder,
                          const std::string& name) {
  // Through the process's own view of the descriptor, which needs no
  // privilege; the empty-path form where that is not mounted.
  const std::string self = "/proc/self/fd/" + std::to_string(file);
  if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
    return 0;
  }
  const int err = errno;
  if (err != ENOENT) return err;
  return Errno(::linkat(file, "", folder, name.c_str(), AT_EMPTY_PATH));
}

int PosixFileSystem::Rename(FsHandle from_folder, const std::string& from,
                            FsHandle to_folder, const std::string& to) {
  return Errno(::renameat(from_folder, from.c_str(), to_folder, to.c_str()));
}

int PosixFileSystem::Remove(FsHandle folder, const std::string& name) {
  return Errno(::unlinkat(folder, name.c_str(), 0));
}

int PosixFileSystem::SyncFolder(FsHandle folder) {
  int err = Errno(::fsync(folder));
  if (err == EINVAL || err == ENOTSUP) err = 0;
  return err;
}

int PosixFileSystem::RemoveIfUnheld(FsHandle folder, const std::string& name) {
  const int fd =
      ::openat(folder, name.c_str(),
               O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat opened {};
  struct stat named {};
  struct flock probe {};
  probe.l_type = F_RDLCK;
  probe.l_whence = SEEK_SET;
  int err = 0;
  if (::fstat(fd, &opened) != 0) {
    err = errno;
  } else if (!S_ISREG(opened.st_mode)) {
    err = ENODEV;
  } else if (::fcntl(fd, F_OFD_SETLK, &probe) != 0) {
    // Held (or no way to tell here): it stays.
    err = errno == EAGAIN || errno == EACCES ? EBUSY : errno;
  } else if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) !=
             0) {
    err = errno;
  } else if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
    err = EBUSY;
  } else {
    err = Errno(::unlinkat(folder, name.c_str(), 0));
  }
  ::close(fd);
  return err;
}

int PosixFileSystem::Close(FsHandle handle) {
  ForgetHold(handle);
  // On Linux the descriptor is gone even when close is interrupted.
  return ::close(handle) == 0 || errno == EINTR ? 0 : errno;
}

pc98::Identity PosixProcess::Who() {
  return {::getpid(), ::geteuid(), ::getegid()};
}

std::uint64_t PosixProcess::NameNumber() {
  std::uint64_t number = 0;
  if (::getrandom(&number, sizeof number, GRND_NONBLOCK) ==
      static_cast<ssize_t>(sizeof number)) {
    return number;
  }
  // Without the kernel's random numbers: the clock and a count, still
  // unlike what an earlier process with the same number left.
  static std::atomic<std::uint64_t> count{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(now.count()) * 0x9E3779B97F4A7C15ull +
         ++count;
}

void PosixProcess::HoldEnd() { host::HoldEnd(); }

void PosixProcess::ReleaseEnd() { host::ReleaseEnd(); }

int PosixProcess::MarkTemporary(FsHandle folder, const std::string& name) {
  return MarkTemporaryFile(folder, name.c_str());
}

void PosixProcess::UnmarkTemporary(FsHandle /*folder*/,
                                   const std::string& name) {
  UnmarkTemporaryFile(name.c_str());
}

}  // namespace kazmap::host
