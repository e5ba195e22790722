// One file being saved, so that the target's name never shows a file that
// is not whole and nothing else is left behind: the way every drive saves,
// over the file calls of its file system and the calls of its process.
//
// The new content normally goes to a file without a name in the target's
// folder (or, where the file system has none, to a hidden temporary file
// with a random name, marked for removal should the process be ended),
// and Commit gives it the target's name at once, with the replaced file's
// owner, group and permission bits. Where such a replacement could not
// keep what the user has, the file is written in place instead, as the
// plain DOS save writes it: the existing file has other hard links, its
// owner or group could not be given to a new file, its folder takes no
// new entry while the file itself may be written, or the disk has no room
// (or no free file) for a second copy. The content is kept in memory for
// that until Commit (up to kKeptBytes for a replacement), and that copy is
// also the buffer it goes out of to the replacement, block by block as
// WriteOut asks: so the bytes are held twice at most, here and in the new
// file. A write in place cannot be atomic; it is held against other saves
// of the file (drives/file_system.h), and a replacement holds the file it
// replaces while it takes its name, so that two saves never write one file
// at once. After each save, the temporary names that earlier saves killed
// outright left in the folder go, each only when no process holds it.
#ifndef KAZMAP_DRIVES_FILE_SAVE_H_
#define KAZMAP_DRIVES_FILE_SAVE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "drives/file_system.h"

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

// Why a save failed: what it was doing, and the errno value (0: it did
// not fail).
struct SaveError {
  HostOp op = HostOp::kWrite;
  int err = 0;
};

// The process whose save made a temporary name of this form (one such a
// save may have left behind), or -1 for a name that is none.
std::int64_t TemporaryNameProcess(std::string_view name);

class FileSave {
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

  // Opens the save of the target on fs, choosing the way. A refusal
  // returns its cause and leaves nothing behind.
  static SaveError Open(FileSystem& fs, SaveTarget target,
                        std::unique_ptr<FileSave>* save);
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;
  // Without a successful Commit the target stays as it was and nothing is
  // left.
  ~FileSave();

  // Appends bytes to the content; nothing reaches the disk before
  // WriteOut.
  void Add(std::uint8_t byte) { content_.push_back(static_cast<char>(byte)); }
  void Add(const std::uint8_t* data, std::size_t size) {
    content_.append(reinterpret_cast<const char*>(data), size);
  }
  // The bytes added since the last WriteOut.
  std::size_t pending() const { return content_.size() - sent_; }
  // Sends the pending bytes on to the new content's file (kept for Commit
  // when the file is written in place). A failure discards the file (the
  // target stays as it was) and returns its cause; a full disk (ENOSPC)
  // when fewer bytes were stored than asked.
  SaveError WriteOut();
  // Writes out what is pending, then puts the content under the target's
  // name, flushed to the disk, and flushes the folder. A failure before
  // the name is given leaves the target as it was. Once committed or
  // failed, returns the same answer.
  SaveError Commit();
  // Gives the save up: whatever was made goes, the target stays.
  void Discard();

  bool open() const { return state_ == State::kOpen; }
  Way way() const { return way_; }
  // The host name, in the file's folder, of the file that Commit replaces
  // or creates (a symbolic link's target, when the name is a link).
  const std::string& target_name() const { return target_.name; }
  // The hidden temporary file's name (kTemporary only; empty otherwise).
  const std::string& temporary() const { return temporary_; }

 private:
  enum class State : std::uint8_t { kOpen, kCommitted, kFailed };

  FileSave(FileSystem& fs, SaveTarget target);
  SaveError Start();
  SaveError Fail(HostOp op, int err);
  int MakeTemporary(std::uint32_t mode, FsHandle* handle);
  std::string FreshName();
  bool KeepOwnerAndMode();
  // Gives up the unnamed or temporary file; the content is written in
  // place at Commit.
  void TurnInPlace();
  void DropReplacement();
  SaveError CommitReplacement();
  void RemoveStaleNames();
  SaveError NameOverTarget();
  SaveError WriteInPlace();
  int OpenHeld(HandleGuard* file, EntryInfo* info);
  HandleGuard HoldTarget();
  SaveError WriteNew();
  int WriteAll(FsHandle file, const char* data, std::size_t size);
  bool ReadOld(std::string* bytes);
  void PutBack(const std::string& bytes);
  SaveError Committed(int err);

  FileSystem& fs_;
  SaveTarget target_;
  Way way_ = Way::kUnnamed;
  HandleGuard file_;
  std::string temporary_;
  // The content: all of it while it may still be needed for a write in
  // place or under the name, else only what is pending.
  std::string content_;
  std::size_t sent_ = 0;  // of content_, the bytes written out
  bool kept_whole_ = true;
  State state_ = State::kOpen;
  SaveError answer_;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_DRIVES_FILE_SAVE_H_
