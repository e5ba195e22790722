#include "pc98/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "pc98/sjis.h"

namespace kazmap::pc98 {

namespace {

// A full path may hold at most this many bytes, "A:\" included.
constexpr std::size_t kMaxPathBytes = 129;
// Bytes a name may not hold; a colon only as the drive's.
constexpr std::string_view kRefusedBytes = "\"+,:;<=>[]|";
// The parts of an 8.3 component.
constexpr std::size_t kNameBytes = 8;
constexpr std::size_t kExtensionBytes = 3;

std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }

bool IsLeadByte(std::uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsTrailByte(std::uint8_t b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
bool IsSeparator(std::uint8_t b) { return b == '\\' || b == '/'; }
bool IsAsciiLetter(std::uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Bytes of the character at s[i]: two for a lead byte with its trail byte,
// so that a trail byte (0x5C among them) is never read on its own.
std::size_t CharBytes(std::string_view s, std::size_t i) {
  if (IsLeadByte(Byte(s[i])) && i + 1 < s.size() &&
      IsTrailByte(Byte(s[i + 1]))) {
    return 2;
  }
  return 1;
}

// Upper case for a to z, leaving double-byte characters alone.
std::string UpperSjis(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = CharBytes(out, i);
    if (n == 1) out[i] = Upper(out[i]);
    i += n;
  }
  return out;
}

// The text between separators; a leading separator gives an empty first
// part, a trailing one an empty last part.
std::vector<std::string_view> SplitComponents(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = CharBytes(s, i);
    if (n == 1 && IsSeparator(Byte(s[i]))) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
    i += n;
  }
  parts.push_back(s.substr(start));
  return parts;
}

enum class PartKind : std::uint8_t { kName, kCurrent, kParent };

// One component in its checked 8.3 form: upper case, a "." put in before
// the ninth byte of the name part, extension bytes past the third dropped.
// Wildcards are refused in a file name and pass in a folder's.
DosCause CanonicalComponent(std::string_view part, bool file_name,
                            std::string* out, PartKind* kind) {
  out->clear();
  *kind = PartKind::kName;
  if (part == ".") {
    *kind = PartKind::kCurrent;
    return DosCause::kNone;
  }
  if (part == "..") {
    *kind = PartKind::kParent;
    return DosCause::kNone;
  }
  if (part.empty() || part[0] == '.') return DosCause::kBadName;
  std::size_t name_bytes = 0;
  std::size_t extension_bytes = 0;
  bool in_extension = false;
  for (std::size_t i = 0; i < part.size();) {
    const std::size_t n = CharBytes(part, i);
    std::string unit(part.substr(i, n));
    i += n;
    if (n == 1) {
      const std::uint8_t b = Byte(unit[0]);
      if (b < 0x20 || kRefusedBytes.find(unit[0]) != std::string_view::npos) {
        return DosCause::kBadName;
      }
      if (file_name && (b == '*' || b == '?')) return DosCause::kBadName;
      if (b == '.') {
        if (in_extension) return DosCause::kBadName;
        in_extension = true;
        out->push_back('.');
        continue;
      }
      unit[0] = Upper(unit[0]);
    }
    if (!in_extension) {
      if (name_bytes + n <= kNameBytes) {
        out->append(unit);
        name_bytes += n;
        continue;
      }
      out->push_back('.');
      in_extension = true;
    }
    if (extension_bytes + n <= kExtensionBytes) {
      out->append(unit);
      extension_bytes += n;
    }
  }
  // "NAME." is the name without an extension.
  if (out->back() == '.') out->pop_back();
  return DosCause::kNone;
}

std::size_t PathBytes(const std::vector<std::string>& components) {
  if (components.empty()) return 3;
  std::size_t n = 2;
  for (const std::string& c : components) n += 1 + c.size();
  return n;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// Whether the real path lies in the drive's real folder.
bool InsideDrive(const std::string& real, const std::string& root) {
  if (root == "/" || real == root) return true;
  return real.size() > root.size() && real.compare(0, root.size(), root) == 0 &&
         real[root.size()] == '/';
}

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (Byte(c) >= 0x80) return false;
  }
  return true;
}

int DriveIndex(char letter) {
  const char up = Upper(letter);
  return up >= 'A' && up <= 'Z' ? up - 'A' : -1;
}

std::atomic<unsigned> temporary_count{0};

}  // namespace

std::string_view CauseName(DosCause cause) {
  switch (cause) {
    case DosCause::kNone:
      return "none";
    case DosCause::kBadName:
      return "bad name";
    case DosCause::kNoDrive:
      return "no drive";
    case DosCause::kPathNotFound:
      return "path not found";
    case DosCause::kAccessDenied:
      return "access denied";
    case DosCause::kReadOnly:
      return "read-only file";
    case DosCause::kSharing:
      return "sharing violation";
    case DosCause::kWriteProtected:
      return "write-protected";
    case DosCause::kNotReady:
      return "not ready";
    case DosCause::kWriteFault:
      return "write fault";
    case DosCause::kUnknownUnit:
      return "unknown unit";
    case DosCause::kUnknownMedia:
      return "unknown media";
    case DosCause::kCriticalOther:
      return "critical error";
    case DosCause::kDirectoryFull:
      return "directory full";
    case DosCause::kCreateRefused:
      return "create refused";
    case DosCause::kNoHandle:
      return "no handle";
    case DosCause::kNoMemory:
      return "no memory";
    case DosCause::kDiskFull:
      return "disk full";
    case DosCause::kWriteOther:
      return "write failed";
  }
  return "unknown";
}

// Host failures as the DOS file system would have answered them. Most
// errno values mean the same whatever the call; "no space" is a full
// folder when creating and a full disk when writing, and what is left
// over is "no handle" for an open or create and a plain write failure for
// a write.
DosCause CauseFromErrno(HostOp op, int err) {
  switch (err) {
    case 0:
      return DosCause::kNone;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
      return op == HostOp::kWrite ? DosCause::kWriteOther
                                  : DosCause::kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return op == HostOp::kOpen     ? DosCause::kAccessDenied
             : op == HostOp::kCreate ? DosCause::kCreateRefused
                                     : DosCause::kWriteOther;
    case EROFS:
      return DosCause::kWriteProtected;
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:  // a lock held by another program
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return DosCause::kSharing;
    case ENOMEDIUM:
    case ESTALE:
    case ENOTCONN:  // a network or FUSE mount that went away
      return DosCause::kNotReady;
    case ENXIO:
    case ENODEV:
      return DosCause::kUnknownUnit;
    case EMEDIUMTYPE:
      return DosCause::kUnknownMedia;
    case EIO:
      return DosCause::kWriteFault;
    case EUCLEAN:  // the file system needs repair
    case EREMOTEIO:
      return DosCause::kCriticalOther;
    case ENOMEM:
      return DosCause::kNoMemory;
    case EMFILE:
    case ENFILE:
      return DosCause::kNoHandle;
    case ENOSPC:
    case EDQUOT:
      return op == HostOp::kCreate  ? DosCause::kDirectoryFull
             : op == HostOp::kWrite ? DosCause::kDiskFull
                                    : DosCause::kNoHandle;
    case EMLINK:
      return op == HostOp::kCreate  ? DosCause::kDirectoryFull
             : op == HostOp::kWrite ? DosCause::kWriteOther
                                    : DosCause::kNoHandle;
    case EFBIG:  // past the process's file size limit
      return op == HostOp::kWrite ? DosCause::kDiskFull : DosCause::kNoHandle;
    default:
      return op == HostOp::kWrite ? DosCause::kWriteOther : DosCause::kNoHandle;
  }
}

// ---- The real host calls.

HostFileSystem& HostFileSystem::Real() {
  static HostFileSystem real;
  return real;
}

int HostFileSystem::ListFolder(const std::string& path,
                               std::vector<std::string>* names) {
  names->clear();
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return errno;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  const int err = errno;
  ::closedir(dir);
  return err;
}

int HostFileSystem::Stat(const std::string& path, struct stat* st) {
  return ::stat(path.c_str(), st) == 0 ? 0 : errno;
}

int HostFileSystem::RealPath(const std::string& path, std::string* real) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return errno;
  real->assign(resolved);
  std::free(resolved);
  return 0;
}

int HostFileSystem::Access(const std::string& path, int mode) {
  return ::access(path.c_str(), mode) == 0 ? 0 : errno;
}

int HostFileSystem::CreateExclusive(const std::string& path, mode_t mode,
                                    int* fd) {
  *fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  return *fd >= 0 ? 0 : errno;
}

int HostFileSystem::Write(int fd, const std::uint8_t* data, std::size_t size,
                          std::size_t* written) {
  for (;;) {
    const ssize_t n = ::write(fd, data, size);
    if (n >= 0) {
      *written = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int HostFileSystem::Sync(int fd) { return ::fsync(fd) == 0 ? 0 : errno; }

int HostFileSystem::ChangeMode(int fd, mode_t mode) {
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

int HostFileSystem::ChangeOwner(int fd, uid_t uid, gid_t gid) {
  return ::fchown(fd, uid, gid) == 0 ? 0 : errno;
}

int HostFileSystem::Close(int fd) {
  // On Linux the descriptor is gone even when close is interrupted.
  return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

int HostFileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int HostFileSystem::Remove(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : errno;
}

int HostFileSystem::SyncFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = ::fsync(fd) == 0 ? 0 : errno;
  if (err == EINVAL || err == ENOTSUP) err = 0;
  ::close(fd);
  return err;
}

// ---- Names.

std::string DosPath::Text() const {
  std::string text{drive, ':'};
  if (components.empty()) text.push_back('\\');
  for (const std::string& c : components) {
    text.push_back('\\');
    text.append(c);
  }
  return text;
}

void DosFiles::SetDrive(char letter, std::string host_folder) {
  const int i = DriveIndex(letter);
  if (i < 0) return;
  folders_[static_cast<std::size_t>(i)] = std::move(host_folder);
  current_dirs_[static_cast<std::size_t>(i)].clear();
}

bool DosFiles::HasDrive(char letter) const {
  const int i = DriveIndex(letter);
  return i >= 0 && !folders_[static_cast<std::size_t>(i)].empty();
}

std::string DosFiles::CurrentDirectory(char letter) const {
  const int i = DriveIndex(letter);
  if (i < 0) return "\\";
  DosPath path;
  path.components = current_dirs_[static_cast<std::size_t>(i)];
  return path.Text().substr(2);
}

DosCause DosFiles::SetCurrentDrive(char letter) {
  if (!HasDrive(letter)) return DosCause::kNoDrive;
  current_drive_ = Upper(letter);
  return DosCause::kNone;
}

DosCause DosFiles::SetCurrentDirectory(char letter, std::string_view sjis_dir) {
  if (!HasDrive(letter)) return DosCause::kNoDrive;
  std::string name{Upper(letter), ':'};
  name.append(sjis_dir);
  DosPath path;
  DosCause cause = Build(name, /*names_file=*/false, &path);
  if (cause != DosCause::kNone) return cause;
  std::string root;
  std::string folder;
  cause = FindFolder(path, path.components.size(), &root, &folder);
  if (cause != DosCause::kNone) return cause;
  current_dirs_[static_cast<std::size_t>(DriveIndex(letter))] =
      std::move(path.components);
  return DosCause::kNone;
}

DosCause DosFiles::BuildFullPath(std::string_view sjis_name,
                                 DosPath* path) const {
  return Build(sjis_name, /*names_file=*/true, path);
}

DosCause DosFiles::Build(std::string_view name, bool names_file,
                         DosPath* path) const {
  path->components.clear();
  path->drive = current_drive_;
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':' && IsAsciiLetter(Byte(name[0]))) {
    path->drive = Upper(name[0]);
    rest.remove_prefix(2);
  }
  const bool from_root = !rest.empty() && IsSeparator(Byte(rest[0]));
  if (from_root) {
    rest.remove_prefix(1);
  } else {
    // Only a name relative to its drive's current directory asks for the
    // drive at this point.
    if (!HasDrive(path->drive)) return DosCause::kNoDrive;
    path->components =
        current_dirs_[static_cast<std::size_t>(DriveIndex(path->drive))];
  }
  const std::vector<std::string_view> parts = SplitComponents(rest);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (parts[i].empty()) {
      // "\" and "MAPS\" name folders; a file needs a name, and an empty
      // component between two separators names nothing.
      if (last && !names_file) break;
      return DosCause::kBadName;
    }
    std::string component;
    PartKind kind;
    const DosCause cause =
        CanonicalComponent(parts[i], last && names_file, &component, &kind);
    if (cause != DosCause::kNone) return cause;
    switch (kind) {
      case PartKind::kCurrent:
        break;
      case PartKind::kParent:
        if (path->components.empty()) return DosCause::kBadName;
        path->components.pop_back();
        break;
      case PartKind::kName:
        path->components.push_back(std::move(component));
        if (PathBytes(path->components) > kMaxPathBytes) {
          return DosCause::kBadName;
        }
        break;
    }
    // A file name that ends in "." or ".." names a folder.
    if (last && names_file && kind != PartKind::kName) {
      return DosCause::kBadName;
    }
  }
  if (PathBytes(path->components) > kMaxPathBytes) return DosCause::kBadName;
  return DosCause::kNone;
}

// ---- Host folders.

DosCause DosFiles::FindEntry(const std::string& folder,
                             const std::string& component,
                             std::string* host_name, bool* found) const {
  *found = false;
  std::vector<std::string> names;
  const int err = fs_->ListFolder(folder, &names);
  if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
  // Several host names can match a DOS name ("maps" and "MAPS"): the one
  // spelled as DOS spells it wins, else the first in byte order.
  const std::string spelled = SjisToUtf8(component);
  for (const std::string& name : names) {
    std::string sjis;
    if (IsAscii(name)) {
      sjis = name;
    } else {
      // A name with no Shift-JIS spelling is not visible to DOS.
      sjis = Utf8ToSjis(name);
      if (SjisToUtf8(sjis) != name) continue;
    }
    if (UpperSjis(sjis) != component) continue;
    if (name == spelled) {
      *host_name = name;
      *found = true;
      break;
    }
    if (!*found || name < *host_name) *host_name = name;
    *found = true;
  }
  return DosCause::kNone;
}

DosCause DosFiles::FindFolder(const DosPath& path, std::size_t count,
                              std::string* root_real,
                              std::string* folder) const {
  const int drive = DriveIndex(path.drive);
  if (drive < 0 || folders_[static_cast<std::size_t>(drive)].empty()) {
    return DosCause::kPathNotFound;
  }
  // A drive whose host folder has gone is a drive without a disk.
  int err = fs_->RealPath(folders_[static_cast<std::size_t>(drive)], root_real);
  if (err == ENOENT || err == ENOTDIR) return DosCause::kNotReady;
  if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
  struct stat st {};
  err = fs_->Stat(*root_real, &st);
  if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
  if (!S_ISDIR(st.st_mode)) return DosCause::kNotReady;

  std::string current = *root_real;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    bool found = false;
    const DosCause cause =
        FindEntry(current, path.components[i], &name, &found);
    if (cause != DosCause::kNone) return cause;
    if (!found) return DosCause::kPathNotFound;
    std::string real;
    err = fs_->RealPath(Join(current, name), &real);
    if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
    // A symbolic link may lead to a folder of the same drive, not out of it.
    if (!InsideDrive(real, *root_real)) return DosCause::kPathNotFound;
    err = fs_->Stat(real, &st);
    if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
    if (!S_ISDIR(st.st_mode)) return DosCause::kPathNotFound;
    current = std::move(real);
  }
  *folder = std::move(current);
  return DosCause::kNone;
}

DosCause DosFiles::Locate(std::string_view sjis_name, Target* target) const {
  DosPath path;
  DosCause cause = BuildFullPath(sjis_name, &path);
  if (cause != DosCause::kNone) return cause;
  std::string root;
  std::string folder;
  cause = FindFolder(path, path.components.size() - 1, &root, &folder);
  if (cause != DosCause::kNone) return cause;
  const std::string& file_name = path.components.back();
  std::string host_name;
  bool found = false;
  cause = FindEntry(folder, file_name, &host_name, &found);
  if (cause != DosCause::kNone) return cause;
  int err = 0;
  if (!found) {
    // A new file gets the name as DOS spells it.
    host_name = SjisToUtf8(file_name);
    if (host_name.find('/') != std::string::npos ||
        host_name.find('\0') != std::string::npos) {
      return DosCause::kBadName;
    }
    // A host file of just that name which no DOS name matched (a name
    // with a character that has no Shift-JIS form) is still the file this
    // name makes, so it gets the checks of an existing file.
    struct stat st {};
    found = fs_->Stat(Join(folder, host_name), &st) == 0;
  }
  if (found) {
    // Through a symbolic link to the file it names, if that is on the
    // drive.
    std::string real;
    err = fs_->RealPath(Join(folder, host_name), &real);
    if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
    if (!InsideDrive(real, root)) return DosCause::kAccessDenied;
    err = fs_->Stat(real, &target->st);
    if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
    target->exists = true;
    target->path = real;
    target->folder = ParentFolder(real);
  } else {
    target->exists = false;
    target->folder = folder;
    target->path = Join(folder, host_name);
  }
  err = fs_->Stat(target->folder, &target->folder_st);
  if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
  return DosCause::kNone;
}

// Whether the located file may be written as a safe save needs: an
// existing file must be a writable regular file, and its folder must take
// the temporary file and the rename. A file or folder that nobody may
// write counts as read-only even for a user whom the host would let
// through (root).
DosCause DosFiles::Admit(const Target& target) const {
  constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
  if (target.exists) {
    if (!S_ISREG(target.st.st_mode)) return DosCause::kAccessDenied;
    if ((target.st.st_mode & kAnyWrite) == 0) return DosCause::kReadOnly;
    const int err = fs_->Access(target.path, W_OK);
    if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
  }
  if ((target.folder_st.st_mode & kAnyWrite) == 0) {
    return DosCause::kCreateRefused;
  }
  const int err = fs_->Access(target.folder, W_OK | X_OK);
  if (err != 0) return CauseFromErrno(HostOp::kCreate, err);
  return DosCause::kNone;
}

DosCause DosFiles::CheckWritable(std::string_view sjis_name) const {
  Target target;
  const DosCause cause = Locate(sjis_name, &target);
  if (cause != DosCause::kNone) return cause;
  return Admit(target);
}

DosCause DosFiles::OpenForWriting(std::string_view sjis_name,
                                  std::unique_ptr<DosFile>* file) {
  Target target;
  DosCause cause = Locate(sjis_name, &target);
  if (cause != DosCause::kNone) return cause;
  cause = Admit(target);
  if (cause != DosCause::kNone) return cause;

  // The temporary file's name begins with ".", which no DOS name can, so
  // it never meets a file the program names.
  const std::string stem = ".kazmap-" + std::to_string(::getpid()) + "-";
  std::string temporary;
  int fd = -1;
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    temporary =
        Join(target.folder, stem + std::to_string(++temporary_count) + ".tmp");
    // A new file gets the usual mode through the umask; one that replaces
    // a file stays private until it has that file's mode.
    err = fs_->CreateExclusive(temporary, target.exists ? 0600 : 0666, &fd);
  }
  if (err != 0) return CauseFromErrno(HostOp::kCreate, err);
  std::unique_ptr<DosFile> opened(
      new DosFile(*fs_, fd, target.folder, target.path, temporary));
  if (target.exists) {
    // Keep the owner where the host lets us; a refusal leaves ours.
    if (target.st.st_uid != ::geteuid() || target.st.st_gid != ::getegid()) {
      fs_->ChangeOwner(fd, target.st.st_uid, target.st.st_gid);
    }
    err = fs_->ChangeMode(fd, target.st.st_mode & 0777);
    if (err != 0) return opened->Fail(CauseFromErrno(HostOp::kCreate, err));
  }
  *file = std::move(opened);
  return DosCause::kNone;
}

// ---- Open files.

DosFile::DosFile(HostFileSystem& fs, int fd, std::string folder,
                 std::string target, std::string temporary)
    : fs_(fs),
      fd_(fd),
      folder_(std::move(folder)),
      target_(std::move(target)),
      temporary_(std::move(temporary)) {}

DosFile::~DosFile() { Discard(); }

void DosFile::Discard() {
  if (state_ != State::kOpen) return;
  if (fd_ >= 0) fs_.Close(fd_);
  fd_ = -1;
  fs_.Remove(temporary_);
  state_ = State::kFailed;
  if (answer_ == DosCause::kNone) answer_ = DosCause::kWriteOther;
}

DosCause DosFile::Fail(DosCause cause) {
  answer_ = cause;
  Discard();
  return cause;
}

DosCause DosFile::Write(const std::uint8_t* data, std::size_t size) {
  if (state_ != State::kOpen) {
    return answer_ != DosCause::kNone ? answer_ : DosCause::kWriteOther;
  }
  while (size > 0) {
    std::size_t written = 0;
    const int err = fs_.Write(fd_, data, size, &written);
    if (err != 0) return Fail(CauseFromErrno(HostOp::kWrite, err));
    if (written == 0) return Fail(DosCause::kDiskFull);
    data += written;
    size -= written;
  }
  return DosCause::kNone;
}

DosCause DosFile::Commit() {
  if (state_ != State::kOpen) return answer_;
  int err = fs_.Sync(fd_);
  if (err != 0) return Fail(CauseFromErrno(HostOp::kWrite, err));
  err = fs_.Close(fd_);
  fd_ = -1;
  if (err != 0) return Fail(CauseFromErrno(HostOp::kWrite, err));
  err = fs_.Rename(temporary_, target_);
  if (err != 0) return Fail(CauseFromErrno(HostOp::kWrite, err));
  state_ = State::kCommitted;
  // The new file is in place; a folder that cannot be flushed still means
  // the rename may not survive a crash, so it is reported.
  err = fs_.SyncFolder(folder_);
  answer_ = CauseFromErrno(HostOp::kWrite, err);
  return answer_;
}

}  // namespace kazmap::pc98
