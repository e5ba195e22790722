#include "host/file_read.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
  const int err = std::ferror(in) ? (errno != 0 ? errno : EIO) : 0;
  std::fclose(in);
  if (err != 0) {
    *error = std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace kazmap::host
