// A file system that makes one call fail on purpose, over any other: the
// way tests and the fuzz targets force each host failure through the DOS
// file layer and everything above it.
#ifndef KAZMAP_DRIVES_FAULT_FILE_SYSTEM_H_
#define KAZMAP_DRIVES_FAULT_FILE_SYSTEM_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drives/file_system.h"

namespace kazmap::pc98 {

class FaultFileSystem : public FileSystemWrapper {
 public:
  // The calls that can be made to fail.
  enum class Call : std::uint8_t {
    kNone,
    kOpenRoot,
    kOpenBeneath,
    kResolveFile,
    kList,
    kLookup,
    kAccess,
    kOpenExisting,
    kOpenForReading,
    kRead,
    kCreateExclusive,
    kCreateUnnamed,
    kWrite,
    kTruncate,
    kSync,
    kFileInfo,
    kChangeMode,
    kChangeOwner,
    kLink,
    kRename,
    kRemove,
    kSyncFolder,
    kClose,
    kMarkTemporary,
    kCount,
  };
  // The call's name as the host calls it ("write", "rename", ...).
  static std::string_view CallName(Call call);

  explicit FaultFileSystem(FileSystem& target) : FileSystemWrapper(target) {}

  // The nth call (from 1) of that kind from now on fails with err (the
  // counts start again); every later one
  // works again. A Write that fails stores nothing. kClose counts the
  // closes of files only (a folder's close never fails here), and a close
  // made to fail still gives the handle back.
  void FailAt(Call call, int err, int nth = 1);
  // Every call of that kind from the nth on fails with err.
  void FailFrom(Call call, int err, int nth = 1);
  // How many calls of that kind were made since the last FailAt.
  int count(Call call) const { return counts_[static_cast<std::size_t>(call)]; }
  // Whether the planned failure has happened.
  bool failed() const { return failed_; }
  // The size of each write asked for, in order.
  const std::vector<std::size_t>& writes() const { return writes_; }
  void ClearWrites() { writes_.clear(); }

  int OpenRoot(const std::string& host_path, FsHandle* folder) override;
  int OpenBeneath(FsHandle root, const std::string& path,
                  FsHandle* folder) override;
  int ResolveFile(FsHandle root, const std::string& path, FsHandle* folder,
                  std::string* name) override;
  int List(FsHandle folder, std::vector<std::string>* names) override;
  int Lookup(FsHandle folder, const std::string& name,
             EntryInfo* info) override;
  int Access(FsHandle folder, const std::string& name, int how) override;
  int OpenExisting(FsHandle folder, const std::string& name,
                   FsHandle* file) override;
  int OpenForReading(FsHandle folder, const std::string& name,
                     FsHandle* file) override;
  int Read(FsHandle file, std::uint8_t* data, std::size_t size,
           std::size_t* got) override;
  int CreateExclusive(FsHandle folder, const std::string& name,
                      std::uint32_t mode, FsHandle* file) override;
  int CreateUnnamed(FsHandle folder, std::uint32_t mode,
                    FsHandle* file) override;
  int Write(FsHandle file, const std::uint8_t* data, std::size_t size,
            std::size_t* written) override;
  int Truncate(FsHandle file, std::uint64_t size) override;
  int Sync(FsHandle file) override;
  int FileInfo(FsHandle file, EntryInfo* info) override;
  int ChangeMode(FsHandle file, std::uint32_t mode) override;
  int ChangeOwner(FsHandle file, std::uint32_t uid, std::uint32_t gid) override;
  int Link(FsHandle file, FsHandle folder, const std::string& name) override;
  int Rename(FsHandle from_folder, const std::string& from, FsHandle to_folder,
             const std::string& to) override;
  int Remove(FsHandle folder, const std::string& name) override;
  int SyncFolder(FsHandle folder) override;
  int Close(FsHandle handle) override;
  int MarkTemporary(FsHandle folder, const std::string& name) override;

 private:
  // Counts the call; the error it must fail with, or 0.
  int Hit(Call call);

  Call call_ = Call::kNone;
  int err_ = 0;
  int nth_ = 1;
  bool from_on_ = false;
  bool failed_ = false;
  int counts_[static_cast<std::size_t>(Call::kCount)] = {};
  std::vector<std::size_t> writes_;
  std::vector<FsHandle> files_;  // the file handles open
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_DRIVES_FAULT_FILE_SYSTEM_H_
