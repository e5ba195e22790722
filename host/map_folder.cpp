/*
 * Judges, finds and lists maps in a host folder by putting their names through the emulated
 * program's own command-line and file-name code, so that the answers follow its rules. ListMaps
 * walks a folder, asks CheckMapName about each name, and has FindMap read the points of those that
 * pass. MakeFolders and SplitMapPath prepare the host side: the first creates a folder with its
 * parents, the second cuts a path into a resolved folder and a base name.
 */
#include "host/map_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "editor/editor.h"
#include "editor/flight_space_format.h"
#include "host/command_tail.h"
#include "host/continue_input.h"
#include "host/posix_file_system.h"
#include "host/settings.h"
#include "pc98/dos_files.h"
#include "pc98/dos_system.h"
#include "pc98/memory_file_system.h"
#include "pc98/sjis.h"
#include "pc98/sjis_bytes.h"

namespace kazmap::host {

namespace {

// The base name the program reads from a command line of that one name.
std::string BaseNameFor(std::string_view utf8_name) {
  // The name goes into a fresh system's command tail and is read back from its PSP, so the result
  // shows what the editor's parser makes of it.
  pc98::DosSystem dos;
  dos.SetCommandTail(FormCommandTail({std::string(utf8_name)}));
  return editor::ReadCommandTail(dos.psp());
}

// The rule a refused base name breaks, for the words beside the field.
std::string WhyRefused(std::string_view utf8_name, const std::string& base) {
  // Looked for in the UTF-8 name, as base has already been through Shift-JIS.
  const std::vector<std::string> lost = CharactersWithoutShiftJis(utf8_name);
  if (!lost.empty()) return "'" + lost.front() + "' has no Shift-JIS form";
  std::size_t bytes = 0;
  // Steps by whole characters: the second byte of a full-width one can equal an ASCII sign (ポ is
  // 83 7C, and 7C is '|'). The first bad character returns at once, so it is named before any
  // excess length.
  for (std::size_t i = 0; i < base.size();) {
    const std::size_t n = pc98::CharBytes(base, i);
    if (n == 1) {
      const char c = base[i];
      if (static_cast<unsigned char>(c) < 0x20) {
        return "a control character cannot be in a name";
      }
      if (std::string_view("\"+,;<=>[]|*?").find(c) != std::string_view::npos) {
        return std::string("'") + c + "' cannot be in a file name";
      }
      if (c == '.') return "no dot: .KAZ is put after the name";
    }
    bytes += n;
    i += n;
  }
  // Bytes count, not characters: four full-width characters make 8 and fit, five make 10 and do
  // not.
  if (bytes > 8) {
    return "too long: " + std::to_string(bytes) +
           " bytes, a name takes at most 8 (a full-width character takes 2)";
  }
  return "not a file name the program can write";
}

bool EndsWithKaz(std::string_view name) {
  // A bare ".KAZ" passes here, so callers also ask for more than 4 bytes.
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] == 'K' || ext[1] == 'k') &&
         (ext[2] == 'A' || ext[2] == 'a') && (ext[3] == 'Z' || ext[3] == 'z');
}

}  // namespace

// The file name is filled in before any test, so a refused name still carries the one it would
// have led to.
NameCheck CheckMapName(std::string_view utf8_name) {
  NameCheck check;
  const std::string base = BaseNameFor(utf8_name);
  const std::string sjis_file = editor::FlightSpaceFileName(base);
  check.file = pc98::SjisToUtf8(sjis_file);
  if (base.empty()) {
    check.reason = "type a name";
    return check;
  }
  for (std::size_t i = 0; i < base.size();) {
    const std::size_t n = pc98::CharBytes(base, i);
    if (n == 1 && (base[i] == '\\' || base[i] == '/' || base[i] == ':')) {
      check.reason = "a name only, without a drive or folders";
      return check;
    }
    i += n;
  }
  // The program's own check, on a drive A of nothing but its root.
  pc98::MemoryFileSystem disk;
  disk.MakeFolders("/A");
  pc98::DosFiles files(disk);
  files.SetDrive('A', "/A");
  pc98::DosPath path;
  // One component means that the file lies directly in the root, as a plain name must.
  if (files.BuildFullPath(sjis_file, &path) == pc98::DosCause::kNone &&
      path.components.size() == 1) {
    check.ok = true;
    return check;
  }
  // The verdict is already no here; WhyRefused only finds words for it.
  check.reason = WhyRefused(utf8_name, base);
  return check;
}

// Equal times fall back to the host name, which gives a fixed order whatever order the folder was
// read in: B at 200, A at 200 and C at 300 become C, A, B.
void SortNewestFirst(std::vector<MapEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const MapEntry& a, const MapEntry& b) {
                     if (a.modified != b.modified) {
                       return a.modified > b.modified;
                     }
                     return a.host_name < b.host_name;
                   });
}

// The host folder stands as drive A, and the lookup is the one used for continuing a saved file,
// so a refusal there becomes the trouble shown here.
FoundMap FindMap(const std::string& folder, std::string_view utf8_name) {
  FoundMap map;
  PosixFileSystem fs;
  pc98::DosFiles files(fs);
  files.SetDrive('A', folder);
  const ContinueFile file = FindContinueFile(files, BaseNameFor(utf8_name));
  map.found = file.found;
  map.points = static_cast<int>(file.points.size());
  map.trouble = file.refusal;
  return map;
}

std::optional<std::vector<MapEntry>> ListMaps(const std::string& folder,
                                              std::string* error) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()),
                                          &::closedir);
  if (dir == nullptr) {
    *error = std::strerror(errno);
    return std::nullopt;
  }
  std::vector<MapEntry> entries;
  while (const dirent* d = ::readdir(dir.get())) {
    const std::string host_name = d->d_name;
    if (host_name.size() <= 4 || !EndsWithKaz(host_name)) continue;
    struct stat st;
    const std::string path = folder + "/" + host_name;
    // stat follows links, so a link to a regular file is listed, while a dangling link or a folder
    // named like a map is passed over.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    MapEntry e;
    e.host_name = host_name;
    e.name = host_name.substr(0, host_name.size() - 4);
    e.modified = static_cast<std::int64_t>(st.st_mtime);
    const NameCheck check = CheckMapName(e.name);
    e.file = check.file;
    // A map with trouble stays in the list with its reason rather than being dropped.
    if (!check.ok) {
      e.trouble = "the program cannot take this name: " + check.reason;
    } else {
      const FoundMap found = FindMap(folder, e.name);
      e.points = found.points;
      e.trouble = found.trouble;
      if (!found.found && e.trouble.empty()) {
        e.trouble = "the program does not find it under its name";
      }
    }
    entries.push_back(std::move(e));
  }
  SortNewestFirst(entries);
  return entries;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& path, std::string* error) {
  if (IsFolder(path)) return true;
  // Makes each leading part in turn, parents first: "/a/b" gives "/a" at 2 and "/a/b" at 4.
  // Running up to the size itself covers the last part, which has no slash after it.
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    // EEXIST is passed over, since parents are often there already. It also comes when a plain
    // file has the name, which the IsFolder check after the loop catches for the last part.
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = std::strerror(errno);
      return false;
    }
  }
  if (!IsFolder(path)) {
    *error = "not a folder";
    return false;
  }
  return true;
}

// With working folder "/w", "maps/s1.kaz" gives the folder "/w/maps" (links resolved) and the name
// "s1". The map itself need not exist, and its name is not checked here.
std::optional<MapPath> SplitMapPath(const std::string& path,
                                    const std::string& working_folder,
                                    std::string* error) {
  std::string whole = path;
  if (whole.empty() || whole[0] != '/') {
    // Ensures a slash in the path, so the rfind below finds one.
    whole = working_folder + (working_folder.ends_with('/') ? "" : "/") + whole;
  }
  const std::size_t slash = whole.rfind('/');
  const std::string last = whole.substr(slash + 1);
  if (last.size() <= 4 || !EndsWithKaz(last)) {
    *error = OneLine("--open takes a map, a file NAME.KAZ; '" + Quoted(path) +
                     "' is none");
    return std::nullopt;
  }
  MapPath map;
  // For a file in the root, such as "/S1.KAZ", the part before the slash is empty, so "/" is put
  // in.
  map.folder = slash == 0 ? "/" : whole.substr(0, slash);
  map.name = last.substr(0, last.size() - 4);
  // The folder as the system names it, without "." and "..".
  std::unique_ptr<char, decltype(&std::free)> real(
      ::realpath(map.folder.c_str(), nullptr), &std::free);
  // realpath also succeeds on a plain file, hence the second test.
  if (real == nullptr || !IsFolder(real.get())) {
    *error = OneLine("the folder of '" + Quoted(path) + "' does not exist");
    return std::nullopt;
  }
  map.folder = real.get();
  return map;
}

}  // namespace kazmap::host
