/*
 * Hands out a script's commands one at a time from a file descriptor. Open makes the object,
 * CheckAll may first pass over a regular file and rewind it, and Next then gives the commands;
 * both take their lines from ReadLine, which cuts them out of one block buffer. ReadLine returns
 * false at the end and on a failure alike, so its callers clear *error first and tell the two
 * apart by it.
 */
#include "run/script_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "hostfs/file_read.h"
#include "hostfs/signals.h"
#include "session/front_end.h"

namespace kazmap::host {

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

}  // namespace

std::unique_ptr<ScriptFile> ScriptFile::Open(const std::string& path,
                                             std::string* error) {
  bool regular = false;
  const int fd = OpenForReading(path, error, &regular);
  if (fd < 0) return nullptr;
  return std::unique_ptr<ScriptFile>(new ScriptFile(fd, regular));
}

ScriptFile::ScriptFile(int fd, bool regular)
    : fd_(fd), regular_(regular), buffer_(kReadBytes) {}

ScriptFile::~ScriptFile() { ::close(fd_); }

bool ScriptFile::ReadLine(std::string* line, std::string* error) {
  line->clear();
  if (at_end_) return false;
  ++number_;
  for (;;) {
    if (start_ == end_) {
      // A pipe may keep the run waiting here: an end asked for stops it.
      if (!WaitReadable(fd_)) {
        throw HostStop{HostStop::Reason::kEnded, "", EndSignal()};
      }
      ssize_t n;
      do {
        // The block may be overwritten: all of it has been taken, and the first part of an
        // unfinished line is already in *line.
        n = ::read(fd_, buffer_.data(), buffer_.size());
      } while (n < 0 && errno == EINTR);
      if (n < 0) {
        *error = "line " + std::to_string(number_) +
                 ": cannot be read: " + std::strerror(errno);
        at_end_ = true;
        return false;
      }
      if (n == 0) {
        at_end_ = true;
        // The last line needs no line end; an empty rest is no line.
        return !line->empty();
      }
      start_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const char* begin = buffer_.data() + start_;
    const auto* nl =
        static_cast<const char*>(std::memchr(begin, '\n', end_ - start_));
    const std::size_t take =
        nl != nullptr ? static_cast<std::size_t>(nl - begin) : end_ - start_;
    // Tested before appending, so *line never outgrows the limit and the subtraction cannot wrap:
    // at a limit of 4096, with 4000 bytes held and 200 more found, 96 are added for the message.
    if (line->size() + take > kMaxScriptLine) {
      line->append(begin, std::min(take, kMaxScriptLine - line->size()));
      *error = LongLineError(number_, *line);
      at_end_ = true;
      return false;
    }
    line->append(begin, take);
    start_ += take;
    // Without a line end the block is used up, and the loop reads another for the same line.
    if (nl != nullptr) {
      ++start_;
      return true;
    }
  }
}

bool ScriptFile::Rewind(std::string* error) {
  if (::lseek(fd_, 0, SEEK_SET) != 0) {
    *error = std::string("cannot be read again: ") + std::strerror(errno);
    return false;
  }
  // lseek moves only the descriptor; bytes left in the buffer would otherwise come before the
  // file's first line.
  start_ = end_ = 0;
  number_ = 0;
  at_end_ = false;
  return true;
}

bool ScriptFile::CheckAll(std::string* error) {
  if (!regular_) return true;
  std::string line;
  error->clear();
  while (ReadLine(&line, error)) {
    std::optional<ScriptCommand> c;
    if (!ParseScriptLine(line, number_, &c, error)) return false;
  }
  if (!error->empty()) return false;
  return Rewind(error);
}

bool ScriptFile::Next(ScriptCommand* command, std::string* error) {
  std::string line;
  error->clear();
  while (ReadLine(&line, error)) {
    std::optional<ScriptCommand> c;
    if (!ParseScriptLine(line, number_, &c, error)) {
      // Later calls then return false instead of going on after the refused line.
      at_end_ = true;
      return false;
    }
    if (c) {
      *command = std::move(*c);
      return true;
    }
  }
  return false;
}

}  // namespace kazmap::host
