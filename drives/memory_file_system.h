// A file system kept in memory: folders and files under "/", with
// permission bits, owners, hard links and limits on the space and the
// number of files. It does what a host's folders do for the DOS file layer
// (no symbolic links), deterministically, so that a machine can run
// without touching the host and tests can set up any state of the disk.
// It plays the process its calls are made for too (who it runs as, its
// end holds and temporary marks), which a test sets and looks at. Its own
// handles never wait for each other, as a process's never do on a host; a
// test makes another process's hold on a file with HoldElsewhere. Paths
// given to the helpers below are absolute, "/"-separated.
#ifndef KAZMAP_DRIVES_MEMORY_FILE_SYSTEM_H_
#define KAZMAP_DRIVES_MEMORY_FILE_SYSTEM_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "drives/file_system.h"
#include "drives/host_process.h"

namespace kazmap::pc98 {

class MemoryFileSystem : public FileSystem, public HostProcess {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // ---- Setting the disk up and looking at it.

  // Makes the folder and every folder above it (mode 0755).
  void MakeFolders(const std::string& path);
  // Makes or replaces the file (its folder must exist).
  void WriteFile(const std::string& path, const std::string& bytes,
                 std::uint32_t mode = 0644);
  // A second name for an existing file.
  void HardLink(const std::string& existing, const std::string& path);
  // The file's bytes, or nothing when there is no such file.
  std::optional<std::string> ReadFile(const std::string& path) const;
  // The entry's information, or nothing.
  std::optional<EntryInfo> Info(const std::string& path) const;
  // The names in the folder, sorted.
  std::set<std::string> Names(const std::string& path) const;
  void SetMode(const std::string& path, std::uint32_t mode);
  void SetOwner(const std::string& path, std::uint32_t uid, std::uint32_t gid);
  // Removes the entry (a folder with everything in it).
  void RemoveEntry(const std::string& path);
  // Another process holds the file, for writing (exclusive) or reading,
  // until ReleaseElsewhere, or until it is gone.
  void HoldElsewhere(const std::string& path, bool exclusive);
  void ReleaseElsewhere(const std::string& path);

  // The process: who it runs as (uid 0 may do what the bits forbid, as on
  // a host).
  void SetIdentity(const Identity& who) { who_ = who; }
  // Limits: the bytes all files may hold, and how many files and folders
  // may exist (the root counts as one); past them writes store less and
  // creating fails with ENOSPC.
  void SetSpace(std::uint64_t bytes) { space_ = bytes; }
  void SetFileLimit(std::uint64_t files) { file_limit_ = files; }
  // Whether CreateUnnamed works (some host file systems lack it).
  void SetUnnamedFiles(bool on) { unnamed_files_ = on; }
  // Handles not yet closed (a test checks that nothing leaks).
  std::size_t open_handles() const { return handles_.size(); }

  // The ends of the process: how many holds are in force, and the names
  // marked as temporary files in the folder (an end at once would remove
  // them).
  int end_holds() const { return end_holds_; }
  std::set<std::string> Marked(const std::string& folder) const;

  // ---- FileSystem.

  HostProcess& process() override { return *this; }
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

  // ---- HostProcess.

  Identity Who() override { return who_; }
  std::uint64_t NameNumber() override { return ++name_number_; }
  void HoldEnd() override { ++end_holds_; }
  void ReleaseEnd() override { --end_holds_; }
  int MarkTemporary(FsHandle folder, const std::string& name) override;
  void UnmarkTemporary(FsHandle folder, const std::string& name) override;

 private:
  struct Node;
  // What exists: files and folders (the root among them) and their bytes.
  // Nodes share it, so it outlives whichever of them goes last.
  struct Counters {
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
  };
  using NodePtr = std::shared_ptr<Node>;
  struct HandleState {
    NodePtr node;
    std::uint64_t position = 0;
    bool writing = false;
  };

  static EntryInfo InfoOf(const Node& node);
  NodePtr Find(const std::string& path) const;
  NodePtr FindFolder(const std::string& path) const;
  NodePtr MakeNode(bool folder, std::uint32_t mode);
  FsHandle NewHandle(NodePtr node, bool writing = false);
  // Whether another process holds the node (for writing only, or at all).
  bool HeldElsewhere(const Node* node, bool for_writing_only) const;
  Node* FolderOf(FsHandle handle) const;
  // The entry of that name in the folder, or the folder itself for an
  // empty name: 0, or EBADF or ENOENT.
  int EntryOf(FsHandle folder, const std::string& name, Node** entry) const;
  Node* FileOf(FsHandle handle, HandleState** open = nullptr);
  bool MayUse(const Node& node, int how) const;
  void Unlink(Node& folder, const std::string& name);

  NodePtr root_;
  std::map<FsHandle, HandleState> handles_;
  FsHandle next_handle_ = 3;
  std::uint64_t next_inode_ = 1;
  std::uint64_t name_number_ = 0;
  std::shared_ptr<Counters> counters_;
  std::optional<std::uint64_t> space_;
  std::optional<std::uint64_t> file_limit_;
  bool unnamed_files_ = true;
  Identity who_{100, 1000, 1000};
  int end_holds_ = 0;
  struct Mark {
    std::weak_ptr<Node> folder;
    std::string name;
  };
  std::vector<Mark> marks_;
  struct ElsewhereHold {
    std::weak_ptr<Node> node;
    bool exclusive;
  };
  std::vector<ElsewhereHold> elsewhere_;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_DRIVES_MEMORY_FILE_SYSTEM_H_
