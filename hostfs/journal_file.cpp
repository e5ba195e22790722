/*
 * Turns successive point lists into a journal on the disk and finds and reads such journals back.
 * Write compares the new list with held_, then either appends the differences at size_ or has
 * WriteWhole build a replacement file; Flush moves flushed_size_ up to size_ once the data is
 * down. Both halves stop at once when failure_ is set, and a failed append or flush goes through
 * CutBack, which sets it. Creating, renaming and removing go through folder_fd_, so OpenFolder has
 * to succeed before them.
 */
#include "hostfs/journal_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "session/settings.h"

namespace kazmap::host {

namespace {

constexpr std::string_view kPreviousEnding = ".previous";

// Every part of the path that is missing made as a folder of the user's
// alone, as the state folder's own are.
int MakeFolders(const std::string& path) {
  // Starts at 1 so that the leading slash never yields an empty part. For "/a/b" the parts made
  // are "/a" (at = 2) and "/a/b" (at = 4).
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    // EEXIST is also what a plain file at that place gives; OpenFolder's O_DIRECTORY catches that
    // case for the last part.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

bool WriteAll(int fd, std::string_view bytes, long long offset) {
  while (!bytes.empty()) {
    // The offset is passed each time, so the descriptor's own position plays no part. If 10 of 24
    // bytes go in, the next turn writes the other 14 at offset + 10.
    const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write of nothing sets no errno, yet the callers report errno as the cause.
      if (put == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
    offset += put;
  }
  return true;
}

}  // namespace

std::string JournalFolder(const GetEnv& getenv_fn) {
  const char* state = getenv_fn("XDG_STATE_HOME");
  // An empty value fails this test just as a relative one does, and HOME is tried instead.
  if (state != nullptr && state[0] == '/') {
    return std::string(state) + "/kazmap";
  }
  const char* home = getenv_fn("HOME");
  if (home == nullptr || home[0] != '/') return "";
  return std::string(home) + "/.local/state/kazmap";
}

bool DriveIdentity(const std::string& folder, std::string* identity,
                   std::string* error) {
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) {
    *error = "cannot resolve the drive folder " + Quoted(folder) + ": " +
             std::strerror(errno);
    return false;
  }
  *identity = real;
  // realpath allocated the buffer itself, as it was given none.
  std::free(real);
  return true;
}

std::string JournalPath(const std::string& folder,
                        const JournalHeader& header) {
  return folder + "/" + JournalFileName(header);
}

std::string PreviousJournalPath(const std::string& folder,
                                const JournalHeader& header) {
  return JournalPath(folder, header) + std::string(kPreviousEnding);
}

int ReadJournalFile(const std::string& path, JournalContents* contents,
                    std::string* error) {
  std::string bytes;
  const int status = ReadWholeFile(path, kJournalFile, &bytes, error);
  // On a failed read *contents stays as the caller had it.
  if (status == 0) *contents = ReadJournal(bytes);
  return status;
}

// The order of the members matters: name_ is computed from header_, not from the moved-from
// parameter, and path_ from folder_ and name_. Nothing on the disk is touched here.
JournalWriter::JournalWriter(std::string folder, JournalHeader header,
                             std::vector<editor::Point> start, Start kind)
    : folder_(std::move(folder)),
      header_(std::move(header)),
      name_(JournalFileName(header_)),
      path_(folder_ + "/" + name_),
      held_(std::move(start)),
      kind_(kind) {}

// Closes the descriptors only; a journal that Remove has not taken away stays for a later
// recovery.
JournalWriter::~JournalWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

bool JournalWriter::Fail(const std::string& what, int cause,
                         std::string* error) {
  // The line is kept as well as returned, because Write and Flush repeat it on later calls.
  // Callers that clean up first save errno beforehand, since close and unlinkat may change it.
  failure_ = "cannot " + what + " " + Quoted(path_) + ": " +
             (cause != 0 ? std::strerror(cause) : "");
  *error = failure_;
  return false;
}

bool JournalWriter::OpenFolder(std::string* error) {
  // The descriptor is kept for the writer's life, so later calls work in the folder that was
  // checked, even if its path has since come to name another.
  if (folder_fd_ >= 0) return true;
  if (folder_.empty() || folder_[0] != '/') {
    failure_ = "cannot keep a journal: no state folder (set HOME)";
    *error = failure_;
    return false;
  }
  if (const int cause = MakeFolders(folder_)) {
    return Fail("make the folder of", cause, error);
  }
  // The folder itself, not a link put in its place; the user's own, and
  // private.
  const int fd =
      ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Fail("open the folder of", errno, error);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int cause = errno;
    ::close(fd);
    return Fail("open the folder of", cause, error);
  }
  // Owner and mode are checked on the open descriptor rather than the path, so the folder cannot
  // be swapped between check and use.
  if (st.st_uid != ::geteuid()) {
    ::close(fd);
    failure_ = "cannot keep the journal " + Quoted(path_) +
               ": its folder is not the user's own";
    *error = failure_;
    return false;
  }
  // Any bit for group or others counts: 0755 & 077 is 055, so the mode becomes 0700, while 0700
  // gives 0 and is left.
  if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0) {
    const int cause = errno;
    ::close(fd);
    return Fail("make private the folder of", cause, error);
  }
  folder_fd_ = fd;
  return true;
}

bool JournalWriter::WriteWhole(std::span<const editor::Point> points,
                               std::string* error) {
  // Checked before OpenFolder, so a header over the limits leaves no folder behind.
  if (header_.drive.size() > kMaxJournalIdentityBytes ||
      header_.target.size() > kMaxJournalTargetBytes) {
    failure_ = "cannot keep a journal: the drive folder's path is too long";
    *error = failure_;
    return false;
  }
  if (!OpenFolder(error)) return false;
  // A new file beside the journal, named by this process, made whole and
  // flushed before it takes the journal's place.
  static unsigned serial = 0;
  std::string temp;
  int fd = -1;
  // Only a name already taken is worth another try, with the next serial; any other error ends the
  // loop with errno intact for Fail.
  for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
    temp = "." + name_ + "." + std::to_string(::getpid()) + "-" +
           std::to_string(++serial);
    fd = ::openat(folder_fd_, temp.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return Fail("write", errno, error);
  const std::string bytes = EncodeJournal(header_, ChangesBetween({}, points));
  // The umask may have taken bits from the mode given to openat; fchmod sets 0600 exactly. The
  // flush comes before the rename, so the journal's name never passes to a file whose data may not
  // be on the disk.
  if (::fchmod(fd, 0600) != 0 || !WriteAll(fd, bytes, 0) ||
      ::fdatasync(fd) != 0) {
    const int cause = errno;
    ::close(fd);
    ::unlinkat(folder_fd_, temp.c_str(), 0);
    return Fail("write", cause, error);
  }
  // An earlier run's journal, not taken up, is put aside rather than lost.
  if (fd_ < 0 && kind_ == Start::kNew) {
    // Done only while fd_ is unset: a later rewrite replaces this writer's own journal, which must
    // not overwrite the earlier run's at the previous name.
    const std::string previous = name_ + std::string(kPreviousEnding);
    if (::renameat(folder_fd_, name_.c_str(), folder_fd_, previous.c_str()) !=
            0 &&
        errno != ENOENT) {
      const int cause = errno;
      ::close(fd);
      ::unlinkat(folder_fd_, temp.c_str(), 0);
      return Fail("put aside", cause, error);
    }
  }
  // The rename swaps the files in one step, and the fsync of the folder makes the new name itself
  // last.
  if (::renameat(folder_fd_, temp.c_str(), folder_fd_, name_.c_str()) != 0 ||
      ::fsync(folder_fd_) != 0) {
    const int cause = errno;
    ::close(fd);
    ::unlinkat(folder_fd_, temp.c_str(), 0);
    return Fail("write", cause, error);
  }
  // The old descriptor now refers to a file the rename has replaced; fd stays valid, as a rename
  // does not affect open descriptors.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  size_ = static_cast<long long>(bytes.size());
  flushed_size_ = size_;
  changes_ = points.size();
  held_.assign(points.begin(), points.end());
  return true;
}

bool JournalWriter::Follow(std::span<const editor::Point> points,
                           std::string* error) {
  return Write(points, error) && Flush(error);
}

bool JournalWriter::Write(std::span<const editor::Point> points,
                          std::string* error) {
  if (!failure_.empty()) {
    *error = failure_;
    return false;
  }
  if (std::equal(points.begin(), points.end(), held_.begin(), held_.end())) {
    return true;
  }
  const std::vector<JournalChange> changes = ChangesBetween(held_, points);
  // With a bound of 8 and 7 changes in the file, one more is appended, but two would make 9 and
  // cause a rewrite. The rewrite brings the count down to the number of points.
  if (fd_ < 0 || changes_ + changes.size() > max_changes_) {
    // The file made afresh replaces the old one: what waited for a flush
    // there goes with it, and the new one is flushed whole.
    return WriteWhole(points, error);
  }
  std::string bytes;
  for (const JournalChange& c : changes) bytes += EncodeJournalChange(c);
  // size_ moves only after the whole batch is in, so on a failure it still marks the end of the
  // last good record.
  if (!WriteAll(fd_, bytes, size_)) return CutBack(size_, errno, error);
  size_ += static_cast<long long>(bytes.size());
  changes_ += changes.size();
  held_.assign(points.begin(), points.end());
  return true;
}

bool JournalWriter::Flush(std::string* error) {
  if (!failure_.empty()) {
    *error = failure_;
    return false;
  }
  if (!unflushed()) return true;
  if (::fdatasync(fd_) != 0) return CutBack(flushed_size_, errno, error);
  flushed_size_ = size_;
  return true;
}

// Returns false on both paths, because it is called after a write or flush has already failed and
// ends by recording that failure.
bool JournalWriter::CutBack(long long size, int cause, std::string* error) {
  // What went in of the records after `size` is cut off again, so that the
  // next record follows the last whole one on the disk.
  if (::ftruncate(fd_, size) != 0) {
    Fail("write", cause, error);
    failure_ += "; the journal may end in a part of a record";
    *error = failure_;
    return false;
  }
  return Fail("write", cause, error);
}

bool JournalWriter::Remove(std::string* error) {
  if (fd_ < 0 && kind_ != Start::kRecovered) return true;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // A recovered run that changed nothing has not opened the folder yet.
  if (!OpenFolder(error)) return false;
  if (::unlinkat(folder_fd_, name_.c_str(), 0) != 0 && errno != ENOENT) {
    return Fail("remove", errno, error);
  }
  if (::fsync(folder_fd_) != 0) return Fail("remove", errno, error);
  // Nothing is left to remove once it has gone.
  kind_ = Start::kNew;
  return true;
}

}  // namespace kazmap::host
