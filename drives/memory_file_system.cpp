/*
 * Models a disk as a tree of shared nodes: folders map names to nodes, and a table maps handle
 * numbers to open nodes. The setup helpers walk absolute paths from the root without permission or
 * limit checks; those checks sit in the handle calls, which return 0 or an errno value. A caller
 * starts with OpenRoot, goes down with OpenBeneath or ResolveFile, passes the folder handle to the
 * calls that open, create or rename, and ends with Close. Removing a name drops one reference, so
 * an open file keeps its content even with no name left.
 */
#include "drives/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <utility>

namespace kazmap::pc98 {

// A folder or a file. A node lives while a name or a handle holds it; the
// counters of the file system follow it from birth to death.
struct MemoryFileSystem::Node {
  Node(std::shared_ptr<Counters> c, bool is_folder, std::uint64_t number)
      : counters(std::move(c)), folder(is_folder), inode(number) {
    ++counters->files;
  }
  // The bytes are given back here and not in Unlink, so a file that has lost its last name still
  // uses space and a place in the file limit while a handle is open on it.
  ~Node() {
    --counters->files;
    counters->bytes -= bytes.size();
  }
  std::shared_ptr<Counters> counters;
  bool folder;
  std::uint64_t inode;
  std::uint32_t mode = 0644;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  // Counts names, not handles. An unnamed file stays at 0 until Link gives it a name.
  std::uint64_t links = 0;
  std::string bytes;                       // a file's content
  std::map<std::string, NodePtr> entries;  // a folder's names
};

namespace {

// A name must be a single path part. OpenBeneath gives "." and ".." a meaning of their own, and a
// name with "/" in it could not be reached by a path.
bool ValidName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

// A folder reports size 0, since only files fill bytes. The device is the same for every node, so
// the inode alone tells whether two names are one file.
EntryInfo MemoryFileSystem::InfoOf(const Node& node) {
  EntryInfo info;
  info.type = node.folder ? EntryType::kFolder : EntryType::kFile;
  info.mode = node.mode;
  info.uid = node.uid;
  info.gid = node.gid;
  info.links = node.links;
  info.size = node.bytes.size();
  info.device = 1;
  info.inode = node.inode;
  return info;
}

MemoryFileSystem::MemoryFileSystem() : counters_(std::make_shared<Counters>()) {
  root_ = MakeNode(true, 0755);
  root_->links = 1;
}

MemoryFileSystem::~MemoryFileSystem() = default;

// The node belongs to whoever the process runs as at this moment; a later SetIdentity does not
// change it. It comes back with links 0 and no name, so the caller must store it in a folder and
// set links, or give it to a handle, or it dies with the returned pointer.
MemoryFileSystem::NodePtr MemoryFileSystem::MakeNode(bool folder,
                                                     std::uint32_t mode) {
  auto node = std::make_shared<Node>(counters_, folder, next_inode_++);
  node->mode = mode & 07777;
  node->uid = who_.uid;
  node->gid = who_.gid;
  return node;
}

// Null means a missing name or a path that goes on below a file. A path with no parts gives the
// root. Unlike OpenBeneath, this looks up "." and ".." as ordinary names.
MemoryFileSystem::NodePtr MemoryFileSystem::Find(
    const std::string& path) const {
  NodePtr node = root_;
  for (const std::string& part : PathParts(path)) {
    if (!node->folder) return nullptr;
    const auto it = node->entries.find(part);
    if (it == node->entries.end()) return nullptr;
    node = it->second;
  }
  return node;
}

MemoryFileSystem::NodePtr MemoryFileSystem::FindFolder(
    const std::string& path) const {
  NodePtr node = Find(path);
  return node != nullptr && node->folder ? node : nullptr;
}

void MemoryFileSystem::MakeFolders(const std::string& path) {
  NodePtr node = root_;
  for (const std::string& part : PathParts(path)) {
    // The lookup puts a null pointer under a new name, and it must be filled before anything else
    // runs, because the other methods follow entries without a null test. Being a reference, next
    // fills the map's own slot.
    NodePtr& next = node->entries[part];
    if (next == nullptr) {
      next = MakeNode(true, 0755);
      next->links = 1;
    }
    node = next;
  }
}

void MemoryFileSystem::WriteFile(const std::string& path,
                                 const std::string& bytes, std::uint32_t mode) {
  const std::size_t slash = path.rfind('/');
  NodePtr folder = FindFolder(path.substr(0, slash));
  if (folder == nullptr) return;
  NodePtr& entry = folder->entries[path.substr(slash + 1)];
  // An existing file keeps its node, so its inode, owner, other names and open handles stay, and
  // they all see the new bytes. Only a missing name or a folder gets a new node.
  if (entry == nullptr || entry->folder) {
    entry = MakeNode(false, mode);
    entry->links = 1;
  }
  // The old size goes out before the new one comes in: with 50 bytes in total, replacing 10 bytes
  // by 4 gives 40, then 44. The space limit is not tested, so the total can pass it.
  entry->counters->bytes -= entry->bytes.size();
  entry->bytes = bytes;
  entry->counters->bytes += bytes.size();
  entry->mode = mode & 07777;
}

void MemoryFileSystem::HardLink(const std::string& existing,
                                const std::string& path) {
  NodePtr node = Find(existing);
  const std::size_t slash = path.rfind('/');
  NodePtr folder = FindFolder(path.substr(0, slash));
  if (node == nullptr || node->folder || folder == nullptr) return;
  // Both names now share one node, so content, mode and owner are the same through either. A file
  // with one name goes to links 2.
  folder->entries[path.substr(slash + 1)] = node;
  ++node->links;
}

std::optional<std::string> MemoryFileSystem::ReadFile(
    const std::string& path) const {
  NodePtr node = Find(path);
  if (node == nullptr || node->folder) return std::nullopt;
  return node->bytes;
}

std::optional<EntryInfo> MemoryFileSystem::Info(const std::string& path) const {
  NodePtr node = Find(path);
  if (node == nullptr) return std::nullopt;
  return InfoOf(*node);
}

std::set<std::string> MemoryFileSystem::Names(const std::string& path) const {
  std::set<std::string> names;
  if (NodePtr folder = FindFolder(path)) {
    for (const auto& [name, node] : folder->entries) names.insert(name);
  }
  return names;
}

void MemoryFileSystem::SetMode(const std::string& path, std::uint32_t mode) {
  if (NodePtr node = Find(path)) node->mode = mode & 07777;
}

void MemoryFileSystem::SetOwner(const std::string& path, std::uint32_t uid,
                                std::uint32_t gid) {
  if (NodePtr node = Find(path)) {
    node->uid = uid;
    node->gid = gid;
  }
}

void MemoryFileSystem::RemoveEntry(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (NodePtr folder = FindFolder(path.substr(0, slash))) {
    Unlink(*folder, path.substr(slash + 1));
  }
}

void MemoryFileSystem::Unlink(Node& folder, const std::string& name) {
  const auto it = folder.entries.find(name);
  if (it == folder.entries.end()) return;
  // The count goes down before the erase, since the erase may destroy the node.
  --it->second->links;
  folder.entries.erase(it);
}

// Handle numbers only go up, so the number of a closed handle gives EBADF instead of reaching
// another file. Each handle has its own position, starting at 0.
FsHandle MemoryFileSystem::NewHandle(NodePtr node, bool writing) {
  const FsHandle h = next_handle_++;
  handles_[h] = HandleState{std::move(node), 0, writing};
  return h;
}

void MemoryFileSystem::HoldElsewhere(const std::string& path, bool exclusive) {
  // The hold points weakly at the node, so it does not keep the file alive, and it follows the
  // file through a rename.
  if (NodePtr node = Find(path)) elsewhere_.push_back({node, exclusive});
}

void MemoryFileSystem::ReleaseElsewhere(const std::string& path) {
  const NodePtr node = Find(path);
  // Nodes are compared, not names, so any name of the file releases it, and all holds on it go
  // together. When the path names nothing, node is null and only holds on files already gone
  // match.
  std::erase_if(elsewhere_, [&](const ElsewhereHold& h) {
    return h.node.expired() || h.node.lock() == node;
  });
}

// A shared hold counts only when for_writing_only is false. So a file being read elsewhere still
// opens with OpenForReading but gives EAGAIN from OpenExisting, while an exclusive hold stops
// both.
bool MemoryFileSystem::HeldElsewhere(const Node* node,
                                     bool for_writing_only) const {
  for (const ElsewhereHold& h : elsewhere_) {
    if (h.node.lock().get() == node && (h.exclusive || !for_writing_only)) {
      return true;
    }
  }
  return false;
}

// Null stands for an unknown handle or a file's handle, and the callers turn it into EBADF. The
// raw pointer leans on the handle's reference, so use it before the handle is closed.
MemoryFileSystem::Node* MemoryFileSystem::FolderOf(FsHandle handle) const {
  const auto it = handles_.find(handle);
  if (it == handles_.end() || !it->second.node->folder) return nullptr;
  return it->second.node.get();
}

MemoryFileSystem::Node* MemoryFileSystem::FileOf(FsHandle handle,
                                                 HandleState** open) {
  const auto it = handles_.find(handle);
  if (it == handles_.end() || it->second.node->folder) return nullptr;
  // The map keeps this address valid while other handles come and go, until this handle itself is
  // closed.
  if (open != nullptr) *open = &it->second;
  return it->second.node.get();
}

bool MemoryFileSystem::MayUse(const Node& node, int how) const {
  if (who_.uid == 0) {
    // The superuser may do anything but enter a folder nobody may enter.
    return (how & kMaySearch) == 0 || (node.mode & 0111) != 0;
  }
  // Just one class counts, the owner's before the group's before the others'. With mode 0640 a
  // group member gets shift 3 and bits 4, so writing is refused. With 0077 the owner gets bits 0
  // and is refused, though others are not.
  const int shift = node.uid == who_.uid ? 6 : node.gid == who_.gid ? 3 : 0;
  const int bits = static_cast<int>((node.mode >> shift) & 7);
  if ((how & kMayWrite) != 0 && (bits & 2) == 0) return false;
  if ((how & kMaySearch) != 0 && (bits & 1) == 0) return false;
  return true;
}

int MemoryFileSystem::OpenRoot(const std::string& host_path, FsHandle* folder) {
  NodePtr node = Find(host_path);
  if (node == nullptr) return ENOENT;
  if (!node->folder) return ENOTDIR;
  *folder = NewHandle(node);
  return 0;
}

// For "A/../B" the trail grows to root and A, drops back to root, then takes B. A ".." at the root
// itself gives EXDEV, so a path cannot climb out. Success makes a new handle even for an empty
// path, to be closed apart from root; on failure *folder is left alone.
int MemoryFileSystem::OpenBeneath(FsHandle root, const std::string& path,
                                  FsHandle* folder) {
  if (FolderOf(root) == nullptr) return EBADF;
  // Without links, ".." is the folder before on the path itself.
  std::vector<NodePtr> trail{handles_[root].node};
  for (const std::string& part : PathParts(path)) {
    if (part == ".") continue;
    if (part == "..") {
      if (trail.size() == 1) return EXDEV;
      trail.pop_back();
      continue;
    }
    // The right is asked of the folder being looked into, not of the last one reached, which the
    // later calls test for themselves.
    if (!MayUse(*trail.back(), kMaySearch)) return EACCES;
    const auto it = trail.back()->entries.find(part);
    if (it == trail.back()->entries.end()) return ENOENT;
    if (!it->second->folder) return ENOTDIR;
    trail.push_back(it->second);
  }
  *folder = NewHandle(trail.back());
  return 0;
}

// "A/B" opens A and gives the name "B"; a plain "B" gives a new handle on the root folder. Whether
// the file exists is not looked at, so this serves for files yet to be made. The caller closes the
// folder.
int MemoryFileSystem::ResolveFile(FsHandle root, const std::string& path,
                                  FsHandle* folder, std::string* name) {
  const std::size_t slash = path.rfind('/');
  const std::string last =
      slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string before =
      slash == std::string::npos ? "" : path.substr(0, slash);
  // Tested before the folder is opened, so a bad name, such as the empty one of "A/", returns with
  // no handle left to close.
  if (!ValidName(last)) return EINVAL;
  const int err = OpenBeneath(root, before, folder);
  if (err != 0) return err;
  *name = last;
  return 0;
}

int MemoryFileSystem::List(FsHandle folder, std::vector<std::string>* names) {
  names->clear();
  Node* node = FolderOf(folder);
  if (node == nullptr) return EBADF;
  if (who_.uid != 0 && (node->mode & 0444) == 0) return EACCES;
  // The map is sorted, so the order of the names is the same at each run.
  for (const auto& [n, entry] : node->entries) names->push_back(n);
  return 0;
}

int MemoryFileSystem::EntryOf(FsHandle folder, const std::string& name,
                              Node** entry) const {
  Node* node = FolderOf(folder);
  if (node == nullptr) return EBADF;
  *entry = node;
  if (!name.empty()) {
    const auto it = node->entries.find(name);
    if (it == node->entries.end()) return ENOENT;
    *entry = it->second.get();
  }
  return 0;
}

int MemoryFileSystem::Lookup(FsHandle folder, const std::string& name,
                             EntryInfo* info) {
  Node* entry = nullptr;
  if (const int err = EntryOf(folder, name, &entry)) return err;
  *info = InfoOf(*entry);
  return 0;
}

int MemoryFileSystem::Access(FsHandle folder, const std::string& name,
                             int how) {
  Node* entry = nullptr;
  if (const int err = EntryOf(folder, name, &entry)) return err;
  return MayUse(*entry, how) ? 0 : EACCES;
}

// The handle is marked as writing, which makes RemoveIfUnheld refuse the file until it is closed.
int MemoryFileSystem::OpenExisting(FsHandle folder, const std::string& name,
                                   FsHandle* file) {
  Node* node = FolderOf(folder);
  if (node == nullptr) return EBADF;
  const auto it = node->entries.find(name);
  if (it == node->entries.end()) return ENOENT;
  if (it->second->folder) return EISDIR;
  if (!MayUse(*it->second, kMayWrite)) return EACCES;
  if (HeldElsewhere(it->second.get(), false)) return EAGAIN;
  *file = NewHandle(it->second, true);
  return 0;
}

int MemoryFileSystem::OpenForReading(FsHandle folder, const std::string& name,
                                     FsHandle* file) {
  Node* node = FolderOf(folder);
  if (node == nullptr) return EBADF;
  const auto it = node->entries.find(name);
  if (it == node->entries.end()) return ENOENT;
  if (it->second->folder) return EISDIR;
  if (who_.uid != 0 && (it->second->mode & 0444) == 0) return EACCES;
  if (HeldElsewhere(it->second.get(), true)) return EAGAIN;
  *file = NewHandle(it->second);
  return 0;
}

int MemoryFileSystem::Read(FsHandle file, std::uint8_t* data, std::size_t size,
                           std::size_t* got) {
  HandleState* open = nullptr;
  Node* node = FileOf(file, &open);
  *got = 0;
  if (node == nullptr) return EBADF;
  // The end of the file is success with *got at 0. The position can also lie past the end, when
  // Truncate has shortened the file.
  if (open->position >= node->bytes.size()) return 0;
  const std::size_t at = static_cast<std::size_t>(open->position);
  const std::size_t n = std::min(size, node->bytes.size() - at);
  std::copy_n(node->bytes.begin() + static_cast<long>(at), n, data);
  open->position += n;
  *got = n;
  return 0;
}

int MemoryFileSystem::CreateExclusive(FsHandle folder, const std::string& name,
                                      std::uint32_t mode, FsHandle* file) {
  Node* node = FolderOf(folder);
  if (node == nullptr) return EBADF;
  if (!ValidName(name)) return EINVAL;
  // Comes before the permission test, so a taken name gives EEXIST even in a folder that may not
  // be written.
  if (node->entries.count(name) != 0) return EEXIST;
  if (!MayUse(*node, kMayWrite | kMaySearch)) return EACCES;
  // Folders, the root and open files without a name count too. With a limit of 3, a root, one
  // folder and one file leave no room.
  if (file_limit_ && counters_->files >= *file_limit_) return ENOSPC;
  // The mask acts like a umask of 022: 0666 becomes 0644. Wider bits need ChangeMode afterwards.
  NodePtr created = MakeNode(false, mode & 0755);
  created->links = 1;
  node->entries[name] = created;
  *file = NewHandle(created, true);
  return 0;
}

// Only the handle holds the new node, so closing it discards the file unless Link has named it
// first.
int MemoryFileSystem::CreateUnnamed(FsHandle folder, std::uint32_t mode,
                                    FsHandle* file) {
  Node* node = FolderOf(folder);
  if (node == nullptr) return EBADF;
  if (!unnamed_files_) return EOPNOTSUPP;
  if (!MayUse(*node, kMayWrite | kMaySearch)) return EACCES;
  if (file_limit_ && counters_->files >= *file_limit_) return ENOSPC;
  *file = NewHandle(MakeNode(false, mode & 0755), true);
  return 0;
}

// Success can mean fewer bytes than asked for, so the caller must look at *written and go on from
// there.
int MemoryFileSystem::Write(FsHandle file, const std::uint8_t* data,
                            std::size_t size, std::size_t* written) {
  HandleState* open = nullptr;
  Node* node = FileOf(file, &open);
  *written = 0;
  if (node == nullptr) return EBADF;
  const std::uint64_t end = open->position + size;
  std::size_t n = size;
  if (space_ && end > node->bytes.size()) {
    const std::uint64_t grow = end - node->bytes.size();
    // WriteFile or a lowered limit can leave more bytes in use than the limit allows; without the
    // test the unsigned subtraction would wrap to a huge room.
    const std::uint64_t room =
        counters_->bytes >= *space_ ? 0 : *space_ - counters_->bytes;
    if (grow > room) {
      if (room == 0 && open->position >= node->bytes.size()) return ENOSPC;
      // With a limit of 100, 90 bytes in use, a 20-byte file and position 15, writing 30 gives end
      // 45, grow 25 and room 10. So n is 30 - 15 = 15, the file grows to 30 bytes and the total
      // reaches 100.
      n = static_cast<std::size_t>(size - (grow - room));
    }
  }
  const std::size_t at = static_cast<std::size_t>(open->position);
  const std::size_t old = node->bytes.size();
  if (at + n > old) node->bytes.resize(at + n);
  std::copy(data, data + n, node->bytes.begin() + static_cast<long>(at));
  counters_->bytes += node->bytes.size() - old;
  open->position += n;
  *written = n;
  return 0;
}

// Either the whole change happens or none of it, unlike Write. Growth is filled with zero bytes,
// and the positions of open handles stay where they are.
int MemoryFileSystem::Truncate(FsHandle file, std::uint64_t size) {
  Node* node = FileOf(file);
  if (node == nullptr) return EBADF;
  const std::size_t old = node->bytes.size();
  if (space_ && size > old && counters_->bytes + (size - old) > *space_) {
    return ENOSPC;
  }
  node->bytes.resize(static_cast<std::size_t>(size));
  counters_->bytes = counters_->bytes - old + node->bytes.size();
  return 0;
}

// Content is in memory at once, so there is nothing to flush and only the handle is checked. A
// folder's handle gives EBADF; SyncFolder takes those.
int MemoryFileSystem::Sync(FsHandle file) {
  return FileOf(file) != nullptr ? 0 : EBADF;
}

int MemoryFileSystem::FileInfo(FsHandle file, EntryInfo* info) {
  Node* node = FileOf(file);
  if (node == nullptr) return EBADF;
  *info = InfoOf(*node);
  return 0;
}

int MemoryFileSystem::ChangeMode(FsHandle file, std::uint32_t mode) {
  Node* node = FileOf(file);
  if (node == nullptr) return EBADF;
  if (who_.uid != 0 && node->uid != who_.uid) return EPERM;
  node->mode = mode & 07777;
  return 0;
}

int MemoryFileSystem::ChangeOwner(FsHandle file, std::uint32_t uid,
                                  std::uint32_t gid) {
  Node* node = FileOf(file);
  if (node == nullptr) return EBADF;
  // Only the superuser gives a file away; an owner may change its group
  // to one of its own, which here is its one group.
  if (who_.uid != 0 && (uid != node->uid || gid != who_.gid)) return EPERM;
  node->uid = uid;
  node->gid = gid;
  return 0;
}

int MemoryFileSystem::Link(FsHandle file, FsHandle folder,
                           const std::string& name) {
  // The entry has to share ownership of the node, so the handle's own pointer is needed and not
  // the raw one from FileOf.
  const auto it = handles_.find(file);
  Node* dir = FolderOf(folder);
  if (it == handles_.end() || it->second.node->folder || dir == nullptr) {
    return EBADF;
  }
  if (!ValidName(name)) return EINVAL;
  if (dir->entries.count(name) != 0) return EEXIST;
  if (!MayUse(*dir, kMayWrite | kMaySearch)) return EACCES;
  dir->entries[name] = it->second.node;
  ++it->second.node->links;
  return 0;
}

int MemoryFileSystem::Rename(FsHandle from_folder, const std::string& from,
                             FsHandle to_folder, const std::string& to) {
  Node* a = FolderOf(from_folder);
  Node* b = FolderOf(to_folder);
  if (a == nullptr || b == nullptr) return EBADF;
  const auto it = a->entries.find(from);
  if (it == a->entries.end()) return ENOENT;
  if (!ValidName(to)) return EINVAL;
  if (!MayUse(*a, kMayWrite | kMaySearch) ||
      !MayUse(*b, kMayWrite | kMaySearch)) {
    return EACCES;
  }
  // This copy keeps the node alive between the erase of the old name and the store under the new
  // one.
  NodePtr moving = it->second;
  // Must come before the search for the target: a file renamed to itself would look like two names
  // of one file below, and its name would be removed.
  if (a == b && from == to) return 0;
  const auto there = b->entries.find(to);
  if (there != b->entries.end()) {
    if (there->second->folder != moving->folder) {
      return moving->folder ? ENOTDIR : EISDIR;
    }
    if (there->second == moving) {
      // Two names of one file: the source name goes.
      Unlink(*a, from);
      return 0;
    }
    Unlink(*b, to);
  }
  // Erased directly and not with Unlink, because one name goes and one comes, so links stays as it
  // is.
  a->entries.erase(from);
  b->entries[to] = std::move(moving);
  return 0;
}

int MemoryFileSystem::Remove(FsHandle folder, const std::string& name) {
  Node* node = FolderOf(folder);
  if (node == nullptr) return EBADF;
  const auto it = node->entries.find(name);
  if (it == node->entries.end()) return ENOENT;
  if (it->second->folder) return EISDIR;
  // The right is asked of the folder, not of the file, so a file without write permission can be
  // removed.
  if (!MayUse(*node, kMayWrite | kMaySearch)) return EACCES;
  Unlink(*node, name);
  return 0;
}

int MemoryFileSystem::RemoveIfUnheld(FsHandle folder, const std::string& name) {
  Node* node = FolderOf(folder);
  if (node == nullptr) return EBADF;
  const auto it = node->entries.find(name);
  if (it == node->entries.end()) return ENOENT;
  if (it->second->folder) return EISDIR;
  if (who_.uid != 0 && (it->second->mode & 0444) == 0) return EACCES;
  // This process's own file open for writing holds it too, as a host's
  // lock on another open file does.
  const Node* file = it->second.get();
  bool held = HeldElsewhere(file, false);
  for (const auto& [handle, open] : handles_) {
    held = held || (open.writing && open.node.get() == file);
  }
  if (held) return EBUSY;
  // Remove looks the name up again and adds the folder's permission test, so EACCES is still
  // possible for an unheld file.
  return Remove(folder, name);
}

int MemoryFileSystem::SyncFolder(FsHandle folder) {
  return FolderOf(folder) != nullptr ? 0 : EBADF;
}

int MemoryFileSystem::MarkTemporary(FsHandle folder, const std::string& name) {
  const auto it = handles_.find(folder);
  if (it == handles_.end() || !it->second.node->folder) return EBADF;
  // The file itself need not exist yet. The weak pointer keeps a mark from holding a removed
  // folder in memory.
  marks_.push_back({it->second.node, name});
  return 0;
}

void MemoryFileSystem::UnmarkTemporary(FsHandle folder,
                                       const std::string& name) {
  const Node* dir = FolderOf(folder);
  // Drops every equal mark, so marking twice needs one unmark. The folder's handle must still be
  // open, or dir is null and the mark of a living folder stays.
  std::erase_if(marks_, [&](const Mark& m) {
    return m.name == name && m.folder.lock().get() == dir;
  });
}

std::set<std::string> MemoryFileSystem::Marked(const std::string& path) const {
  std::set<std::string> names;
  const NodePtr folder = FindFolder(path);
  for (const Mark& m : marks_) {
    if (folder != nullptr && m.folder.lock() == folder) names.insert(m.name);
  }
  return names;
}

// Drops the handle's reference; for a file with no name and no other handle, this frees its bytes
// and its place in the limit. Closing twice gives EBADF.
int MemoryFileSystem::Close(FsHandle handle) {
  return handles_.erase(handle) != 0 ? 0 : EBADF;
}

}  // namespace kazmap::pc98
