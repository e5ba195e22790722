/*
 * Puts a hook in front of a wrapped file system: a forwarded call first asks Intercept, and a
 * nonzero answer is returned at once in place of making the call. Handles are the wrapped file
 * system's own numbers, passed through unchanged, so no translation table is needed. The one state
 * kept here is written_, which the three calls that open for writing fill through Written and
 * which Close consults and empties. Close turns the order round, forwarding first and asking
 * afterwards. Marks of temporary names made through the process object go through the same hook,
 * so one override sees both file and process calls.
 */
#include "drives/file_system_wrapper.h"

#include <algorithm>

namespace kazmap::pc98 {

// The switch has no default, so a compiler that checks enum switches can point out a newly added
// call without a name here.
std::string_view FileSystemWrapper::CallName(Call call) {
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
    case Call::kRemoveIfUnheld:
      return "unlink if unheld";
    case Call::kSyncFolder:
      return "folder fsync";
    case Call::kClose:
      return "close";
    case Call::kMarkTemporary:
      return "temporary mark";
    // Marks the end of the list and is no call, so it leaves the switch and gets the same answer
    // as a value outside the enum.
    case Call::kCount:
      break;
  }
  return "unknown";
}

int FileSystemWrapper::Intercept(Call /*call*/) { return 0; }

// Takes the result of an open that has already been made and passes it on unchanged. The handle is
// read only when err is 0, since a failed open need not have set it.
int FileSystemWrapper::Written(int err, const FsHandle* file) {
  if (err == 0) written_.push_back(*file);
  return err;
}

int FileSystemWrapper::OpenRoot(const std::string& host_path,
                                FsHandle* folder) {
  // A nonzero answer leaves *folder as the caller had it, so callers must look at the result
  // before using the handle. The other calls that give out handles behave the same way.
  if (const int err = Intercept(Call::kOpenRoot)) return err;
  return wrapped_.OpenRoot(host_path, folder);
}

int FileSystemWrapper::OpenBeneath(FsHandle root, const std::string& path,
                                   FsHandle* folder) {
  if (const int err = Intercept(Call::kOpenBeneath)) return err;
  return wrapped_.OpenBeneath(root, path, folder);
}

int FileSystemWrapper::ResolveFile(FsHandle root, const std::string& path,
                                   FsHandle* folder, std::string* name) {
  if (const int err = Intercept(Call::kResolveFile)) return err;
  return wrapped_.ResolveFile(root, path, folder, name);
}

int FileSystemWrapper::List(FsHandle folder, std::vector<std::string>* names) {
  if (const int err = Intercept(Call::kList)) return err;
  return wrapped_.List(folder, names);
}

int FileSystemWrapper::Lookup(FsHandle folder, const std::string& name,
                              EntryInfo* info) {
  if (const int err = Intercept(Call::kLookup)) return err;
  return wrapped_.Lookup(folder, name, info);
}

int FileSystemWrapper::Access(FsHandle folder, const std::string& name,
                              int how) {
  if (const int err = Intercept(Call::kAccess)) return err;
  return wrapped_.Access(folder, name, how);
}

int FileSystemWrapper::OpenExisting(FsHandle folder, const std::string& name,
                                    FsHandle* file) {
  if (const int err = Intercept(Call::kOpenExisting)) return err;
  return Written(wrapped_.OpenExisting(folder, name, file), file);
}

// The handle is not passed to Written, so closing a file opened for reading never reaches
// Intercept.
int FileSystemWrapper::OpenForReading(FsHandle folder, const std::string& name,
                                      FsHandle* file) {
  if (const int err = Intercept(Call::kOpenForReading)) return err;
  return wrapped_.OpenForReading(folder, name, file);
}

int FileSystemWrapper::Read(FsHandle file, std::uint8_t* data, std::size_t size,
                            std::size_t* got) {
  // The count is cleared because the wrapped Read, which would have set it, is not reached; a
  // caller that adds up *got then does not add a stale number.
  if (const int err = Intercept(Call::kRead)) {
    *got = 0;
    return err;
  }
  return wrapped_.Read(file, data, size, got);
}

int FileSystemWrapper::CreateExclusive(FsHandle folder, const std::string& name,
                                       std::uint32_t mode, FsHandle* file) {
  if (const int err = Intercept(Call::kCreateExclusive)) return err;
  return Written(wrapped_.CreateExclusive(folder, name, mode, file), file);
}

int FileSystemWrapper::CreateUnnamed(FsHandle folder, std::uint32_t mode,
                                     FsHandle* file) {
  if (const int err = Intercept(Call::kCreateUnnamed)) return err;
  return Written(wrapped_.CreateUnnamed(folder, mode, file), file);
}

int FileSystemWrapper::Write(FsHandle file, const std::uint8_t* data,
                             std::size_t size, std::size_t* written) {
  // As in Read, the count must be set here, so that a caller advancing by *written stays where it
  // was.
  if (const int err = Intercept(Call::kWrite)) {
    *written = 0;
    return err;
  }
  return wrapped_.Write(file, data, size, written);
}

int FileSystemWrapper::Truncate(FsHandle file, std::uint64_t size) {
  if (const int err = Intercept(Call::kTruncate)) return err;
  return wrapped_.Truncate(file, size);
}

int FileSystemWrapper::Sync(FsHandle file) {
  if (const int err = Intercept(Call::kSync)) return err;
  return wrapped_.Sync(file);
}

int FileSystemWrapper::FileInfo(FsHandle file, EntryInfo* info) {
  if (const int err = Intercept(Call::kFileInfo)) return err;
  return wrapped_.FileInfo(file, info);
}

int FileSystemWrapper::ChangeMode(FsHandle file, std::uint32_t mode) {
  if (const int err = Intercept(Call::kChangeMode)) return err;
  return wrapped_.ChangeMode(file, mode);
}

int FileSystemWrapper::ChangeOwner(FsHandle file, std::uint32_t uid,
                                   std::uint32_t gid) {
  if (const int err = Intercept(Call::kChangeOwner)) return err;
  return wrapped_.ChangeOwner(file, uid, gid);
}

// Naming a file leaves its handle in written_, so its later close is still asked about.
int FileSystemWrapper::Link(FsHandle file, FsHandle folder,
                            const std::string& name) {
  if (const int err = Intercept(Call::kLink)) return err;
  return wrapped_.Link(file, folder, name);
}

int FileSystemWrapper::Rename(FsHandle from_folder, const std::string& from,
                              FsHandle to_folder, const std::string& to) {
  if (const int err = Intercept(Call::kRename)) return err;
  return wrapped_.Rename(from_folder, from, to_folder, to);
}

int FileSystemWrapper::Remove(FsHandle folder, const std::string& name) {
  if (const int err = Intercept(Call::kRemove)) return err;
  return wrapped_.Remove(folder, name);
}

int FileSystemWrapper::RemoveIfUnheld(FsHandle folder,
                                      const std::string& name) {
  if (const int err = Intercept(Call::kRemoveIfUnheld)) return err;
  return wrapped_.RemoveIfUnheld(folder, name);
}

int FileSystemWrapper::SyncFolder(FsHandle folder) {
  if (const int err = Intercept(Call::kSyncFolder)) return err;
  return wrapped_.SyncFolder(folder);
}

int FileSystemWrapper::Close(FsHandle handle) {
  // The handle is given back before Intercept can refuse, so an injected failure leaks nothing and
  // does not leave the file held.
  const int made = wrapped_.Close(handle);
  const auto file = std::find(written_.begin(), written_.end(), handle);
  // Folders and files opened for reading end here with the wrapped answer.
  if (file == written_.end()) return made;
  // The entry must go with the handle, because a file system may hand out the same number again.
  // With written_ holding 3 and 5, Close(5) leaves 3; if 5 is next given to a file opened for
  // reading, its close is not mistaken for a written one's.
  written_.erase(file);
  // An intercepted error takes precedence over the wrapped close's own; with 0 from Intercept, a
  // real failure in made still reaches the caller.
  if (const int err = Intercept(Call::kClose)) return err;
  return made;
}

// Asks the owning wrapper's Intercept, which a nested class may call although it is protected. On
// a refusal the wrapped process never learns of the name, so nothing is marked there.
int FileSystemWrapper::ForwardedProcess::MarkTemporary(
    FsHandle folder, const std::string& name) {
  if (const int err = owner_.Intercept(Call::kMarkTemporary)) return err;
  return wrapped().MarkTemporary(folder, name);
}

}  // namespace kazmap::pc98
