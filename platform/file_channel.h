// A disk file opened for sequential output as a numbered channel. Printed
// bytes collect in the machine's DOS file (pc98/dos_file.h), the channel's
// buffer, and go out 512 at a time; the file keeps them apart from the
// target until the normal end of the program puts them in its place
// whole. Every failure raises the run-time error of its cause; none leaves
// the previous file changed or a temporary file behind.
#ifndef KAZMAP_PLATFORM_FILE_CHANNEL_H_
#define KAZMAP_PLATFORM_FILE_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "pc98/dos_files.h"
#include "platform/call_site.h"
#include "platform/channel.h"

namespace kazmap::platform {

class Services;

// The run-time error number of a DOS cause (kNone gives 0).
int FileErrorNumber(pc98::DosCause cause);

class FileChannel : public OutputChannel {
 public:
  static constexpr std::size_t kBufferBytes = 512;

  // Opens the file named by sjis_name for output as channel `number` and
  // attaches it to the services' channel table: an existing file is replaced
  // from empty, a missing one created. A refused name or file raises its
  // run-time error (a number outside 1 to 15: 52; one already open: 55).
  // The returned channel must live until the program has ended.
  static std::unique_ptr<FileChannel> Open(Services& services, int number,
                                           std::string_view sjis_name,
                                           CallSite site);

  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;
  // Without a successful Close (the host stopped the run) the channel
  // leaves the table and the previous file stays as it was.
  ~FileChannel() override;

  // Buffers the byte; when the buffer is already full its 512 bytes go out
  // first. A failed write-out closes the file at once, leaving the previous
  // one as it was, and raises the error (disk full: 61).
  void WriteByte(std::uint8_t b) override;
  // At the normal end: writes out what the buffer holds and puts the file
  // in place of the previous one; a failure raises its error. At the end
  // after an error or a break the new content is dropped and the previous
  // file stays. A second call does nothing.
  void Close() override;

  bool open() const { return file_ != nullptr; }
  int number() const { return number_; }

 private:
  FileChannel(Services& services, int number,
              std::unique_ptr<pc98::DosFile> file, CallSite site);
  // Writes out the buffered bytes; raises on failure.
  void WriteOut();
  [[noreturn]] void Fail(pc98::DosCause cause);
  void LeaveTable();

  Services& services_;
  int number_;
  std::unique_ptr<pc98::DosFile> file_;
  CallSite site_;
};

// Raises the run-time error that opening sjis_name for output would raise,
// by the same checks and host answers, without creating or changing
// anything; returns when the name could be opened.
void CheckWritable(Services& services, std::string_view sjis_name,
                   CallSite site);

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_FILE_CHANNEL_H_
