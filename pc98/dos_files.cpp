#include "pc98/dos_files.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "pc98/sjis.h"
#include "pc98/sjis_bytes.h"

namespace kazmap::pc98 {

namespace {

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<std::uint8_t>(c) >= 0x80) return false;
  }
  return true;
}

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string JoinHost(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

// A folder that a lookup reached: a folder entry found beneath the drive.
DosCause FolderCause(int err) {
  // A path that would leave the drive, or meets a file, leads nowhere.
  if (err == EXDEV || err == ENOTDIR || err == ENOENT || err == ELOOP) {
    return DosCause::kPathNotFound;
  }
  return CauseFromErrno(HostOp::kOpen, err);
}

}  // namespace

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

DriveContext DosFiles::Context() const {
  DriveContext c;
  c.current_drive = current_drive_;
  c.has_drive = [this](char d) { return HasDrive(d); };
  c.current_directory = [this](char d) {
    const int i = DriveIndex(d);
    return i < 0 ? std::vector<std::string>{}
                 : current_dirs_[static_cast<std::size_t>(i)];
  };
  return c;
}

DosCause DosFiles::SetCurrentDirectory(char letter, std::string_view sjis_dir) {
  if (!HasDrive(letter)) return DosCause::kNoDrive;
  std::string name{Upper(letter), ':'};
  name.append(sjis_dir);
  DosPath path;
  DosCause cause = BuildDosPath(name, /*names_file=*/false, Context(), &path);
  if (cause != DosCause::kNone) return cause;
  HandleGuard root;
  cause = OpenDrive(path.drive, &root);
  if (cause != DosCause::kNone) return cause;
  HandleGuard folder;
  std::string host_path;
  cause = FindFolder(path, path.components.size(), root, &folder, &host_path);
  if (cause != DosCause::kNone) return cause;
  current_dirs_[static_cast<std::size_t>(DriveIndex(letter))] =
      std::move(path.components);
  return DosCause::kNone;
}

DosCause DosFiles::BuildFullPath(std::string_view sjis_name,
                                 DosPath* path) const {
  return BuildDosPath(sjis_name, /*names_file=*/true, Context(), path);
}

// ---- Host folders.

DosCause DosFiles::OpenDrive(char drive, HandleGuard* root) const {
  const int i = DriveIndex(drive);
  if (i < 0 || folders_[static_cast<std::size_t>(i)].empty()) {
    return DosCause::kPathNotFound;
  }
  FsHandle handle = kNoFsHandle;
  const int err = fs_->OpenRoot(folders_[static_cast<std::size_t>(i)], &handle);
  // A drive whose host folder has gone is a drive without a disk.
  if (err == ENOENT || err == ENOTDIR) return DosCause::kNotReady;
  if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
  *root = HandleGuard(*fs_, handle);
  return DosCause::kNone;
}

DosCause DosFiles::FindEntry(FsHandle folder, const std::string& component,
                             std::string* host_name, bool* found) const {
  *found = false;
  std::vector<std::string> names;
  const int err = fs_->List(folder, &names);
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
    if (UpperCaseName(sjis) != component) continue;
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
                              const HandleGuard& root, HandleGuard* folder,
                              std::string* host_path) const {
  host_path->clear();
  FsHandle current = kNoFsHandle;
  int err = fs_->OpenBeneath(root.get(), "", &current);
  if (err != 0) return FolderCause(err);
  *folder = HandleGuard(*fs_, current);
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    bool found = false;
    const DosCause cause =
        FindEntry(folder->get(), path.components[i], &name, &found);
    if (cause != DosCause::kNone) return cause;
    if (!found) return DosCause::kPathNotFound;
    // Each folder is found from the drive's own, so that a symbolic link
    // may lead to a folder of the same drive and never out of it.
    *host_path = JoinHost(*host_path, name);
    FsHandle next = kNoFsHandle;
    err = fs_->OpenBeneath(root.get(), *host_path, &next);
    if (err != 0) return FolderCause(err);
    *folder = HandleGuard(*fs_, next);
  }
  return DosCause::kNone;
}

DosCause DosFiles::Locate(std::string_view sjis_name, Target* target) const {
  DosPath path;
  DosCause cause = BuildFullPath(sjis_name, &path);
  if (cause != DosCause::kNone) return cause;
  HandleGuard root;
  cause = OpenDrive(path.drive, &root);
  if (cause != DosCause::kNone) return cause;
  HandleGuard folder;
  std::string host_path;
  cause =
      FindFolder(path, path.components.size() - 1, root, &folder, &host_path);
  if (cause != DosCause::kNone) return cause;
  const std::string& file_name = path.components.back();
  std::string host_name;
  bool found = false;
  cause = FindEntry(folder.get(), file_name, &host_name, &found);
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
    EntryInfo info;
    found = fs_->Lookup(folder.get(), host_name, &info) == 0;
  }
  SaveTarget& file = target->file;
  if (found) {
    // Through a symbolic link to the file it names, if that is on the
    // drive.
    FsHandle real_folder = kNoFsHandle;
    std::string real_name;
    err = fs_->ResolveFile(root.get(), JoinHost(host_path, host_name),
                           &real_folder, &real_name);
    if (err == EXDEV) return DosCause::kAccessDenied;
    if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
    file.folder = HandleGuard(*fs_, real_folder);
    file.name = std::move(real_name);
    err = fs_->Lookup(file.folder.get(), file.name, &file.info);
    if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
    file.exists = true;
  } else {
    file.exists = false;
    file.folder = std::move(folder);
    file.name = std::move(host_name);
  }
  err = fs_->Lookup(file.folder.get(), "", &target->folder_info);
  if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
  return DosCause::kNone;
}

// Whether the located file may be written as the save needs: an existing
// file must be a writable regular file (its folder decides only whether it
// is replaced or rewritten in place); a new one needs a folder that takes
// it. A file or folder that nobody may write counts as read-only even for
// a user whom the host would let through (root).
DosCause DosFiles::Admit(Target* target) const {
  constexpr std::uint32_t kAnyWrite = 0222;
  SaveTarget& file = target->file;
  const FsHandle folder = file.folder.get();
  const bool folder_marked = (target->folder_info.mode & kAnyWrite) != 0;
  if (file.exists) {
    if (file.info.type != EntryType::kFile) return DosCause::kAccessDenied;
    if ((file.info.mode & kAnyWrite) == 0) return DosCause::kReadOnly;
    const int err = fs_->Access(folder, file.name, kMayWrite);
    if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
    file.folder_writable =
        folder_marked && fs_->Access(folder, "", kMayWrite | kMaySearch) == 0;
    return DosCause::kNone;
  }
  if (!folder_marked) return DosCause::kCreateRefused;
  const int err = fs_->Access(folder, "", kMayWrite | kMaySearch);
  if (err != 0) return CauseFromErrno(HostOp::kCreate, err);
  file.folder_writable = true;
  return DosCause::kNone;
}

DosCause DosFiles::CheckWritable(std::string_view sjis_name) const {
  Target target;
  const DosCause cause = Locate(sjis_name, &target);
  if (cause != DosCause::kNone) return cause;
  return Admit(&target);
}

DosCause DosFiles::ReadFile(std::string_view sjis_name, std::size_t limit,
                            bool* found, std::string* bytes) const {
  *found = false;
  bytes->clear();
  Target target;
  const DosCause cause = Locate(sjis_name, &target);
  const SaveTarget& file = target.file;
  if (cause != DosCause::kNone || !file.exists) return cause;
  *found = true;
  if (file.info.type != EntryType::kFile) return DosCause::kAccessDenied;
  FsHandle handle = kNoFsHandle;
  int err = fs_->OpenForReading(file.folder.get(), file.name, &handle);
  if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
  const HandleGuard reading(*fs_, handle);
  std::uint8_t block[4096];
  while (bytes->size() < limit) {
    std::size_t got = 0;
    err = fs_->Read(handle, block,
                    std::min(sizeof block, limit - bytes->size()), &got);
    if (err != 0) return CauseFromErrno(HostOp::kOpen, err);
    if (got == 0) break;
    bytes->append(reinterpret_cast<const char*>(block), got);
  }
  return DosCause::kNone;
}

DosCause DosFiles::OpenForWriting(std::string_view sjis_name,
                                  std::unique_ptr<DosFile>* file) {
  Target target;
  DosCause cause = Locate(sjis_name, &target);
  if (cause != DosCause::kNone) return cause;
  cause = Admit(&target);
  if (cause != DosCause::kNone) return cause;
  return DosFile::Open(*fs_, std::move(target.file), file);
}

}  // namespace kazmap::pc98
