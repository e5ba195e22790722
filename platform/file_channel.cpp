/*
 * Moves printed bytes from a numbered channel into a disk file that replaces its target only at a
 * normal end. Open checks the number, opens the DOS file and enters the channel in the runtime's
 * table; WriteByte then fills the buffer, and Close either commits or drops what was collected.
 * The channel owns the file, and a null file_ marks it closed. DOS causes pass through
 * FileErrorNumber, and raising an error leaves the calling method for good.
 */
#include "platform/file_channel.h"

#include <utility>

#include "platform/services.h"

namespace kazmap::platform {

namespace {

using pc98::DosCause;

}  // namespace

// The one table from DOS causes to run-time errors.
int FileErrorNumber(DosCause cause) {
  switch (cause) {
    case DosCause::kNone:
      return 0;
    case DosCause::kBadName:
      return Number(ErrorNumber::kBadFileName);
    case DosCause::kNoDrive:
    case DosCause::kUnknownUnit:
      return Number(ErrorNumber::kDeviceUnavailable);
    case DosCause::kPathNotFound:
      return Number(ErrorNumber::kPathNotFound);
    case DosCause::kAccessDenied:
    case DosCause::kReadOnly:
    case DosCause::kCreateRefused:
    case DosCause::kWriteOther:
      return Number(ErrorNumber::kPathAccessError);
    case DosCause::kSharing:
    case DosCause::kWriteProtected:
      return Number(ErrorNumber::kWriteProtected);
    case DosCause::kNotReady:
      return Number(ErrorNumber::kDiskNotReady);
    case DosCause::kWriteFault:
      return Number(ErrorNumber::kDeviceFault);
    case DosCause::kUnknownMedia:
      return Number(ErrorNumber::kDiskMediaError);
    case DosCause::kCriticalOther:
      return Number(ErrorNumber::kDeviceIoError);
    case DosCause::kDirectoryFull:
    case DosCause::kNoHandle:
      return Number(ErrorNumber::kTooManyFiles);
    case DosCause::kNoMemory:
      return Number(ErrorNumber::kOutOfMemory);
    case DosCause::kDiskFull:
      return Number(ErrorNumber::kDiskFull);
  }
  return Number(ErrorNumber::kPathAccessError);
}

std::unique_ptr<FileChannel> FileChannel::Open(Services& services, int number,
                                               std::string_view sjis_name,
                                               CallSite site) {
  ChannelTable& table = services.runtime.channels();
  if (number <= 0 || number >= ChannelTable::kCount) {
    services.runtime.RaiseError(ErrorNumber::kBadFileNumber, site);
  }
  if (table.Get(number) != nullptr) {
    services.runtime.RaiseError(ErrorNumber::kFileAlreadyOpen, site);
  }
  std::unique_ptr<pc98::DosFile> file;
  const DosCause cause =
      services.machine.files.OpenForWriting(sjis_name, &file);
  if (cause != DosCause::kNone) {
    services.runtime.RaiseError(FileErrorNumber(cause), site);
  }
  std::unique_ptr<FileChannel> channel(
      new FileChannel(services, number, std::move(file), site));
  // The table keeps a plain pointer while the caller owns the channel, so the destructor has to
  // take it out again.
  table.Attach(number, channel.get());
  return channel;
}

FileChannel::FileChannel(Services& services, int number,
                         std::unique_ptr<pc98::DosFile> file, CallSite site)
    : services_(services),
      number_(number),
      file_(std::move(file)),
      site_(site) {}

FileChannel::~FileChannel() { LeaveTable(); }

void FileChannel::LeaveTable() {
  ChannelTable& table = services_.runtime.channels();
  // Another channel may hold the number by now: when a closed channel's variable is assigned a new
  // Open of number 1, the new one is attached before the old is destroyed.
  if (table.Get(number_) == this) table.Detach(number_);
}

void FileChannel::Fail(DosCause cause) {
  // The file is closed before the error is raised, so that the end
  // sequence the error starts finds nothing left to close.
  file_.reset();
  LeaveTable();
  // site_ is the routine that opened the channel; WriteByte and Close take none, so their failures
  // are reported there too.
  services_.runtime.RaiseError(FileErrorNumber(cause), site_);
}

void FileChannel::WriteOut() {
  // The new content starts from empty, so the first write-out needs no
  // cut: whatever the previous file held is replaced whole at the close.
  const DosCause cause = file_->WriteOut();
  if (cause != DosCause::kNone) Fail(cause);
}

void FileChannel::WriteByte(std::uint8_t b) {
  if (file_ == nullptr) {
    services_.runtime.RaiseError(ErrorNumber::kBadFileNumber, site_);
  }
  // Tested before the byte is added, so byte 513 sends out the first 512, and a full buffer with
  // nothing after it waits for Close.
  if (file_->pending() == kBufferBytes) WriteOut();
  file_->Add(b);
}

void FileChannel::Close() {
  if (file_ == nullptr) return;
  LeaveTable();
  if (services_.runtime.ending().kind != Ending::Kind::kNormal) {
    // An error or a break: what was printed is incomplete, so the previous
    // file is kept.
    file_.reset();
    return;
  }
  // With nothing pending the commit still runs, so a channel opened and never printed to leaves an
  // empty file.
  if (file_->pending() > 0) WriteOut();
  const DosCause cause = file_->Commit();
  if (cause != DosCause::kNone) Fail(cause);
  file_.reset();
}

void CheckWritable(Services& services, std::string_view sjis_name,
                   CallSite site) {
  // No channel number is involved, so the errors 52 and 55 of Open cannot come from here.
  const DosCause cause = services.machine.files.CheckWritable(sjis_name);
  if (cause != DosCause::kNone) {
    services.runtime.RaiseError(FileErrorNumber(cause), site);
  }
}

}  // namespace kazmap::platform
