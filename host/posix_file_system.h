// The host's own folders as the machine's file system: every call a POSIX
// call on descriptors, so that a folder, once found, is used through its
// descriptor and never looked up by name again. Folders beneath a drive are
// found with the kernel's openat2 and RESOLVE_BENEATH where it has it, and
// otherwise by a walk of openat calls that reads each symbolic link itself
// and refuses one that leads out of the drive. Holds and temporary marks
// are the process's own (host/signals.h).
#ifndef KAZMAP_HOST_POSIX_FILE_SYSTEM_H_
#define KAZMAP_HOST_POSIX_FILE_SYSTEM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "pc98/file_system.h"

namespace kazmap::host {

class PosixFileSystem : public pc98::FileSystem {
 public:
  // How folders beneath a drive are found: the kernel's way where it has
  // it, or always the walk (which tests use to check it on any kernel).
  enum class Resolution : std::uint8_t { kKernel, kWalk };
  explicit PosixFileSystem(Resolution resolution = Resolution::kKernel)
      : resolution_(resolution) {}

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
  int SyncFolder(pc98::FsHandle folder) override;
  int Close(pc98::FsHandle handle) override;
  pc98::Identity Who() override;
  std::uint64_t NameNumber() override;
  bool ProcessRuns(std::int64_t process) override;
  void HoldEnd() override;
  void ReleaseEnd() override;
  int MarkTemporary(pc98::FsHandle folder, const std::string& name) override;
  void UnmarkTemporary(pc98::FsHandle folder, const std::string& name) override;

 private:
  int Walk(int root, const std::string& path, int* folder);
  // The real path of an open folder, for links that name it absolutely.
  static int RealPathOf(int fd, std::string* path);

  Resolution resolution_;
};

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_POSIX_FILE_SYSTEM_H_
