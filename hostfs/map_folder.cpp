/*
 * Finds, lists and locates map files in host folders. ListMaps walks a folder, checks each
 * candidate's name and then asks FindMap, which looks the map up through the DOS file layer, so an
 * entry's trouble reflects that lookup and not just the host's listing. SplitMapPath turns a path
 * given by the user into a resolved folder and a bare name, and shares the extension test with
 * ListMaps. Errors come back as text in *error, with an empty optional or false.
 */
#include "hostfs/map_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hostfs/posix_file_system.h"
#include "pc98/dos_files.h"
#include "session/continue_file.h"
#include "session/settings.h"

namespace kazmap::host {

namespace {

// A bare ".kaz" passes too, so callers also require more than four characters.
bool EndsWithKaz(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  return ext[0] == '.' && (ext[1] == 'K' || ext[1] == 'k') &&
         (ext[2] == 'A' || ext[2] == 'a') && (ext[3] == 'Z' || ext[3] == 'z');
}

}  // namespace

// Mounts the folder as drive A of a fresh DosFiles and lets FindContinueFile do the search; a
// refusal is handed on as the trouble text.
FoundMap FindMap(const std::string& folder, std::string_view utf8_name) {
  FoundMap map;
  PosixFileSystem fs;
  pc98::DosFiles files(fs);
  files.SetDrive('A', folder);
  const ContinueFile file =
      FindContinueFile(files, TargetNameFor({std::string(utf8_name)}));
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
    // stat follows links, so a link to a regular file is listed, while a dangling link or a file
    // that has just gone is skipped without an error.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    MapEntry e;
    e.host_name = host_name;
    e.name = host_name.substr(0, host_name.size() - 4);
    e.modified = static_cast<std::int64_t>(st.st_mtime);
    const NameCheck check = CheckMapName(e.name);
    // Filled in even when the check fails, so a refused entry carries it too.
    e.file = check.file;
    if (!check.ok) {
      e.trouble = "the program cannot take this name: " + check.reason;
    } else {
      const FoundMap found = FindMap(folder, e.name);
      e.points = found.points;
      e.trouble = found.trouble;
      // A refusal from the lookup says more, so this general line is used only when there is none.
      if (!found.found && e.trouble.empty()) {
        e.trouble = "the program does not find it under its name";
      }
    }
    entries.push_back(std::move(e));
  }
  // readdir gives the entries in no particular order.
  SortNewestFirst(entries);
  return entries;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& path, std::string* error) {
  if (IsFolder(path)) return true;
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
      *error = std::strerror(errno);
      return false;
    }
  }
  // EEXIST was let pass above, and a plain file at the path gives it as well; an empty path, for
  // which the loop makes nothing, also ends here.
  if (!IsFolder(path)) {
    *error = "not a folder";
    return false;
  }
  return true;
}

std::optional<MapPath> SplitMapPath(const std::string& path,
                                    const std::string& working_folder,
                                    std::string* error) {
  std::string whole = path;
  // "maps/A.KAZ" in "/home" becomes "/home/maps/A.KAZ". The joined path always has a slash, so the
  // rfind below cannot miss.
  if (whole.empty() || whole[0] != '/') {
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
  // For "/A.KAZ" the part before the slash is empty, and the folder is the root.
  map.folder = slash == 0 ? "/" : whole.substr(0, slash);
  map.name = last.substr(0, last.size() - 4);
  // The folder as the system names it, without "." and "..".
  std::unique_ptr<char, decltype(&std::free)> real(
      ::realpath(map.folder.c_str(), nullptr), &std::free);
  // Only the folder must exist; the map file itself is not looked for.
  if (real == nullptr || !IsFolder(real.get())) {
    *error = OneLine("the folder of '" + Quoted(path) + "' does not exist");
    return std::nullopt;
  }
  map.folder = real.get();
  return map;
}

}  // namespace kazmap::host
