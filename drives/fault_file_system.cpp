#include "drives/fault_file_system.h"

#include <algorithm>

namespace kazmap::pc98 {

std::string_view FaultFileSystem::CallName(Call call) {
  switch (call) {
    case Call::kNone:
      return "none";
    case Call::kOpenRoot:
      return "open of the drive's folder";
    case Call::kOpenBeneath:
      return "open of a folder";
    case Call::kResolveFile:
      return "lookup of the file";
    case Call::kList:
      return "folder listing";
    case Call::kLookup:
      return "stat";
    case Call::kAccess:
      return "access";
    case Call::kOpenExisting:
      return "open";
    case Call::kOpenForReading:
      return "open for reading";
    case Call::kRead:
      return "read";
    case Call::kCreateExclusive:
      return "create";
    case Call::kCreateUnnamed:
      return "unnamed create";
    case Call::kWrite:
      return "write";
    case Call::kTruncate:
      return "truncate";
    case Call::kSync:
      return "fsync";
    case Call::kFileInfo:
      return "fstat";
    case Call::kChangeMode:
      return "chmod";
    case Call::kChangeOwner:
      return "chown";
    case Call::kLink:
      return "link";
    case Call::kRename:
      return "rename";
    case Call::kRemove:
      return "unlink";
    case Call::kSyncFolder:
      return "folder fsync";
    case Call::kClose:
      return "close";
    case Call::kMarkTemporary:
      return "temporary mark";
    case Call::kCount:
      break;
  }
  return "unknown";
}

void FaultFileSystem::FailAt(Call call, int err, int nth) {
  call_ = call;
  err_ = err;
  nth_ = nth;
  from_on_ = false;
  failed_ = false;
  for (int& n : counts_) n = 0;
}

void FaultFileSystem::FailFrom(Call call, int err, int nth) {
  FailAt(call, err, nth);
  from_on_ = true;
}

int FaultFileSystem::Hit(Call call) {
  const int n = ++counts_[static_cast<std::size_t>(call)];
  if (call != call_ || call_ == Call::kNone) return 0;
  if (n == nth_ || (from_on_ && n > nth_)) {
    failed_ = true;
    return err_;
  }
  return 0;
}

int FaultFileSystem::OpenRoot(const std::string& host_path, FsHandle* folder) {
  if (int err = Hit(Call::kOpenRoot)) return err;
  return FileSystemWrapper::OpenRoot(host_path, folder);
}

int FaultFileSystem::OpenBeneath(FsHandle root, const std::string& path,
                                 FsHandle* folder) {
  if (int err = Hit(Call::kOpenBeneath)) return err;
  return FileSystemWrapper::OpenBeneath(root, path, folder);
}

int FaultFileSystem::ResolveFile(FsHandle root, const std::string& path,
                                 FsHandle* folder, std::string* name) {
  if (int err = Hit(Call::kResolveFile)) return err;
  return FileSystemWrapper::ResolveFile(root, path, folder, name);
}

int FaultFileSystem::List(FsHandle folder, std::vector<std::string>* names) {
  if (int err = Hit(Call::kList)) return err;
  return FileSystemWrapper::List(folder, names);
}

int FaultFileSystem::Lookup(FsHandle folder, const std::string& name,
                            EntryInfo* info) {
  if (int err = Hit(Call::kLookup)) return err;
  return FileSystemWrapper::Lookup(folder, name, info);
}

int FaultFileSystem::Access(FsHandle folder, const std::string& name, int how) {
  if (int err = Hit(Call::kAccess)) return err;
  return FileSystemWrapper::Access(folder, name, how);
}

int FaultFileSystem::OpenExisting(FsHandle folder, const std::string& name,
                                  FsHandle* file) {
  if (int err = Hit(Call::kOpenExisting)) return err;
  const int err = FileSystemWrapper::OpenExisting(folder, name, file);
  if (err == 0) files_.push_back(*file);
  return err;
}

int FaultFileSystem::OpenForReading(FsHandle folder, const std::string& name,
                                    FsHandle* file) {
  if (int err = Hit(Call::kOpenForReading)) return err;
  return FileSystemWrapper::OpenForReading(folder, name, file);
}

int FaultFileSystem::Read(FsHandle file, std::uint8_t* data, std::size_t size,
                          std::size_t* got) {
  if (int err = Hit(Call::kRead)) {
    *got = 0;
    return err;
  }
  return FileSystemWrapper::Read(file, data, size, got);
}

int FaultFileSystem::CreateExclusive(FsHandle folder, const std::string& name,
                                     std::uint32_t mode, FsHandle* file) {
  if (int err = Hit(Call::kCreateExclusive)) return err;
  const int err = FileSystemWrapper::CreateExclusive(folder, name, mode, file);
  if (err == 0) files_.push_back(*file);
  return err;
}

int FaultFileSystem::CreateUnnamed(FsHandle folder, std::uint32_t mode,
                                   FsHandle* file) {
  if (int err = Hit(Call::kCreateUnnamed)) return err;
  const int err = FileSystemWrapper::CreateUnnamed(folder, mode, file);
  if (err == 0) files_.push_back(*file);
  return err;
}

int FaultFileSystem::Write(FsHandle file, const std::uint8_t* data,
                           std::size_t size, std::size_t* written) {
  writes_.push_back(size);
  if (int err = Hit(Call::kWrite)) {
    *written = 0;
    return err;
  }
  return FileSystemWrapper::Write(file, data, size, written);
}

int FaultFileSystem::Truncate(FsHandle file, std::uint64_t size) {
  if (int err = Hit(Call::kTruncate)) return err;
  return FileSystemWrapper::Truncate(file, size);
}

int FaultFileSystem::Sync(FsHandle file) {
  if (int err = Hit(Call::kSync)) return err;
  return FileSystemWrapper::Sync(file);
}

int FaultFileSystem::FileInfo(FsHandle file, EntryInfo* info) {
  if (int err = Hit(Call::kFileInfo)) return err;
  return FileSystemWrapper::FileInfo(file, info);
}

int FaultFileSystem::ChangeMode(FsHandle file, std::uint32_t mode) {
  if (int err = Hit(Call::kChangeMode)) return err;
  return FileSystemWrapper::ChangeMode(file, mode);
}

int FaultFileSystem::ChangeOwner(FsHandle file, std::uint32_t uid,
                                 std::uint32_t gid) {
  if (int err = Hit(Call::kChangeOwner)) return err;
  return FileSystemWrapper::ChangeOwner(file, uid, gid);
}

int FaultFileSystem::Link(FsHandle file, FsHandle folder,
                          const std::string& name) {
  if (int err = Hit(Call::kLink)) return err;
  return FileSystemWrapper::Link(file, folder, name);
}

int FaultFileSystem::Rename(FsHandle from_folder, const std::string& from,
                            FsHandle to_folder, const std::string& to) {
  if (int err = Hit(Call::kRename)) return err;
  return FileSystemWrapper::Rename(from_folder, from, to_folder, to);
}

int FaultFileSystem::Remove(FsHandle folder, const std::string& name) {
  if (int err = Hit(Call::kRemove)) return err;
  return FileSystemWrapper::Remove(folder, name);
}

int FaultFileSystem::SyncFolder(FsHandle folder) {
  if (int err = Hit(Call::kSyncFolder)) return err;
  return FileSystemWrapper::SyncFolder(folder);
}

int FaultFileSystem::Close(FsHandle handle) {
  // The handle goes back even when the close is made to fail.
  const int real = FileSystemWrapper::Close(handle);
  const auto file = std::find(files_.begin(), files_.end(), handle);
  if (file == files_.end()) return real;
  files_.erase(file);
  if (int err = Hit(Call::kClose)) return err;
  return real;
}

int FaultFileSystem::MarkTemporary(FsHandle folder, const std::string& name) {
  if (int err = Hit(Call::kMarkTemporary)) return err;
  return FileSystemWrapper::MarkTemporary(folder, name);
}

}  // namespace kazmap::pc98
