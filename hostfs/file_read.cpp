/*
 * Reads host files in two ways: whole into a string under a size limit, or a block at a time as
 * bytes are asked for. ReadWholeFile checks the entry, opens it and leaves the reading to
 * ReadWholeStream; failures in both go through Refuse, which sets the message and hands back the
 * errno value. InputFile gets its descriptor from OpenForReading, which refuses folders but lets
 * pipes and devices through.
 */
#include "hostfs/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hostfs/signals.h"
#include "session/front_end.h"

namespace kazmap::host {

namespace {

// What an entry that is no regular file is, for its refusal.
const char* EntryKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

std::string TooLarge(const FileKind& kind) {
  return "it is larger than " + std::to_string(kind.limit) +
         " bytes, more than " + kind.name + " holds";
}

int Refuse(int err, const std::string& why, std::string* error) {
  *error = why;
  return err;
}

}  // namespace

int ReadWholeFile(const std::string& path, const FileKind& kind,
                  std::string* bytes, std::string* error) {
  bytes->clear();
  // Looked at before it is opened, so that no device is opened at all,
  // and again once opened, in case another entry took its place.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) {
    return Refuse(errno, std::strerror(errno), error);
  }
  auto not_regular = [&](mode_t mode) {
    return Refuse(
        S_ISDIR(mode) ? EISDIR : ENODEV,
        std::string("it is ") + EntryKind(mode) + ", not a regular file",
        error);
  };
  if (!S_ISREG(named.st_mode)) return not_regular(named.st_mode);
  if (static_cast<std::uint64_t>(named.st_size) > kind.limit) {
    return Refuse(EFBIG, TooLarge(kind), error);
  }
  // Should a FIFO have taken the file's place since the stat, O_NONBLOCK keeps the open from
  // waiting for a writer, and O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return Refuse(errno, std::strerror(errno), error);
  struct stat opened {};
  int err = ::fstat(fd, &opened) != 0 ? errno : 0;
  if (err == 0 && !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return not_regular(opened.st_mode);
  }
  bytes->reserve(static_cast<std::size_t>(opened.st_size));
  err = err != 0 ? Refuse(err, std::strerror(err), error)
                 : ReadWholeStream(fd, kind, bytes, error);
  ::close(fd);
  return err;
}

int ReadWholeStream(int fd, const FileKind& kind, std::string* bytes,
                    std::string* error) {
  bytes->clear();
  char block[16384];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, since later calls may change errno.
      const int err = errno;
      bytes->clear();
      return Refuse(err, std::strerror(err), error);
    }
    if (n == 0) return 0;
    // Exactly the limit is accepted: with a limit of 10, ten bytes pass and an eleventh refuses
    // the file. A refusal leaves no partial content behind.
    if (bytes->size() + static_cast<std::size_t>(n) > kind.limit) {
      bytes->clear();
      return Refuse(EFBIG, TooLarge(kind), error);
    }
    bytes->append(block, static_cast<std::size_t>(n));
  }
}

int OpenForReading(const std::string& path, std::string* error, bool* regular) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  // A folder can be opened read-only, so it is caught here. If fstat fails, the zeroed mode is no
  // folder and errno gives the reason.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    *error = std::strerror(S_ISDIR(st.st_mode) ? EISDIR : errno);
    ::close(fd);
    return -1;
  }
  if (regular != nullptr) *regular = S_ISREG(st.st_mode);
  return fd;
}

std::unique_ptr<InputFile> InputFile::Open(const std::string& path,
                                           std::string* error) {
  const int fd = OpenForReading(path, error);
  if (fd < 0) return nullptr;
  return std::unique_ptr<InputFile>(new InputFile(fd));
}

InputFile::~InputFile() { ::close(fd_); }

std::optional<std::uint8_t> InputFile::Next() {
  if (at_ == held_) {
    if (ended_) return std::nullopt;
    // A pipe may keep the run waiting here: an end asked for stops it.
    if (!WaitReadable(fd_)) {
      throw HostStop{HostStop::Reason::kEnded, "", EndSignal()};
    }
    ssize_t n;
    do {
      n = ::read(fd_, block_.data(), block_.size());
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      // The end is remembered, so later calls do not read again; a terminal could otherwise
      // deliver more after its end of input.
      ended_ = true;
      return std::nullopt;
    }
    at_ = 0;
    held_ = static_cast<std::size_t>(n);
  }
  return block_[at_++];
}

}  // namespace kazmap::host
