#include "pc98/dos_file.h"

#include <utility>

namespace kazmap::pc98 {

DosFile::DosFile(FileSystem& fs, HandleGuard folder, HandleGuard file,
                 std::string target, std::string temporary)
    : fs_(fs),
      folder_(std::move(folder)),
      file_(std::move(file)),
      target_(std::move(target)),
      temporary_(std::move(temporary)) {}

DosFile::~DosFile() { Discard(); }

void DosFile::Discard() {
  if (state_ != State::kOpen) return;
  file_.Reset();
  fs_.Remove(folder_.get(), temporary_);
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
    const int err = fs_.Write(file_.get(), data, size, &written);
    if (err != 0) return Fail(CauseFromErrno(HostOp::kWrite, err));
    if (written == 0) return Fail(DosCause::kDiskFull);
    data += written;
    size -= written;
  }
  return DosCause::kNone;
}

DosCause DosFile::Commit() {
  if (state_ != State::kOpen) return answer_;
  int err = fs_.Sync(file_.get());
  if (err != 0) return Fail(CauseFromErrno(HostOp::kWrite, err));
  err = file_.Reset();
  if (err != 0) return Fail(CauseFromErrno(HostOp::kWrite, err));
  err = fs_.Rename(folder_.get(), temporary_, folder_.get(), target_);
  if (err != 0) return Fail(CauseFromErrno(HostOp::kWrite, err));
  state_ = State::kCommitted;
  // The new file is in place; a folder that cannot be flushed still means
  // the rename may not survive a crash, so it is reported.
  err = fs_.SyncFolder(folder_.get());
  answer_ = CauseFromErrno(HostOp::kWrite, err);
  folder_.Reset();
  return answer_;
}

}  // namespace kazmap::pc98
