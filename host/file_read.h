// The host's ways to read a file: whole, or a block at a time as it is
// asked for.
#ifndef KAZMAP_HOST_FILE_READ_H_
#define KAZMAP_HOST_FILE_READ_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kazmap::host {

// Reads the file's bytes into *bytes. On failure (no such file, a folder,
// a read error) returns false with *error set to the system's reason.
bool ReadWholeFile(const std::string& path, std::string* bytes,
                   std::string* error);

// Opens the file for reading: its descriptor, or -1 with the system's
// reason in *error for one that cannot be opened or is a folder. *regular
// (when given) tells whether it is a regular file.
int OpenForReading(const std::string& path, std::string* error,
                   bool* regular = nullptr);

// A file read byte by byte as it is asked for, a block held at a time:
// redirected standard input, however long (or endless) its file.
class InputFile {
 public:
  // Opens the file; nothing, and the system's reason in *error, for one
  // that cannot be opened or is a folder.
  static std::unique_ptr<InputFile> Open(const std::string& path,
                                         std::string* error);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The next byte, or nothing at the file's end (a read that fails ends
  // it too).
  std::optional<std::uint8_t> Next();

 private:
  explicit InputFile(int fd) : fd_(fd) {}
  int fd_;
  std::array<std::uint8_t, 4096> block_{};
  std::size_t at_ = 0, held_ = 0;
  bool ended_ = false;
};

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_FILE_READ_H_
