// A DOS file opened for writing, saved safely: its bytes go to a temporary
// file beside the target, which Commit flushes and renames over the
// target, so that a failure at any point leaves the previous file as it
// was and no temporary file behind.
#ifndef KAZMAP_PC98_DOS_FILE_H_
#define KAZMAP_PC98_DOS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc98/dos_errors.h"
#include "pc98/file_system.h"

namespace kazmap::pc98 {

class DosFile {
 public:
  // Takes over the open temporary file `file`, named `temporary` in
  // `folder`, which replaces `target` in the same folder at Commit.
  DosFile(FileSystem& fs, HandleGuard folder, HandleGuard file,
          std::string target, std::string temporary);
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  // Without a successful Commit the temporary file is removed and the
  // target stays as it was.
  ~DosFile();

  // Appends the bytes. A failure discards the file (the target stays as
  // it was) and returns its cause; kDiskFull when fewer bytes were stored
  // than asked.
  DosCause Write(const std::uint8_t* data, std::size_t size);
  // Flushes the file to the disk and renames it over the target, then
  // flushes the folder. A failure before the rename discards the file and
  // leaves the target as it was. Once committed or failed, returns the same
  // answer.
  DosCause Commit();
  // Gives the file up: the temporary file goes, the target stays.
  void Discard();
  // Discards the file with that cause; returns it.
  DosCause Fail(DosCause cause);

  bool open() const { return state_ == State::kOpen; }
  // The host names, in the file's folder, of the file that Commit replaces
  // or creates (a symbolic link's target, when the name is a link) and of
  // the temporary file the bytes go to until then.
  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temporary_; }

 private:
  enum class State : std::uint8_t { kOpen, kCommitted, kFailed };

  FileSystem& fs_;
  HandleGuard folder_;
  HandleGuard file_;
  std::string target_;
  std::string temporary_;
  State state_ = State::kOpen;
  DosCause answer_ = DosCause::kNone;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_DOS_FILE_H_
