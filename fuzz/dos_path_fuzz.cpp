// Fuzzes DOS names over drives in a scratch folder: building the full path,
// checking a name for writing, and opening and committing the file, with at
// most one host call made to fail.
//
// On every input, a refused name gives a run-time error of the failure
// table, and an accepted one a file inside its drive's folder; afterwards
// the scratch folder is scanned: nothing outside the drives changed, no
// temporary file is left, and a file changed only by a successful commit.
//
// Input: byte 0 picks the failing host call (0 to 127: none), byte 1 its
// errno value, byte 2 which call of that kind fails (bits 0-1), the
// current directory (bits 2-3), the current drive (bit 4) and how folders
// are found (bit 5: the walk), byte 3 the bytes written; the rest is the
// Shift-JIS name.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "drives/fault_file_system.h"
#include "fuzz/fuzz_support.h"
#include "hostfs/posix_file_system.h"
#include "pc98/dos_files.h"
#include "pc98/sjis_bytes.h"
#include "platform/file_channel.h"

namespace {

namespace fs = std::filesystem;
using kazmap::host::PosixFileSystem;
using kazmap::pc98::DosCause;
using kazmap::pc98::DosFile;
using kazmap::pc98::DosFiles;
using kazmap::pc98::DosPath;
using kazmap::pc98::FaultFileSystem;
using Call = FaultFileSystem::Call;

using kazmap::fuzz::Broken;
using kazmap::fuzz::Require;

// The run-time errors of the failure table.
bool InFailureTable(int error) {
  static const std::set<int> kTable = {64, 68, 76, 75, 70, 71,
                                       25, 72, 57, 67, 7,  61};
  return kTable.count(error) != 0;
}

void RequireTableError(DosCause cause, const char* step) {
  const int error = kazmap::platform::FileErrorNumber(cause);
  Require(InFailureTable(error), std::string(step) + ": error " +
                                     std::to_string(error) + " (" +
                                     std::string(CauseName(cause)) + ")");
}

// What one entry of the scratch folder is.
struct Entry {
  char type;            // 'f' file, 'd' folder, 'l' symbolic link
  std::string content;  // a file's bytes, a link's target
  bool operator==(const Entry&) const = default;
};
using Tree = std::map<std::string, Entry>;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

Tree Scan(const fs::path& root) {
  Tree tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path rel = fs::relative(it->path(), root);
    Entry e{};
    if (it->is_symlink()) {
      e.type = 'l';
      e.content = fs::read_symlink(it->path(), ec).string();
    } else if (it->is_directory()) {
      e.type = 'd';
    } else {
      e.type = 'f';
      e.content = ReadAll(it->path());
    }
    tree[rel.string()] = e;
  }
  if (ec) Broken("cannot scan the scratch folder: " + ec.message());
  return tree;
}

// The scratch world: drives A and B with folders, files, a read-only file
// and folder, two host files for one DOS name, and symbolic links that lead
// inside the drive and out of it;
// drive D whose folder is missing; a file with two names; and a folder
// outside every drive.
struct World {
  fs::path root;
  fs::path a, b, outside;
  Tree baseline;

  World() {
    char pattern[] = "/tmp/kazmap-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) Broken("no scratch folder");
    root = fs::canonical(pattern);
    a = root / "a";
    b = root / "b";
    outside = root / "outside";
    fs::create_directories(a / "MAPS");
    fs::create_directories(a / "sub" / "deep");
    fs::create_directories(a / "LOCKED");
    fs::create_directories(a /
                           "\xEF\xBE\x8F\xEF\xBD\xAF\xEF\xBE\x8C\xEF\xBE"
                           "\x9F");  // ﾏｯﾌﾟ
    fs::create_directories(b);
    fs::create_directories(outside);
    WriteAll(a / "MAPS" / "OLD.KAZ", "old map\r\n");
    WriteAll(a / "stage1.kaz", "stage one\r\n");
    WriteAll(a / "RO.KAZ", "read-only\r\n");
    WriteAll(a / "sub" / "deep" / "D.KAZ", "deep\r\n");
    WriteAll(a / "LOCKED" / "IN.KAZ", "locked\r\n");
    WriteAll(b / "STAGE1.KAZ", "drive b\r\n");
    WriteAll(outside / "SECRET.KAZ", "outside\r\n");
    // Two host names for one DOS name.
    WriteAll(a / "dup.kaz", "lower\r\n");
    WriteAll(a / "DUP.KAZ", "upper\r\n");
    fs::permissions(a / "RO.KAZ", fs::perms(0444));
    fs::permissions(a / "LOCKED", fs::perms(0555));
    fs::create_directory_symlink("../outside", a / "OUT");
    fs::create_directory_symlink("MAPS", a / "IN");
    fs::create_symlink("../outside/SECRET.KAZ", a / "ESC.KAZ");
    fs::create_symlink("../outside/NEW.KAZ", a / "DANGLE.KAZ");
    fs::create_symlink("MAPS/OLD.KAZ", a / "LINK.KAZ");
    fs::create_symlink("/", a / "ROOT");
    // Two names of one file: it is written in place.
    WriteAll(a / "TWIN.KAZ", "twin\r\n");
    fs::create_hard_link(a / "TWIN.KAZ", a / "sub" / "TWIN2.KAZ");
    baseline = Scan(root);
  }
  ~World() {
    std::error_code ec;
    fs::permissions(a / "LOCKED", fs::perms(0755), ec);
    fs::remove_all(root, ec);
  }

  // Puts every entry back as the baseline has it.
  void Restore(const Tree& now) {
    std::error_code ec;
    for (const auto& [rel, e] : now) {
      if (baseline.count(rel) == 0) fs::remove_all(root / rel, ec);
    }
    for (const auto& [rel, e] : baseline) {
      const auto it = now.find(rel);
      if (e.type == 'f' && (it == now.end() || !(it->second == e))) {
        const fs::path p = root / rel;
        const bool read_only = rel == "a/RO.KAZ";
        if (read_only) fs::permissions(p, fs::perms(0644), ec);
        WriteAll(p, e.content);
        if (read_only) fs::permissions(p, fs::perms(0444), ec);
      }
    }
  }
};

World& TheWorld() {
  static World* world = [] {
    auto* w = new World();
    std::atexit([] { delete &TheWorld(); });
    return w;
  }();
  return *world;
}

bool Inside(const std::string& path, const fs::path& folder) {
  const std::string f = folder.string();
  return path.size() > f.size() && path.compare(0, f.size(), f) == 0 &&
         path[f.size()] == '/';
}

// A built path is a drive and 8.3 components in upper case.
void CheckBuiltPath(const DosPath& path) {
  const std::string text = path.Text();
  Require(text.size() <= 129, "full path longer than 129 bytes: " + text);
  Require(path.drive >= 'A' && path.drive <= 'Z', "drive letter");
  constexpr std::string_view kRefused = "\"+,:;<=>[]|\\/";
  for (std::size_t c = 0; c < path.components.size(); ++c) {
    const std::string& part = path.components[c];
    const bool last = c + 1 == path.components.size();
    Require(!part.empty() && part[0] != '.', "component " + part);
    std::size_t name = 0, extension = 0;
    bool in_extension = false;
    for (std::size_t i = 0; i < part.size();) {
      const auto b = static_cast<std::uint8_t>(part[i]);
      const std::size_t n = kazmap::pc98::CharBytes(part, i);
      if (n == 1) {
        Require(b >= 0x20 && kRefused.find(part[i]) == std::string_view::npos,
                "refused byte in " + part);
        Require(!(b >= 'a' && b <= 'z'), "lower case in " + part);
        Require(!last || (b != '*' && b != '?'), "wildcard in " + part);
        if (b == '.') {
          Require(!in_extension, "second dot in " + part);
          in_extension = true;
          i += 1;
          continue;
        }
      }
      (in_extension ? extension : name) += n;
      i += n;
    }
    Require(name <= 8 && extension <= 3, "not 8.3: " + part);
  }
}

constexpr Call kCalls[] = {
    Call::kOpenRoot,      Call::kOpenBeneath,     Call::kResolveFile,
    Call::kList,          Call::kLookup,          Call::kAccess,
    Call::kCreateUnnamed, Call::kCreateExclusive, Call::kWrite,
    Call::kSync,          Call::kChangeMode,      Call::kChangeOwner,
    Call::kClose,         Call::kRename,          Call::kSyncFolder,
    Call::kLink,          Call::kOpenExisting,    Call::kTruncate,
    Call::kFileInfo,      Call::kOpenForReading,  Call::kRead,
    Call::kMarkTemporary};
constexpr int kErrnos[] = {EACCES, EPERM,     EROFS,   ENOSPC,      EIO,
                           ENXIO,  ENOMEDIUM, EUCLEAN, EMEDIUMTYPE, EMFILE,
                           ENOMEM, ETXTBSY,   EAGAIN,  ENOENT,      ENOTDIR,
                           EINVAL, EXDEV,     EDQUOT,  EFBIG,       EMLINK,
                           ELOOP,  EBUSY,     ESTALE,  EISDIR,      EINTR};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 4) return 0;
  World& w = TheWorld();
  const bool faulty = data[0] >= 128;
  const Call call = kCalls[data[0] % std::size(kCalls)];
  const int err = kErrnos[data[1] % std::size(kErrnos)];
  const int nth = data[2] % 4 + 1;
  const std::string_view name(reinterpret_cast<const char*>(data + 4),
                              size - 4);
  const std::string content(static_cast<std::size_t>(data[3]) * 7 % 1500, 'n');

  PosixFileSystem posix((data[2] & 0x20) != 0
                            ? PosixFileSystem::Resolution::kWalk
                            : PosixFileSystem::Resolution::kKernel);
  FaultFileSystem host(posix);
  DosFiles files(host);
  files.SetDrive('A', w.a.string());
  files.SetDrive('b', w.b.string());
  files.SetDrive('D', (w.root / "missing").string());
  static const char* const kCurrent[] = {"\\", "\\MAPS", "SUB\\DEEP", "\\IN"};
  if (files.SetCurrentDirectory('A', kCurrent[(data[2] >> 2) % 4]) !=
      DosCause::kNone) {
    Broken("cannot set the current directory");
  }
  if ((data[2] & 0x10) != 0) files.SetCurrentDrive('B');
  const auto arm = [&] {
    if (faulty) host.FailAt(call, err, nth);
  };

  DosPath path;
  const DosCause built = files.BuildFullPath(name, &path);
  if (built == DosCause::kNone) {
    CheckBuiltPath(path);
  } else {
    Require(built == DosCause::kBadName || built == DosCause::kNoDrive,
            "building touched the host: " + std::string(CauseName(built)));
  }

  arm();
  const DosCause checked = files.CheckWritable(name);
  if (checked != DosCause::kNone) RequireTableError(checked, "check");
  if (built != DosCause::kNone) {
    Require(checked == built, "check and build disagree");
  }

  arm();
  std::unique_ptr<DosFile> file;
  const DosCause opened = files.OpenForWriting(name, &file);
  if (!faulty) {
    Require(opened == checked, "check said " + std::string(CauseName(checked)) +
                                   ", open said " +
                                   std::string(CauseName(opened)));
  }
  bool committed = false;
  if (opened != DosCause::kNone) {
    RequireTableError(opened, "open");
    Require(file == nullptr, "a refused open gave a file");
  } else {
    Require(file != nullptr && file->open(), "an accepted open gave no file");
    DosCause cause = file->Write(
        reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    if (cause == DosCause::kNone) cause = file->Commit();
    if (cause == DosCause::kNone) {
      committed = true;
    } else {
      RequireTableError(cause, "write");
      // Only the folder flush, and the close of an unnamed file, fail
      // after the name has put the file in place.
      committed = faulty && host.failed() &&
                  (call == Call::kSyncFolder ||
                   (call == Call::kClose &&
                    file->way() == kazmap::pc98::FileSave::Way::kUnnamed));
    }
  }
  file.reset();

  // Nothing changed but the one committed file, inside a drive; no
  // temporary file anywhere.
  const Tree now = Scan(w.root);
  int changed = 0;
  for (const auto& [rel, e] : now) {
    const std::string full = (w.root / rel).string();
    Require(rel.find(".kazmap-") == std::string::npos,
            "temporary file left: " + rel);
    const auto it = w.baseline.find(rel);
    if (it != w.baseline.end() && it->second == e) continue;
    ++changed;
    Require(committed, "changed without a commit: " + rel);
    Require(e.type == 'f' && e.content == content, "committed bytes: " + rel);
    Require(Inside(full, w.a) || Inside(full, w.b),
            "written outside the drives: " + rel);
  }
  // Two names of one file written in place show as two.
  Require(
      changed <= 1 || (changed == 2 && now.at("a/TWIN.KAZ").content == content),
      "more than one file changed");
  for (const auto& [rel, e] : w.baseline) {
    Require(now.count(rel) != 0, "removed: " + rel);
  }
  w.Restore(now);
  return 0;
}
