#include "drives/file_save.h"

#include <cerrno>
#include <utility>
#include <vector>

#include "drives/host_process.h"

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

// The answer of a save given up before it failed or was committed: a
// plain write failure.
constexpr SaveError kGivenUp{HostOp::kWrite, ECANCELED};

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

SaveError FileSave::Open(FileSystem& fs, SaveTarget target,
                         std::unique_ptr<FileSave>* save) {
  std::unique_ptr<FileSave> opened(new FileSave(fs, std::move(target)));
  const SaveError error = opened->Start();
  if (error.err != 0) return opened->Fail(error.op, error.err);
  *save = std::move(opened);
  return {};
}

FileSave::FileSave(FileSystem& fs, SaveTarget target)
    : fs_(fs), target_(std::move(target)) {}

FileSave::~FileSave() { Discard(); }

SaveError FileSave::Start() {
  const Identity who = fs_.process().Who();
  if (target_.exists) {
    // A replacement is another file: other hard links would keep the old
    // bytes, and it would be ours where we may not give it away.
    const bool other_links = target_.info.links > 1;
    const bool not_ours = who.uid != 0 && target_.info.uid != who.uid;
    if (other_links || not_ours || !target_.folder_writable) {
      way_ = Way::kInPlace;
      return {};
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
      return {};
    }
    return {HostOp::kCreate, err};
  }
  file_ = HandleGuard(fs_, handle);
  if (target_.exists && !KeepOwnerAndMode()) TurnInPlace();
  return {};
}

// A name FreshName made: ".kazmap-", the process's number, "-", sixteen
// hexadecimal digits, ".tmp"; the process's number, or -1.
std::int64_t TemporaryNameProcess(std::string_view name) {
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
void FileSave::RemoveStaleNames() {
  const FsHandle folder = target_.folder.get();
  std::vector<std::string> names;
  if (fs_.List(folder, &names) != 0) return;
  int looked_at = 0;
  for (const std::string& name : names) {
    if (TemporaryNameProcess(name) < 0 || name == temporary_) continue;
    if (++looked_at > kStaleNamesPerSave) break;
    fs_.RemoveIfUnheld(folder, name);
  }
}

std::string FileSave::FreshName() {
  // The name begins with ".", which no DOS name can, so it never meets a
  // file the program names.
  return ".kazmap-" + std::to_string(fs_.process().Who().process) + "-" +
         Hex16(fs_.process().NameNumber()) + ".tmp";
}

int FileSave::MakeTemporary(std::uint32_t mode, FsHandle* handle) {
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
    const std::string name = FreshName();
    // Made and marked in one moment, so that no end between the two
    // leaves it behind.
    const EndHold hold(fs_.process());
    err = fs_.CreateExclusive(target_.folder.get(), name, mode, handle);
    if (err != 0) continue;
    err = fs_.process().MarkTemporary(target_.folder.get(), name);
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

bool FileSave::KeepOwnerAndMode() {
  EntryInfo made;
  if (fs_.FileInfo(file_.get(), &made) != 0) return false;
  const EntryInfo& old = target_.info;
  if ((made.uid != old.uid || made.gid != old.gid) &&
      fs_.ChangeOwner(file_.get(), old.uid, old.gid) != 0) {
    return false;
  }
  return fs_.ChangeMode(file_.get(), old.mode & 0777) == 0;
}

void FileSave::DropReplacement() {
  if (!temporary_.empty()) {
    const EndHold hold(fs_.process());
    file_.Reset();
    fs_.Remove(target_.folder.get(), temporary_);
    fs_.process().UnmarkTemporary(target_.folder.get(), temporary_);
    temporary_.clear();
  }
  // An unnamed file goes with its handle.
  file_.Reset();
}

void FileSave::TurnInPlace() {
  DropReplacement();
  way_ = Way::kInPlace;
}

void FileSave::Discard() {
  if (state_ != State::kOpen) return;
  DropReplacement();
  state_ = State::kFailed;
  if (answer_.err == 0) answer_ = kGivenUp;
}

SaveError FileSave::Fail(HostOp op, int err) {
  answer_ = {op, err};
  Discard();
  return answer_;
}

SaveError FileSave::WriteOut() {
  if (state_ != State::kOpen) return answer_.err != 0 ? answer_ : kGivenUp;
  const bool replacing = way_ == Way::kUnnamed || way_ == Way::kTemporary;
  if (replacing && kept_whole_ && content_.size() > kKeptBytes) {
    // Too much to write in place later: the replacement has to succeed.
    kept_whole_ = false;
  }
  if (!replacing) {
    sent_ = content_.size();
    return {};
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(content_.data());
  while (sent_ < content_.size()) {
    std::size_t written = 0;
    int err = fs_.Write(file_.get(), bytes + sent_, content_.size() - sent_,
                        &written);
    if (err == 0 && written == 0) err = ENOSPC;
    if (err != 0) {
      if (NoRoom(err) && target_.exists && kept_whole_) {
        // No room for a second copy: the existing file is rewritten.
        TurnInPlace();
        sent_ = content_.size();
        return {};
      }
      return Fail(HostOp::kWrite, err);
    }
    sent_ += written;
  }
  if (!kept_whole_) {
    // Only the replacement holds what went out.
    content_.clear();
    content_.shrink_to_fit();
    sent_ = 0;
  }
  return {};
}

SaveError FileSave::Commit() {
  if (state_ != State::kOpen) return answer_;
  if (pending() > 0 && WriteOut().err != 0) return answer_;
  switch (way_) {
    case Way::kUnnamed:
    case Way::kTemporary:
      return CommitReplacement();
    case Way::kInPlace:
      return WriteInPlace();
    case Way::kNew:
      return WriteNew();
  }
  return Fail(HostOp::kWrite, EINVAL);
}

// The content has the target's name: the folder's flush (or whatever
// failed after the name was given) is the save's answer, and stale names
// go.
SaveError FileSave::Committed(int err) {
  state_ = State::kCommitted;
  answer_ = {HostOp::kWrite, err};
  RemoveStaleNames();
  target_.folder.Reset();
  return answer_;
}

SaveError FileSave::CommitReplacement() {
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
    return Fail(HostOp::kWrite, err);
  }
  if (way_ == Way::kUnnamed) {
    const SaveError named = NameOverTarget();
    if (state_ != State::kOpen || way_ != Way::kUnnamed) return named;
  } else {
    {
      const HandleGuard held = HoldTarget();
      const EndHold hold(fs_.process());
      err = fs_.Rename(folder, temporary_, folder, target_.name);
      if (err == 0) {
        fs_.process().UnmarkTemporary(folder, temporary_);
        temporary_.clear();
      }
    }
    if (err != 0) {
      if (target_.exists && kept_whole_ && CannotReplace(err)) {
        TurnInPlace();
        return WriteInPlace();
      }
      return Fail(HostOp::kWrite, err);
    }
  }
  // The new file is in place; a close or a folder flush that fails still
  // means it may not survive a crash, so it is reported.
  state_ = State::kCommitted;
  err = file_.Reset();
  if (err == 0) err = fs_.SyncFolder(folder);
  return Committed(err);
}

// Gives the unnamed file the target's name: straight for a new file, else
// a fresh name first and a rename over the target, both in one moment.
// Returns with the file still open and unnamed-way when it has the name;
// otherwise the answer of whatever was done instead.
SaveError FileSave::NameOverTarget() {
  const FsHandle folder = target_.folder.get();
  int err = EEXIST;
  if (!target_.exists) {
    {
      const EndHold hold(fs_.process());
      err = fs_.Link(file_.get(), folder, target_.name);
    }
    if (err == 0) return {};
    if (err != EEXIST) {
      if (!CannotName(err) || !kept_whole_) return Fail(HostOp::kCreate, err);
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
    const EndHold hold(fs_.process());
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
  if (renamed) return {};
  if (target_.exists && kept_whole_ &&
      (CannotName(err) || CannotReplace(err))) {
    TurnInPlace();
    return WriteInPlace();
  }
  return Fail(HostOp::kWrite, err);
}

int FileSave::WriteAll(FsHandle file, const char* data, std::size_t size) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
  while (size > 0) {
    std::size_t written = 0;
    const int err = fs_.Write(file, bytes, size, &written);
    if (err != 0) return err;
    if (written == 0) return ENOSPC;
    bytes += written;
    size -= written;
  }
  return 0;
}

bool FileSave::ReadOld(std::string* bytes) {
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

void FileSave::PutBack(const std::string& bytes) {
  FsHandle handle = kNoFsHandle;
  if (fs_.OpenExisting(target_.folder.get(), target_.name, &handle) != 0) {
    return;
  }
  const HandleGuard file(fs_, handle);
  if (WriteAll(handle, bytes.data(), bytes.size()) == 0 &&
      fs_.Truncate(handle, bytes.size()) == 0) {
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
SaveError FileSave::WriteInPlace() {
  if (!target_.exists || !kept_whole_) return Fail(HostOp::kWrite, EINVAL);
  HandleGuard file;
  EntryInfo now;
  int err = OpenHeld(&file, &now);
  if (err != 0) return Fail(HostOp::kOpen, err);
  // Only a regular file is written in place.
  if (now.type != EntryType::kFile) return Fail(HostOp::kOpen, EACCES);
  const FsHandle handle = file.get();
  // Read under the hold, so that it is what this save replaces.
  std::string old;
  const bool have_old = ReadOld(&old);
  const EndHold hold(fs_.process());
  if ((now.mode & kSetIdBits) != 0) {
    // Without the right to change the mode, the system has dropped them
    // at the write already.
    fs_.ChangeMode(handle, now.mode & ~kSetIdBits);
  }
  err = WriteAll(handle, content_.data(), content_.size());
  if (err == 0) err = fs_.Truncate(handle, content_.size());
  if (err == 0) err = fs_.Sync(handle);
  if (err == 0) err = file.Reset();
  if (err != 0) {
    file.Reset();
    if (have_old) PutBack(old);
    return Fail(HostOp::kWrite, err);
  }
  return Committed(0);
}

// Opens the target for writing in place, held; should the name have come
// to stand for another file while the hold was waited for (another save
// replaced it), that file is opened instead.
int FileSave::OpenHeld(HandleGuard* file, EntryInfo* info) {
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
HandleGuard FileSave::HoldTarget() {
  FsHandle handle = kNoFsHandle;
  if (!target_.exists ||
      fs_.OpenForReading(target_.folder.get(), target_.name, &handle) != 0) {
    return HandleGuard();
  }
  return HandleGuard(fs_, handle);
}

// A new file made under its name from the kept content, in one moment; a
// failure removes it again.
SaveError FileSave::WriteNew() {
  if (target_.exists || !kept_whole_) return Fail(HostOp::kWrite, EINVAL);
  const FsHandle folder = target_.folder.get();
  const EndHold hold(fs_.process());
  FsHandle handle = kNoFsHandle;
  int err = fs_.CreateExclusive(folder, target_.name, 0666, &handle);
  if (err != 0) return Fail(HostOp::kCreate, err);
  HandleGuard file(fs_, handle);
  err = WriteAll(handle, content_.data(), content_.size());
  if (err == 0) err = fs_.Sync(handle);
  if (err == 0) err = file.Reset();
  if (err != 0) {
    file.Reset();
    fs_.Remove(folder, target_.name);
    return Fail(HostOp::kWrite, err);
  }
  state_ = State::kCommitted;
  return Committed(fs_.SyncFolder(folder));
}

}  // namespace kazmap::pc98
