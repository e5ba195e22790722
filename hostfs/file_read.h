// The host's ways to read a file: whole, or a block at a time as it is
// asked for.
//
// Every file read whole, by both commands (the configuration file, the
// underlay, kaztool's inputs), is read by ReadWholeFile: a regular file
// only, opened without waiting on anything, and no larger than its kind
// may be, so that no input can make the reader wait or grow without
// bound.
#ifndef KAZMAP_HOSTFS_FILE_READ_H_
#define KAZMAP_HOSTFS_FILE_READ_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kazmap::host {

// What a file read whole is: the most bytes it may hold, and what it is
// called in the refusal of a larger one ("a configuration file").
struct FileKind {
  std::size_t limit;
  const char* name;
};

// Reads the whole regular file at path into *bytes. Anything else (a
// folder, a FIFO, a device) is refused before a byte is read, and so is a
// file of more than kind.limit bytes (the read stops there, should the file
// grow meanwhile). Returns 0, or an errno value with *error the reason in
// words: ENOENT when there is no such file, EFBIG for one too large,
// EISDIR for a folder, ENODEV for another entry that is no regular file.
int ReadWholeFile(const std::string& path, const FileKind& kind,
                  std::string* bytes, std::string* error);
// The same for an open descriptor read to its end where reading it is the
// job (standard input: a terminal or a pipe waits for its writer), at most
// kind.limit bytes; EFBIG for more.
int ReadWholeStream(int fd, const FileKind& kind, std::string* bytes,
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

#endif  // KAZMAP_HOSTFS_FILE_READ_H_
