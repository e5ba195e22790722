/*
 * Two ways to get at a file's bytes. ReadWholeFile gathers everything into a string through stdio,
 * while InputFile hands out one byte per call from a block that it refills with read.
 * InputFile::Open takes its descriptor from OpenForReading, which turns folders away, and the
 * object then owns it until its destructor closes it.
 */
#include "host/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/front_end.h"
#include "host/signals.h"

namespace kazmap::host {

bool ReadWholeFile(const std::string& path, std::string* bytes,
                   std::string* error) {
  bytes->clear();
  // Read with stdio, whose read errors (a folder: EISDIR) are reported
  // rather than thrown as the stream library's would be.
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  char block[4096];
  std::size_t n;
  errno = 0;
  while ((n = std::fread(block, 1, sizeof block, in)) > 0) {
    bytes->append(block, n);
  }
  // Taken before fclose, which may change errno. A stream error that left errno at 0 is reported
  // as EIO, so that a failure never looks like success.
  const int err = std::ferror(in) ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(in);
  if (err != 0) {
    *error = std::strerror(err);
    return false;
  }
  return true;
}

int OpenForReading(const std::string& path, std::string* error, bool* regular) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  // Zeroed so that a failed fstat leaves a mode that is no folder's, and the reason below then
  // comes from errno.
  struct stat st {};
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
  // Both start at 0, so the first call reads a block.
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
    // End and failure both set ended_, so later calls return nothing without reading again.
    if (n <= 0) {
      ended_ = true;
      return std::nullopt;
    }
    at_ = 0;
    held_ = static_cast<std::size_t>(n);
  }
  return block_[at_++];
}

}  // namespace kazmap::host
