/*
 * Checks a typed map name by forming the target file name as the program would and building a DOS
 * path from it on an empty in-memory drive, and sorts map entries for a list. The path builder
 * decides; WhyRefused only looks for words to explain a refusal afterwards.
 */
#include "frontend/map_names.h"

#include <algorithm>

#include "drives/memory_file_system.h"
#include "pc98/dos_files.h"
#include "pc98/sjis_bytes.h"
#include "session/command_tail.h"

namespace kazmap::host {

namespace {

// The rule a refused base name breaks, for the words beside the field.
std::string WhyRefused(std::string_view utf8_name, const std::string& base) {
  const std::vector<std::string> lost = CharactersWithoutShiftJis(utf8_name);
  if (!lost.empty()) return "'" + lost.front() + "' has no Shift-JIS form";
  std::size_t bytes = 0;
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
  // Four full-width characters make 8 bytes and pass; five make 10.
  if (bytes > 8) {
    return "too long: " + std::to_string(bytes) +
           " bytes, a name takes at most 8 (a full-width character takes 2)";
  }
  // Reached when the path was refused for a reason none of the tests above finds.
  return "not a file name the program can write";
}

}  // namespace

NameCheck CheckMapName(std::string_view utf8_name) {
  NameCheck check;
  const TargetName target = TargetNameFor({std::string(utf8_name)});
  const std::string& base = target.base;
  const std::string& sjis_file = target.sjis_file;
  check.file = target.file;
  if (base.empty()) {
    check.reason = "type a name";
    return check;
  }
  for (std::size_t i = 0; i < base.size();) {
    // Steps by whole characters, since the second byte of a Shift-JIS character can equal an ASCII
    // sign: 表 is 0x95 0x5C, and 0x5C alone is the backslash.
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
  // Exactly one component means the file itself, directly in the root.
  if (files.BuildFullPath(sjis_file, &path) == pc98::DosCause::kNone &&
      path.components.size() == 1) {
    check.ok = true;
    return check;
  }
  check.reason = WhyRefused(utf8_name, base);
  return check;
}

void SortNewestFirst(std::vector<MapEntry>& entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const MapEntry& a, const MapEntry& b) {
                     if (a.modified != b.modified) {
                       return a.modified > b.modified;
                     }
                     // Compared byte by byte, so capitals come before small letters: B.KAZ before
                     // a.kaz.
                     return a.host_name < b.host_name;
                   });
}

}  // namespace kazmap::host
