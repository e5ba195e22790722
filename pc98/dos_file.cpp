#include "pc98/dos_file.h"

#include <cerrno>
#include <utility>

namespace kazmap::pc98 {

namespace {

// The old content is put back after a failed write in place only up to
// this size.
constexpr std::uint64_t kPutBackBytes = 1024 * 1024;

// The temporary names a save looks at after it is done, so that a folder
// full of names left behind costs each save no more than its listing; the
// rest go at later saves.
constexpr int kStaleNamesPerSave = 64;

// The set-user-ID and set-group-ID bits.
constexpr std::uint32_t kSetIdBits = 06000;

// The disk has no room, or no free file, for a second copy.
bool NoRoom(int err) { return err == ENOSPC || err == EDQUOT; }

// The file system makes no unnamed files (the kernel's answers to an
// O_TMPFILE it cannot do).
bool NoUnnamedFiles(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

// The folder takes no new entry, though the file in it may be written (a
// folder of another user's, or a read-only mount with the file mounted
// writable over it).
bool FolderRefuses(int err) {
  return err == EACCES || err == EPERM || err == EROFS;
}

// A new file cannot be given a name here by a link.
bool CannotName(int err) {
  return NoRoom(err) || err == EACCES || err == EPERM || err == EMLINK ||
         err == ENOENT || err == EOPNOTSUPP || err == EINVAL;
}

// The target cannot be replaced by a rename: a sticky folder and a file of
// another user's, or a target that is a mount point of its own.
bool CannotReplace(int err) {
  return err == EACCES || err == EPERM || err == EBUSY;
}

std::string Hex16(std::uint64_t v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = kDigits[v & 15];
    v >>= 4;
  }
  return s;
}

}  // namespace

DosCause DosFile::Open(FileSystem& fs, SaveTarget target,
                       std::unique_ptr<DosFile>* file) {
  std::unique_ptr<DosFile> opened(new DosFile(fs, std::move(target)));
  const DosCause cause = opened->Start();
  if (cause != DosCause::kNone) return opened->Fail(cause);
  *file = std::move(opened);
  return DosCause::kNone;
}

DosFile::DosFile(FileSystem& fs, SaveTarget target)
    : fs_(fs), target_(std::move(target)) {}

DosFile::~DosFile() { Discard(); }

DosCause DosFile::Start() {
  const Identity who = fs_.Who();
  if (target_.exists) {
    // A replacement is another file: other hard links would keep the old
    // bytes, and it would be ours where we may not give it away.
    const bool other_links = target_.info.links > 1;
    const bool not_ours = who.uid != 0 && target_.info.uid != who.uid;
    if (other_links || not_ours || !target_.folder_writable) {
      way_ = Way::kInPlace;
      return DosCause::kNone;
    }
  }
  // A new file gets the usual mode through the umask; one that replaces a
  // file stays private until it has that file's owner and mode.
  const std::uint32_t mode = target_.exists ? 0600 : 0666;
  FsHandle handle = kNoFsHandle;
  int err = fs_.CreateUnnamed(target_.folder.get(), mode, &handle);
  if (err == 0) {
    way_ = Way::kUnnamed;
  } else if (NoUnnamedFiles(err)) {
    err = MakeTemporary(mode, &handle);
    if (err == 0) way_ = Way::kTemporary;
  }
  if (err != 0) {
    if (target_.exists && (NoRoom(err) || FolderRefuses(err))) {
      way_ = Way::kInPlace;
      return DosCause::kNone;
    }
    return CauseFromErrno(HostOp::kCreate, err);
  }
  file_ = HandleGuard(fs_, handle);
  if (target_.exists && !KeepOwnerAndMode()) TurnInPlace();
  return DosCause::kNone;
}

// A name FreshName made: ".kazmap-", the process's number, "-", sixteen
// hexadecimal digits, ".tmp"; the process's number, or -1.
std::int64_t StaleNameProcess(std::string_view name) {
  constexpr std::string_view kHead = ".kazmap-";
  constexpr std::string_view kTail = ".tmp";
  if (name.size() < kHead.size() + 1 + 1 + 16 + kTail.size() ||
      name.substr(0, kHead.size()) != kHead ||
      name.substr(name.size() - kTail.size()) != kTail) {
    return -1;
  }
  name.remove_prefix(kHead.size());
  name.remove_suffix(kTail.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos ||
      name.size() - dash - 1 != 16 || dash > 18) {
    return -1;
  }
  std::int64_t process = 0;
  for (char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return -1;
    process = process * 10 + (c - '0');
  }
  for (char c : name.substr(dash + 1)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return -1;
  }
  return process;
}

// After a save, the temporary names an earlier save left in the folder
// when it was killed outright go: each only when no process holds its
// file (the save that made it holds it for as long as it lives), never by
// its process number alone, which means nothing in another PID namespace
// or on another host sharing the folder. At most kStaleNamesPerSave names
// are looked at.
void DosFile::RemoveStaleNames() {
  const FsHandle folder = target_.folder.get();
  std::vector<std::string> names;
  if (fs_.List(folder, &names) != 0) return;
  int looked_at = 0;
  for (const std::string& name : names) {
    if (StaleNameProcess(name) < 0 || name == temporary_) continue;
    if (++looked_at > kStaleNamesPerSave) break;
    fs_.RemoveUnused(folder, name);
  }
}

std::string DosFile::FreshName() {
  // The name begins with ".", which no DOS name can, so it never meets a
  // file the program names.
  return ".kazmap-" + std::to_string(fs_.Who().process) + "-" +
         Hex16(fs_.NameNumber()) + ".tmp";
}

int DosFile::MakeTemporary(std::uint32_t mode, FsHandle* handle) {
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    const std::string name = FreshName();
    // Made and marked in one moment, so that no end between the two
    // leaves it behind.
    const EndHold hold(fs_);
    err = fs_.CreateExclusive(target_.folder.get(), name, mode, handle);
    if (err != 0) continue;
    err = fs_.MarkTemporary(target_.folder.get(), name);
    if (err != 0) {
      fs_.Close(*handle);
      fs_.Remove(target_.folder.get(), name);
      *handle = kNoFsHandle;
      return err;
    }
    temporary_ = name;
  }
  return err;
}

bool DosFile::KeepOwnerAndMode() {
  EntryInfo made;
  if (fs_.FileInfo(file_.get(), &made) != 0) return false;
  const EntryInfo& old = target_.info;
  if ((made.uid != old.uid || made.gid != old.gid) &&
      fs_.ChangeOwner(file_.get(), old.uid, old.gid) != 0) {
    return false;
  }
  return fs_.ChangeMode(file_.get(), old.mode & 0777) == 0;
}

void DosFile::DropReplacement() {
  if (!temporary_.empty()) {
    const EndHold hold(fs_);
    file_.Reset();
    fs_.Remove(target_.folder.get(), temporary_);
    fs_.UnmarkTemporary(target_.folder.get(), temporary_);
    temporary_.clear();
  }
  // An unnamed file goes with its handle.
  file_.Reset();
}

void DosFile::TurnInPlace() {
  DropReplacement();
  way_ = Way::kInPlace;
}

void DosFile::Discard() {
  if (state_ != State::kOpen) return;
  DropReplacement();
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
  const bool replacing = way_ == Way::kUnnamed || way_ == Way::kTemporary;
  if (replacing && kept_.size() + size > kKeptBytes) {
    // Too much to write in place later: the replacement has to succeed.
    kept_whole_ = false;
    std::string().swap(kept_);
  } else if (kept_whole_) {
    kept_.append(reinterpret_cast<const char*>(data), size);
  }
  if (!replacing) return DosCause::kNone;
  while (size > 0) {
    std::size_t written = 0;
    int err = fs_.Write(file_.get(), data, size, &written);
    if (err == 0 && written == 0) err = ENOSPC;
    if (err != 0) {
      if (NoRoom(err) && target_.exists && kept_whole_) {
        // No room for a second copy: the existing file is rewritten.
        TurnInPlace();
        return DosCause::kNone;
      }
      return Fail(CauseFromErrno(HostOp::kWrite, err));
    }
    data += written;
    size -= written;
  }
  return DosCause::kNone;
}

DosCause DosFile::Commit() {
  if (state_ != State::kOpen) return answer_;
  switch (way_) {
    case Way::kUnnamed:
    case Way::kTemporary:
      return CommitReplacement();
    case Way::kInPlace:
      return WriteInPlace();
    case Way::kNew:
      return WriteNew();
  }
  return Fail(DosCause::kWriteOther);
}

DosCause DosFile::CommitReplacement() {
  const FsHandle folder = target_.folder.get();
  // A named temporary stays open until it has the target's name: its
  // handle holds it, which tells every other process's save that it is in
  // use (RemoveStaleNames).
  int err = fs_.Sync(file_.get());
  if (err != 0) {
    if (NoRoom(err) && target_.exists && kept_whole_) {
      TurnInPlace();
      return WriteInPlace();
    }
    return Fail(CauseFromErrno(HostOp::kWrite, err));
  }
  if (way_ == Way::kUnnamed) {
    const DosCause cause = NameOverTarget();
    if (state_ != State::kOpen || way_ != Way::kUnnamed) return cause;
  } else {
    {
      const HandleGuard held = HoldTarget();
      const EndHold hold(fs_);
      err = fs_.Rename(folder, temporary_, folder, target_.name);
      if (err == 0) {
        fs_.UnmarkTemporary(folder, temporary_);
        temporary_.clear();
      }
    }
    if (err != 0) {
      if (target_.exists && kept_whole_ && CannotReplace(err)) {
        TurnInPlace();
        return WriteInPlace();
      }
      return Fail(CauseFromErrno(HostOp::kWrite, err));
    }
  }
  state_ = State::kCommitted;
  // The new file is in place; a close or a folder flush that fails still
  // means it may not survive a crash, so it is reported.
  err = file_.Reset();
  if (err == 0) err = fs_.SyncFolder(folder);
  answer_ = CauseFromErrno(HostOp::kWrite, err);
  RemoveStaleNames();
  target_.folder.Reset();
  return answer_;
}

// Gives the unnamed file the target's name: straight for a new file, else
// a fresh name first and a rename over the target, both in one moment.
// Returns with the file still open and unnamed-way when it has the name;
// otherwise the answer of whatever was done instead.
DosCause DosFile::NameOverTarget() {
  const FsHandle folder = target_.folder.get();
  int err = EEXIST;
  if (!target_.exists) {
    {
      const EndHold hold(fs_);
      err = fs_.Link(file_.get(), folder, target_.name);
    }
    if (err == 0) return DosCause::kNone;
    if (err != EEXIST) {
      if (!CannotName(err) || !kept_whole_) {
        return Fail(CauseFromErrno(HostOp::kCreate, err));
      }
      // This file system names no unnamed file: the content is written
      // under the name directly.
      DropReplacement();
      way_ = Way::kNew;
      return WriteNew();
    }
    // Another program made the file meanwhile: it is replaced whole.
  }
  bool renamed = false;
  {
    const HandleGuard held = HoldTarget();
    const EndHold hold(fs_);
    std::string name;
    err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
      name = FreshName();
      err = fs_.Link(file_.get(), folder, name);
    }
    if (err == 0) {
      err = fs_.Rename(folder, name, folder, target_.name);
      if (err != 0) fs_.Remove(folder, name);
      renamed = err == 0;
    }
  }
  if (renamed) return DosCause::kNone;
  if (target_.exists && kept_whole_ &&
      (CannotName(err) || CannotReplace(err))) {
    TurnInPlace();
    return WriteInPlace();
  }
  return Fail(CauseFromErrno(HostOp::kWrite, err));
}

int DosFile::WriteAll(FsHandle file, const std::string& bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t size = bytes.size();
  while (size > 0) {
    std::size_t written = 0;
    const int err = fs_.Write(file, data, size, &written);
    if (err != 0) return err;
    if (written == 0) return ENOSPC;
    data += written;
    size -= written;
  }
  return 0;
}

bool DosFile::ReadOld(std::string* bytes) {
  if (target_.info.size > kPutBackBytes) return false;
  FsHandle handle = kNoFsHandle;
  if (fs_.OpenForReading(target_.folder.get(), target_.name, &handle) != 0) {
    return false;
  }
  const HandleGuard file(fs_, handle);
  std::uint8_t block[4096];
  for (;;) {
    std::size_t got = 0;
    if (fs_.Read(handle, block, sizeof block, &got) != 0) return false;
    if (got == 0) return true;
    bytes->append(reinterpret_cast<const char*>(block), got);
    if (bytes->size() > kPutBackBytes) return false;
  }
}

void DosFile::PutBack(const std::string& bytes) {
  FsHandle handle = kNoFsHandle;
  if (fs_.OpenExisting(target_.folder.get(), target_.name, &handle) != 0) {
    return;
  }
  const HandleGuard file(fs_, handle);
  if (WriteAll(handle, bytes) == 0 && fs_.Truncate(handle, bytes.size()) == 0) {
    fs_.Sync(handle);
  }
}

// The plain save: the existing file opened for writing (held, so that no
// other save writes it meanwhile) and its old content read; then, in one
// moment, the new content written from its start, the file cut to its
// length and flushed. The write cannot be made atomic: the write and the
// cut back to back are the shortest a file can stand torn, and only an
// end that no process can answer (SIGKILL, a crash) strikes between them.
// Should they fail, the old content is put back. Set-user-ID and
// set-group-ID bits go first, as the system takes them from a file that
// anyone but the superuser writes: a saved file never keeps them.
DosCause DosFile::WriteInPlace() {
  if (!target_.exists || !kept_whole_) return Fail(DosCause::kWriteOther);
  HandleGuard file;
  EntryInfo now;
  int err = OpenHeld(&file, &now);
  if (err != 0) return Fail(CauseFromErrno(HostOp::kOpen, err));
  if (now.type != EntryType::kFile) return Fail(DosCause::kAccessDenied);
  const FsHandle handle = file.get();
  // Read under the hold, so that it is what this save replaces.
  std::string old;
  const bool have_old = ReadOld(&old);
  const EndHold hold(fs_);
  if ((now.mode & kSetIdBits) != 0) {
    // Without the right to change the mode, the system has dropped them
    // at the write already.
    fs_.ChangeMode(handle, now.mode & ~kSetIdBits);
  }
  err = WriteAll(handle, kept_);
  if (err == 0) err = fs_.Truncate(handle, kept_.size());
  if (err == 0) err = fs_.Sync(handle);
  if (err == 0) err = file.Reset();
  if (err != 0) {
    file.Reset();
    if (have_old) PutBack(old);
    return Fail(CauseFromErrno(HostOp::kWrite, err));
  }
  state_ = State::kCommitted;
  answer_ = DosCause::kNone;
  RemoveStaleNames();
  target_.folder.Reset();
  return answer_;
}

// Opens the target for writing in place, held; should the name have come
// to stand for another file while the hold was waited for (another save
// replaced it), that file is opened instead.
int DosFile::OpenHeld(HandleGuard* file, EntryInfo* info) {
  const FsHandle folder = target_.folder.get();
  int err = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    FsHandle handle = kNoFsHandle;
    err = fs_.OpenExisting(folder, target_.name, &handle);
    if (err != 0) return err;
    *file = HandleGuard(fs_, handle);
    err = fs_.FileInfo(handle, info);
    if (err != 0) return err;
    EntryInfo named;
    if (fs_.Lookup(folder, target_.name, &named) == 0 &&
        named.device == info->device && named.inode == info->inode) {
      return 0;
    }
  }
  return err;
}

// The target held shared while a replacement takes its name, so that a
// save writing it in place meanwhile finishes first; nothing when it
// cannot be held (it is gone, may not be read, or stays held).
HandleGuard DosFile::HoldTarget() {
  FsHandle handle = kNoFsHandle;
  if (!target_.exists ||
      fs_.OpenForReading(target_.folder.get(), target_.name, &handle) != 0) {
    return HandleGuard();
  }
  return HandleGuard(fs_, handle);
}

// A new file made under its name from the kept content, in one moment; a
// failure removes it again.
DosCause DosFile::WriteNew() {
  if (target_.exists || !kept_whole_) return Fail(DosCause::kWriteOther);
  const FsHandle folder = target_.folder.get();
  const EndHold hold(fs_);
  FsHandle handle = kNoFsHandle;
  int err = fs_.CreateExclusive(folder, target_.name, 0666, &handle);
  if (err != 0) return Fail(CauseFromErrno(HostOp::kCreate, err));
  HandleGuard file(fs_, handle);
  err = WriteAll(handle, kept_);
  if (err == 0) err = fs_.Sync(handle);
  if (err == 0) err = file.Reset();
  if (err != 0) {
    file.Reset();
    fs_.Remove(folder, target_.name);
    return Fail(CauseFromErrno(HostOp::kWrite, err));
  }
  state_ = State::kCommitted;
  err = fs_.SyncFolder(folder);
  answer_ = CauseFromErrno(HostOp::kWrite, err);
  RemoveStaleNames();
  target_.folder.Reset();
  return answer_;
}

}  // namespace kazmap::pc98
