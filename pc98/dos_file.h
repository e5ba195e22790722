// A DOS file opened for writing: the save of the drive's file system
// (drives/file_save.h) as the DOS file layer answers for it, each failure
// its DOS cause. The content goes out as the program's buffer fills
// (WriteOut) and reaches the target's name whole at Commit, or never.
#ifndef KAZMAP_PC98_DOS_FILE_H_
#define KAZMAP_PC98_DOS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "drives/file_save.h"
#include "pc98/dos_errors.h"

namespace kazmap::pc98 {

class DosFile {
 public:
  // Opens the file for writing to the target (DosFiles::OpenForWriting
  // has found and admitted it). A refusal returns its cause and leaves
  // nothing behind.
  static DosCause Open(FileSystem& fs, SaveTarget target,
                       std::unique_ptr<DosFile>* file);

  // Appends bytes to the content (FileSave::Add); pending() of them have
  // not gone out yet.
  void Add(std::uint8_t byte) { save_->Add(byte); }
  std::size_t pending() const { return save_->pending(); }
  // Sends the pending bytes on. A failure discards the file (the target
  // stays as it was) and returns its cause; kDiskFull when fewer bytes
  // were stored than asked.
  DosCause WriteOut() { return CauseOf(save_->WriteOut()); }
  // Appends the bytes and sends them on.
  DosCause Write(const std::uint8_t* data, std::size_t size) {
    save_->Add(data, size);
    return WriteOut();
  }
  // Puts the content under the target's name (FileSave::Commit). Once
  // committed or failed, returns the same answer.
  DosCause Commit() { return CauseOf(save_->Commit()); }
  // Gives the file up: whatever was made goes, the target stays.
  void Discard() { save_->Discard(); }

  bool open() const { return save_->open(); }
  FileSave::Way way() const { return save_->way(); }
  // The host name of the file that Commit replaces or creates.
  const std::string& target_name() const { return save_->target_name(); }
  // The hidden temporary file's name (FileSave::Way::kTemporary only).
  const std::string& temporary() const { return save_->temporary(); }

 private:
  explicit DosFile(std::unique_ptr<FileSave> save) : save_(std::move(save)) {}
  static DosCause CauseOf(const SaveError& error) {
    return CauseFromErrno(error.op, error.err);
  }

  std::unique_ptr<FileSave> save_;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_DOS_FILE_H_
