/*
 * Reads inputs whole within a size limit and replaces output files in one step, reporting failures
 * as a false return and a complete message. A write goes to a hidden temporary file beside the
 * target, which is flushed and then renamed over it, so a failure before the rename leaves an
 * existing file as it was.
 */
#include "kaztool/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "editor/flight_space_format.h"
#include "session/settings.h"

namespace kazmap::kaztool {

namespace fs = std::filesystem;

namespace {

// Takes the cause as a number because cleanup calls may overwrite errno before the message is
// made.
bool Fail(std::string* error, const std::string& what, const std::string& path,
          int cause) {
  *error =
      "cannot " + what + " " + host::Quoted(path) + ": " + std::strerror(cause);
  return false;
}

}  // namespace

const host::FileKind kFlightSpaceInput{editor::kMaxFlightSpaceFileBytes,
                                       "a flight-space file"};

bool ReadInputFile(const std::string& path, const host::FileKind& kind,
                   std::string* bytes, std::string* error) {
  std::string why;
  if (host::ReadWholeFile(path, kind, bytes, &why) == 0) return true;
  *error = "cannot read " + host::Quoted(path) + ": " + why;
  return false;
}

bool ReadStandardInput(const host::FileKind& kind, std::string* bytes,
                       std::string* error) {
  std::string why;
  if (host::ReadWholeStream(STDIN_FILENO, kind, bytes, &why) == 0) return true;
  *error = "cannot read standard input: " + why;
  return false;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes,
                         std::string* error) {
  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(target, ec)) {
    // Renaming onto a symbolic link would replace the link, so the file it leads to becomes the
    // target.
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
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives 0666
    // & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  // The temporary file shares the target's folder because rename cannot cross file systems.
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
  // mkostemp creates the file with mode 0600, so the intended mode is set here.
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
