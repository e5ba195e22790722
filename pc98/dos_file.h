// A DOS file opened for writing, saved so that the target's name never
// shows a file that is not whole and nothing else is left behind.
//
// The new content normally goes to a file without a name in the target's
// folder (or, where the file system has none, to a hidden temporary file
// with a random name, marked for removal should the process be ended),
// and Commit gives it the target's name at once. Where such a replacement
// could not keep what the user has, the file is written in place instead,
// as the plain DOS save writes it: the existing file has other hard links,
// its owner or group could not be given to a new file, its folder takes no
// new entry while the file itself may be written, or the disk has no room
// (or no free file) for a second copy. The whole content is kept in memory
// until Commit for that, besides going out block by block as it arrives.
// A write in place cannot be atomic; it is held against other saves of the
// file (drives/file_system.h), and a replacement holds the file it replaces
// while it takes its name, so that two saves never write one file at once.
#ifndef KAZMAP_PC98_DOS_FILE_H_
#define KAZMAP_PC98_DOS_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drives/file_system.h"
#include "pc98/dos_errors.h"

namespace kazmap::pc98 {

// Where a file is to be saved: its folder, its host name there, and what
// is there now.
struct SaveTarget {
  HandleGuard folder;
  std::string name;
  bool exists = false;
  EntryInfo info;  // of the existing file
  // Whether the folder may take a new entry (a replacement needs that; an
  // existing file can still be written in place without it).
  bool folder_writable = true;
};

// The process whose save made a temporary name of this form, or -1 for a
// name that is none.
std::int64_t StaleNameProcess(std::string_view name);

class DosFile {
 public:
  // How the new content reaches the target.
  enum class Way : std::uint8_t {
    kUnnamed,    // an unnamed file, given the name at Commit
    kTemporary,  // a hidden temporary file, renamed over the target
    kInPlace,    // the existing file rewritten from its start at Commit
    kNew,        // a new file made under the target's name at Commit
  };

  // The most the content may grow to and still be written in place should
  // a replacement fail late (the program's file is at most about 8 KiB).
  static constexpr std::size_t kKeptBytes = 64 * 1024;

  // Opens the file for writing to the target, choosing the way. A refusal
  // returns its cause and leaves nothing behind.
  static DosCause Open(FileSystem& fs, SaveTarget target,
                       std::unique_ptr<DosFile>* file);
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  // Without a successful Commit the target stays as it was and nothing is
  // left.
  ~DosFile();

  // Appends the bytes. A failure discards the file (the target stays as
  // it was) and returns its cause; kDiskFull when fewer bytes were stored
  // than asked.
  DosCause Write(const std::uint8_t* data, std::size_t size);
  // Puts the content under the target's name, flushed to the disk, then
  // flushes the folder. A failure before the name is given leaves the
  // target as it was. Once committed or failed, returns the same answer.
  DosCause Commit();
  // Gives the file up: whatever was made goes, the target stays.
  void Discard();
  // Discards the file with that cause; returns it.
  DosCause Fail(DosCause cause);

  bool open() const { return state_ == State::kOpen; }
  Way way() const { return way_; }
  // The host name, in the file's folder, of the file that Commit replaces
  // or creates (a symbolic link's target, when the name is a link).
  const std::string& target() const { return target_.name; }
  // The hidden temporary file's name (kTemporary only; empty otherwise).
  const std::string& temporary() const { return temporary_; }

 private:
  enum class State : std::uint8_t { kOpen, kCommitted, kFailed };

  DosFile(FileSystem& fs, SaveTarget target);
  DosCause Start();
  int MakeTemporary(std::uint32_t mode, FsHandle* handle);
  std::string FreshName();
  bool KeepOwnerAndMode();
  // Gives up the unnamed or temporary file; the content is written in
  // place at Commit.
  void TurnInPlace();
  void DropReplacement();
  DosCause CommitReplacement();
  void RemoveStaleNames();
  DosCause NameOverTarget();
  DosCause WriteInPlace();
  int OpenHeld(HandleGuard* file, EntryInfo* info);
  HandleGuard HoldTarget();
  DosCause WriteNew();
  int WriteAll(FsHandle file, const std::string& bytes);
  bool ReadOld(std::string* bytes);
  void PutBack(const std::string& bytes);

  FileSystem& fs_;
  SaveTarget target_;
  Way way_ = Way::kUnnamed;
  HandleGuard file_;
  std::string temporary_;
  // Everything written so far, while it may still be needed.
  std::string kept_;
  bool kept_whole_ = true;
  State state_ = State::kOpen;
  DosCause answer_ = DosCause::kNone;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_DOS_FILE_H_
