// Helpers for tests of the DOS file layer and what stands on it: a scratch
// folder, whole-file reads and writes, and a host file system that fails one
// call on purpose.
#ifndef KAZMAP_PC98_DOS_FILES_TESTING_H_
#define KAZMAP_PC98_DOS_FILES_TESTING_H_

#include <stdlib.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "pc98/dos_files.h"

namespace kazmap::pc98::dos_testing {

namespace fs = std::filesystem;

// A fresh folder under /tmp, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/kazmap_dos_XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file size limit standing in for a full disk while it lives: writes
// past `bytes` store less than asked (SIGXFSZ ignored). The old limit and
// signal handling come back at its end, whatever the test did.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ok_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    small.rlim_cur = bytes;
    ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // Whether the limit is in force.
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = SIG_DFL;
  bool ok_ = false;
};

// The names in a folder (temporary files included).
inline std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

// The real file system with one call made to fail.
class FaultyFileSystem : public HostFileSystem {
 public:
  enum class Call {
    kNone,
    kList,
    kStat,
    kRealPath,
    kAccess,
    kCreate,
    kWrite,
    kSync,
    kChangeMode,
    kClose,
    kRename,
    kSyncFolder
  };

  // The nth call (from 1) of that kind fails with err.
  void FailAt(Call call, int err, int nth = 1) {
    call_ = call;
    err_ = err;
    nth_ = nth;
    seen_ = 0;
  }
  std::vector<std::size_t> writes;  // the size of each write asked for

  int ListFolder(const std::string& p, std::vector<std::string>* n) override {
    return Hit(Call::kList) ? err_ : HostFileSystem::ListFolder(p, n);
  }
  int Stat(const std::string& p, struct stat* st) override {
    return Hit(Call::kStat) ? err_ : HostFileSystem::Stat(p, st);
  }
  int RealPath(const std::string& p, std::string* r) override {
    return Hit(Call::kRealPath) ? err_ : HostFileSystem::RealPath(p, r);
  }
  int Access(const std::string& p, int mode) override {
    return Hit(Call::kAccess) ? err_ : HostFileSystem::Access(p, mode);
  }
  int CreateExclusive(const std::string& p, mode_t mode, int* fd) override {
    return Hit(Call::kCreate) ? err_
                              : HostFileSystem::CreateExclusive(p, mode, fd);
  }
  int Write(int fd, const std::uint8_t* data, std::size_t size,
            std::size_t* written) override {
    writes.push_back(size);
    return Hit(Call::kWrite) ? err_
                             : HostFileSystem::Write(fd, data, size, written);
  }
  int Sync(int fd) override {
    return Hit(Call::kSync) ? err_ : HostFileSystem::Sync(fd);
  }
  int ChangeMode(int fd, mode_t mode) override {
    return Hit(Call::kChangeMode) ? err_ : HostFileSystem::ChangeMode(fd, mode);
  }
  int Close(int fd) override {
    // The descriptor is released even when close reports a failure.
    const int err = HostFileSystem::Close(fd);
    return Hit(Call::kClose) ? err_ : err;
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Hit(Call::kRename) ? err_ : HostFileSystem::Rename(from, to);
  }
  int SyncFolder(const std::string& p) override {
    return Hit(Call::kSyncFolder) ? err_ : HostFileSystem::SyncFolder(p);
  }

 private:
  bool Hit(Call call) { return call == call_ && ++seen_ == nth_; }

  Call call_ = Call::kNone;
  int err_ = 0;
  int nth_ = 1;
  int seen_ = 0;
};

}  // namespace kazmap::pc98::dos_testing

#endif  // KAZMAP_PC98_DOS_FILES_TESTING_H_
