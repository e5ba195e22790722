#include "kaztool/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kazmap::kaztool {

namespace fs = std::filesystem;

namespace {

bool Fail(std::string* error, const std::string& what, const std::string& path,
          int cause) {
  *error = "cannot " + what + " " + path + ": " + std::strerror(cause);
  return false;
}

}  // namespace

namespace {

// Reads fd to its end; 0, or the errno of the read that failed.
int ReadToEnd(int fd, std::string* bytes) {
  bytes->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    bytes->append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* bytes,
                   std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(error, "read", path, errno);
  const int cause = ReadToEnd(fd, bytes);
  ::close(fd);
  return cause == 0 || Fail(error, "read", path, cause);
}

bool ReadStandardInput(std::string* bytes, std::string* error) {
  const int cause = ReadToEnd(STDIN_FILENO, bytes);
  return cause == 0 || Fail(error, "read", "standard input", cause);
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes,
                         std::string* error) {
  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(target, ec)) {
    target = fs::weakly_canonical(target, ec);
    if (ec) return Fail(error, "write", path, ec.value());
  }
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing && S_ISDIR(old.st_mode))
    return Fail(error, "write", path, EISDIR);
  mode_t mode = 0;
  if (replacing) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  const fs::path folder =
      target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string hidden = ".";
  hidden += target.filename().string();
  hidden += ".kaztool-XXXXXX";
  std::string temp = (folder / hidden).string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(error, "write", path, errno);
  auto give_up = [&](int cause) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Fail(error, "write", path, cause);
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return give_up(errno);
    done += static_cast<std::size_t>(put);
  }
  if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0) return give_up(errno);
  if (::close(fd) != 0) {
    const int cause = errno;
    ::unlink(temp.c_str());
    return Fail(error, "write", path, cause);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int cause = errno;
    ::unlink(temp.c_str());
    return Fail(error, "write", path, cause);
  }
  return true;
}

}  // namespace kazmap::kaztool
