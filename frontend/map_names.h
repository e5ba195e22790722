// What the program makes of a map's name, as a launcher meets it: the
// check a new map's name gets while it is typed, and the maps of a folder
// as they are listed. Every rule is the program's own: a name is formed
// into the command tail, read back and built into a DOS path as the
// program does (hostfs/map_folder.h reads the folders).
#ifndef KAZMAP_FRONTEND_MAP_NAMES_H_
#define KAZMAP_FRONTEND_MAP_NAMES_H_

#include <cstdint>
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

// The map the program would go on with for a name in a folder: found or
// not, and its points or its trouble (FindMap in hostfs/map_folder.h).
struct FoundMap {
  bool found = false;
  int points = 0;
  std::string trouble;
};

}  // namespace kazmap::host

#endif  // KAZMAP_FRONTEND_MAP_NAMES_H_
