// The host's own folders as the machine's file system: every call a POSIX
// call on descriptors, so that a folder, once found, is used through its
// descriptor and never looked up by name again. Folders beneath a drive are
// found with the kernel's openat2 and RESOLVE_BENEATH where it has it, and
// otherwise by a walk of openat calls that reads each symbolic link itself
// and refuses one that leads out of the drive. Each drive folder is opened
// once (O_PATH) and kept: every lookup of the run starts from that
// descriptor, so that a drive folder renamed or swapped for a link later
// redirects nothing. A file's hold is an open file description lock
// (F_OFD_SETLK), which every process on the host (and over NFS) sees,
// whatever its PID namespace; a process's own descriptors never wait for
// each other. The process the calls are made for is PosixProcess: holds
// of the end and temporary marks are the signal handling's
// (hostfs/signals.h).
#ifndef KAZMAP_HOSTFS_POSIX_FILE_SYSTEM_H_
#define KAZMAP_HOSTFS_POSIX_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "drives/file_system.h"
#include "drives/host_process.h"

namespace kazmap::host {

// This process: its identity, random numbers from the kernel, and the ends
// and temporary files of hostfs/signals.h.
class PosixProcess : public pc98::HostProcess {
 public:
  pc98::Identity Who() override;
  std::uint64_t NameNumber() override;
  void HoldEnd() override;
  void ReleaseEnd() override;
  int MarkTemporary(pc98::FsHandle folder, const std::string& name) override;
  void UnmarkTemporary(pc98::FsHandle folder, const std::string& name) override;
};

class PosixFileSystem : public pc98::FileSystem {
 public:
  // How folders beneath a drive are found: the kernel's way where it has
  // it, or always the walk (which tests use to check it on any kernel).
  enum class Resolution : std::uint8_t { kKernel, kWalk };
  explicit PosixFileSystem(Resolution resolution = Resolution::kKernel)
      : resolution_(resolution) {}
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  // Opens the drive folder at host_path now, if it is not open yet, and
  // keeps it for every later OpenRoot of that path; 0 or the errno value
  // of the open (which later calls give again). The run opens its drives
  // so when it starts.
  int KeepDrive(const std::string& host_path);
  // How long a file held by another process is waited for: 5 s, or what
  // a test sets.
  void SetHoldWait(int milliseconds) { hold_wait_ms_ = milliseconds; }

  pc98::HostProcess& process() override { return process_; }
  int OpenRoot(const std::string& host_path, pc98::FsHandle* folder) override;
  int OpenBeneath(pc98::FsHandle root, const std::string& path,
                  pc98::FsHandle* folder) override;
  int ResolveFile(pc98::FsHandle root, const std::string& path,
                  pc98::FsHandle* folder, std::string* name) override;
  int List(pc98::FsHandle folder, std::vector<std::string>* names) override;
  int Lookup(pc98::FsHandle folder, const std::string& name,
             pc98::EntryInfo* info) override;
  int Access(pc98::FsHandle folder, const std::string& name, int how) override;
  int OpenExisting(pc98::FsHandle folder, const std::string& name,
                   pc98::FsHandle* file) override;
  int OpenForReading(pc98::FsHandle folder, const std::string& name,
                     pc98::FsHandle* file) override;
  int Read(pc98::FsHandle file, std::uint8_t* data, std::size_t size,
           std::size_t* got) override;
  int CreateExclusive(pc98::FsHandle folder, const std::string& name,
                      std::uint32_t mode, pc98::FsHandle* file) override;
  int CreateUnnamed(pc98::FsHandle folder, std::uint32_t mode,
                    pc98::FsHandle* file) override;
  int Write(pc98::FsHandle file, const std::uint8_t* data, std::size_t size,
            std::size_t* written) override;
  int Truncate(pc98::FsHandle file, std::uint64_t size) override;
  int Sync(pc98::FsHandle file) override;
  int FileInfo(pc98::FsHandle file, pc98::EntryInfo* info) override;
  int ChangeMode(pc98::FsHandle file, std::uint32_t mode) override;
  int ChangeOwner(pc98::FsHandle file, std::uint32_t uid,
                  std::uint32_t gid) override;
  int Link(pc98::FsHandle file, pc98::FsHandle folder,
           const std::string& name) override;
  int Rename(pc98::FsHandle from_folder, const std::string& from,
             pc98::FsHandle to_folder, const std::string& to) override;
  int Remove(pc98::FsHandle folder, const std::string& name) override;
  int RemoveIfUnheld(pc98::FsHandle folder, const std::string& name) override;
  int SyncFolder(pc98::FsHandle folder) override;
  int Close(pc98::FsHandle handle) override;

 private:
  int Walk(int root, const std::string& path, int* folder);
  // Takes the hold on an open file (F_WRLCK or F_RDLCK), waiting for
  // another process's up to the hold wait when `wait`; a hold this
  // process has already is no obstacle. 0 or EAGAIN; on a file system
  // without such locks, 0 (nothing can be held there).
  int Hold(int fd, bool exclusive, bool wait);
  void ForgetHold(int fd);
  // The real path of an open folder, for links that name it absolutely.
  static int RealPathOf(int fd, std::string* path);

  PosixProcess process_;
  Resolution resolution_;
  int hold_wait_ms_ = 5000;
  // The drive folders by host path: the descriptor, or the open's errno.
  std::map<std::string, std::pair<int, int>> drives_;
  // The files this process holds for writing, by device and file number,
  // and the descriptor that holds each.
  using FileId = std::pair<std::uint64_t, std::uint64_t>;
  std::map<int, FileId> holding_;
};

}  // namespace kazmap::host

#endif  // KAZMAP_HOSTFS_POSIX_FILE_SYSTEM_H_
