// What a save needs of the process that makes it, apart from the file
// calls (drives/file_system.h): who the process runs as, numbers for the
// names of temporary files, holding off an end of the process at once
// while a step of the save must happen whole, and the temporary files such
// an end removes. The host's process is hostfs/posix_file_system.h's, with
// the signal handling of hostfs/signals.h behind it; MemoryFileSystem plays
// a process of its own. A file system hands out the process its calls are
// made for (FileSystem::process).
#ifndef KAZMAP_DRIVES_HOST_PROCESS_H_
#define KAZMAP_DRIVES_HOST_PROCESS_H_

#include <cstdint>
#include <string>

#include "drives/file_system.h"

namespace kazmap::pc98 {

// The user the process runs as, and the process itself.
struct Identity {
  std::int64_t process = 0;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};

class HostProcess {
 public:
  virtual ~HostProcess() = default;

  virtual Identity Who() = 0;
  // A number for the name of a temporary file, different at each call
  // (random on the host, so that names left by another process, even one
  // with the same process number, are not met again).
  virtual std::uint64_t NameNumber() = 0;

  // Between HoldEnd and the matching ReleaseEnd, a request of the host's to
  // end the process at once (a termination signal) waits until the release
  // and is carried out then, so that the calls between happen whole or not
  // at all. Holds nest.
  virtual void HoldEnd() = 0;
  virtual void ReleaseEnd() = 0;
  // Marks the file `name` of the folder as a temporary file: while marked,
  // an end of the process at once removes it. Unmark it when the name is
  // gone or given away. Fails (ENOMEM) when the host cannot keep the mark.
  virtual int MarkTemporary(FsHandle folder, const std::string& name) = 0;
  virtual void UnmarkTemporary(FsHandle folder, const std::string& name) = 0;
};

// Holds the end of the process back while it lives (HostProcess::HoldEnd).
class EndHold {
 public:
  explicit EndHold(HostProcess& process) : process_(process) {
    process_.HoldEnd();
  }
  ~EndHold() { process_.ReleaseEnd(); }
  EndHold(const EndHold&) = delete;
  EndHold& operator=(const EndHold&) = delete;

 private:
  HostProcess& process_;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_DRIVES_HOST_PROCESS_H_
