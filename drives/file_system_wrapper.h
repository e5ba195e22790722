// A file system that forwards every call to another one, its process's
// calls too, so that a test changes only what it is after: it overrides
// the one call it breaks or watches, or Intercept, which every call that
// can fail passes through on its way (FaultFileSystem makes any call fail
// so).
#ifndef KAZMAP_DRIVES_FILE_SYSTEM_WRAPPER_H_
#define KAZMAP_DRIVES_FILE_SYSTEM_WRAPPER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "drives/file_system.h"
#include "drives/host_process.h"

namespace kazmap::pc98 {

class FileSystemWrapper : public FileSystem {
 public:
  // The calls that pass through Intercept.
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
    kRemoveIfUnheld,
    kSyncFolder,
    kClose,  // of a file opened for writing, the one close that can lose
             // bytes
    kMarkTemporary,
    kCount,
  };
  // The call's name as the host calls it ("write", "rename", ...).
  static std::string_view CallName(Call call);

  explicit FileSystemWrapper(FileSystem& wrapped)
      : wrapped_(wrapped), process_(*this) {}
  FileSystem& wrapped() { return wrapped_; }

  HostProcess& process() override { return process_; }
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
  int RemoveIfUnheld(FsHandle folder, const std::string& name) override;
  int SyncFolder(FsHandle folder) override;
  int Close(FsHandle handle) override;

 protected:
  // Asked before the call is forwarded: an errno value fails the call with
  // it unmade (a failed Read got nothing, a failed Write stored nothing);
  // 0 lets it through, as the default does. The close of a file opened
  // for writing is asked after it is made, so that the handle is given
  // back whatever the answer; other closes are not asked.
  virtual int Intercept(Call call);

 private:
  // The wrapped file system's process, its temporary marks through
  // Intercept.
  class ForwardedProcess : public HostProcess {
   public:
    explicit ForwardedProcess(FileSystemWrapper& owner) : owner_(owner) {}
    Identity Who() override { return wrapped().Who(); }
    std::uint64_t NameNumber() override { return wrapped().NameNumber(); }
    void HoldEnd() override { wrapped().HoldEnd(); }
    void ReleaseEnd() override { wrapped().ReleaseEnd(); }
    int MarkTemporary(FsHandle folder, const std::string& name) override;
    void UnmarkTemporary(FsHandle folder, const std::string& name) override {
      wrapped().UnmarkTemporary(folder, name);
    }

   private:
    HostProcess& wrapped() { return owner_.wrapped_.process(); }
    FileSystemWrapper& owner_;
  };

  // Keeps a handle that a call opened for writing.
  int Written(int err, const FsHandle* file);

  FileSystem& wrapped_;
  ForwardedProcess process_;
  std::vector<FsHandle> written_;  // the files open for writing
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_DRIVES_FILE_SYSTEM_WRAPPER_H_
