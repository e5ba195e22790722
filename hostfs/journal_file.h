// The journals' files on the host: where they live, a writer that appends
// a record for each change of the point list and flushes it to the disk
// before it returns, and the reader. The format is session/journal.h.
//
// Journals live in $XDG_STATE_HOME/kazmap (else ~/.local/state/kazmap), a
// folder of the user's own (0700), each file private (0600) and named for
// its run alone (JournalFileName): a hash of the drive folder's real path
// and the target's name, so that no text from outside reaches a path.
#ifndef KAZMAP_HOSTFS_JOURNAL_FILE_H_
#define KAZMAP_HOSTFS_JOURNAL_FILE_H_

#include <span>
#include <string>
#include <vector>

#include "hostfs/file_read.h"
#include "hostfs/user_dirs.h"
#include "session/journal.h"

namespace kazmap::host {

inline constexpr FileKind kJournalFile{kMaxJournalBytes, "a journal"};

// $XDG_STATE_HOME/kazmap when that is an absolute path, else
// $HOME/.local/state/kazmap; empty without either.
std::string JournalFolder(const GetEnv& getenv_fn);

// The drive folder's identity in a journal's header: its real path, every
// link resolved, so that one folder named two ways is one drive. False,
// with the reason in *error, when it cannot be resolved.
bool DriveIdentity(const std::string& folder, std::string* identity,
                   std::string* error);

// Where the journal of the run `header` names lies in `folder`, and where
// a writer puts aside the journal of an earlier run that it replaces.
std::string JournalPath(const std::string& folder, const JournalHeader& header);
std::string PreviousJournalPath(const std::string& folder,
                                const JournalHeader& header);

// Reads the journal file at path whole (a regular file of at most
// kMaxJournalBytes) and replays it. Returns 0, or an errno value with the
// reason in *error as ReadWholeFile does (ENOENT: there is none).
int ReadJournalFile(const std::string& path, JournalContents* contents,
                    std::string* error);

// The journal of one run. It follows the point list as the host sees it:
// each call of Follow appends the changes since the last and flushes them
// (fdatasync) before it returns, so that a change Follow has reported is
// on the disk whatever happens next. Write and Flush are its two halves,
// for a caller with other work between them: a change Write has reported
// outlives the process (it is in the system's cache), one Flush has
// reported outlives the machine.
class JournalWriter {
 public:
  // Whether the journal already at the writer's path is this run's.
  enum class Start : std::uint8_t {
    // A new run: a journal there is an earlier run's; it is left as it is
    // until this run's first change, and then put aside at
    // PreviousJournalPath (one such, the latest) as this run's begins.
    kNew,
    // A run that goes on with that journal's points (a recovery): the
    // journal is replaced at the first change, and removed by Remove even
    // when this run has changed nothing.
    kRecovered,
  };

  // `start`: the points the list holds when the host begins to follow it
  // (none, or those a recovery or a file to go on with placed); nothing is
  // written while the list holds just those. The header must be within
  // the journal's limits (kMaxJournalIdentityBytes, kMaxJournalTargetBytes).
  JournalWriter(std::string folder, JournalHeader header,
                std::vector<editor::Point> start = {},
                Start kind = Start::kNew);
  ~JournalWriter();
  JournalWriter(const JournalWriter&) = delete;
  JournalWriter& operator=(const JournalWriter&) = delete;

  // Brings the journal up to `points`. The first change makes the folder
  // (0700, its own parents too) and writes the journal whole (the header
  // and a point added for each point) into a new file that then replaces
  // the path; later ones are appended, one write and one fdatasync a call.
  // A journal that would pass kMaxJournalChanges is written whole afresh.
  // On a failure returns false with one line in *error (a full disk, a
  // folder that is not the user's own); the journal stays as the last
  // good call left it (a part written is cut off again), and every later
  // call returns false at once with the same line.
  bool Follow(std::span<const editor::Point> points, std::string* error);
  // Follow's first half: the changes appended, not yet flushed (the first
  // change, which makes the file, is flushed whole as ever).
  bool Write(std::span<const editor::Point> points, std::string* error);
  // Follow's second half: what Write appended flushed to the disk; nothing
  // to do when all is. A failure cuts the unflushed records off again.
  bool Flush(std::string* error);
  // Whether something Write appended waits for Flush.
  bool unflushed() const { return flushed_size_ != size_; }

  // The run has written its file: the journal goes (when this writer wrote
  // it, or it was the recovered one). False, with the reason, when it
  // cannot be removed.
  bool Remove(std::string* error);

  // A smaller bound than kMaxJournalChanges before the journal is written
  // afresh, so that a test reaches it in a few changes.
  void LimitChanges(std::size_t changes) { max_changes_ = changes; }

  const std::string& path() const { return path_; }
  // Whether this writer has written the journal at path().
  bool written() const { return fd_ >= 0; }

 private:
  bool Fail(const std::string& what, int cause, std::string* error);
  bool OpenFolder(std::string* error);
  bool WriteWhole(std::span<const editor::Point> points, std::string* error);
  // Cuts the file back to `size` bytes after a failed write or flush.
  bool CutBack(long long size, int cause, std::string* error);

  std::string folder_;
  JournalHeader header_;
  std::string name_;
  std::string path_;
  std::vector<editor::Point> held_;  // the list as the journal has it
  Start kind_;
  int folder_fd_ = -1;
  int fd_ = -1;
  std::size_t changes_ = 0;  // the changes in the file
  std::size_t max_changes_ = kMaxJournalChanges;
  long long size_ = 0;          // its bytes, all of them whole records
  long long flushed_size_ = 0;  // the part of them on the disk
  std::string failure_;
};

}  // namespace kazmap::host

#endif  // KAZMAP_HOSTFS_JOURNAL_FILE_H_
