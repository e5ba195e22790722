// The maps of one host folder as a launcher meets them: the .KAZ files
// there with their points, and the folder and name a path to a map stands
// for. Every rule is the program's own: a file is found and read as
// --continue finds it, on a drive A that is the folder (the names' rules
// are in frontend/map_names.h).
#ifndef KAZMAP_HOSTFS_MAP_FOLDER_H_
#define KAZMAP_HOSTFS_MAP_FOLDER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/map_names.h"

namespace kazmap::host {

// The .KAZ files of the folder (the extension in any case), each with its
// points as --continue would place them, or what keeps it from that.
// Nothing, with the reason in *error, when the folder cannot be read.
std::optional<std::vector<MapEntry>> ListMaps(const std::string& folder,
                                              std::string* error);

// Looks for the map the program would go on with for `utf8_name` in the
// folder: found or not, and its points or its trouble.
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

#endif  // KAZMAP_HOSTFS_MAP_FOLDER_H_
