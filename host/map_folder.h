// The maps of one host folder as a launcher meets them: the name check a
// new map's name gets while it is typed, the .KAZ files there with their
// points, and the folder and name a path to a map stands for. Every rule
// is the program's own: a name is formed into the command tail, read back
// and built into a DOS path as the program does, and a file is found and
// read as --continue finds it, on a drive A that is the folder.
#ifndef KAZMAP_HOST_MAP_FOLDER_H_
#define KAZMAP_HOST_MAP_FOLDER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kazmap::host {

// What the program makes of a name (UTF-8) typed for a map in the folder.
struct NameCheck {
  bool ok = false;
  // The file the program writes for it (UTF-8): "STAGE1.KAZ".
  std::string file;
  // Why the program would refuse it (empty when it would not): the rule it
  // breaks, in a few English words.
  std::string reason;
};
NameCheck CheckMapName(std::string_view utf8_name);

// One .KAZ file of a folder.
struct MapEntry {
  std::string host_name;  // as the folder holds it: "stage1.kaz"
  std::string name;       // the name to start the program with: "stage1"
  std::string file;       // the file the program writes for it: "STAGE1.KAZ"
  std::int64_t modified = 0;  // seconds since the epoch
  int points = 0;
  // Why it cannot be gone on with; empty when it can.
  std::string trouble;
  bool operator==(const MapEntry&) const = default;
};

// The entries newest first; the same time by name.
void SortNewestFirst(std::vector<MapEntry>& entries);

// The .KAZ files of the folder (the extension in any case), each with its
// points as --continue would place them, or what keeps it from that.
// Nothing, with the reason in *error, when the folder cannot be read.
std::optional<std::vector<MapEntry>> ListMaps(const std::string& folder,
                                              std::string* error);

// Looks for the map the program would go on with for `utf8_name` in the
// folder: found or not, and its points or its trouble.
struct FoundMap {
  bool found = false;
  int points = 0;
  std::string trouble;
};
FoundMap FindMap(const std::string& folder, std::string_view utf8_name);

// Makes the folder and the folders above it, as mkdir -p; false with the
// system's reason.
bool MakeFolders(const std::string& path, std::string* error);
bool IsFolder(const std::string& path);

// The folder and name that `path` (a NAME.KAZ file, relative to
// `working_folder` unless absolute) stands for: drive A is its folder and
// NAME the name. Nothing, with one line in *error, for a path whose last
// part does not end in .KAZ (any case) or has nothing before it, or whose
// folder is no folder.
struct MapPath {
  std::string folder;
  std::string name;
  bool operator==(const MapPath&) const = default;
};
std::optional<MapPath> SplitMapPath(const std::string& path,
                                    const std::string& working_folder,
                                    std::string* error);

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_MAP_FOLDER_H_
