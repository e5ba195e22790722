// DOS names: how a name given to the file system becomes a full path of
// checked components, before any folder is looked at. Pure rules over the
// drives' state, so that they can be tested and fuzzed on their own.
#ifndef KAZMAP_PC98_DOS_NAMES_H_
#define KAZMAP_PC98_DOS_NAMES_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc98/dos_errors.h"

namespace kazmap::pc98 {

// A full path may hold at most this many bytes, "A:\" included.
inline constexpr std::size_t kMaxPathBytes = 129;

// A built full name: the drive letter and the path's components, each in
// upper case and 8.3 form, in Shift-JIS.
struct DosPath {
  char drive = 'A';
  std::vector<std::string> components;
  // "A:\MAPS\STAGE1.KAZ"; "A:\" for the root.
  std::string Text() const;
};

// What a name is built against: the current drive, and for a drive letter
// whether it exists and its current directory's components.
struct DriveContext {
  char current_drive = 'A';
  std::function<bool(char)> has_drive;
  std::function<std::vector<std::string>(char)> current_directory;
};

// Builds the full path of a Shift-JIS name: the drive given by a leading
// letter and colon, else the current one; the drive's current directory
// unless the rest begins with a separator ("\" or "/"); then the name's
// components, checked and in upper case. `names_file`: the last component
// is a file name (wildcards refused, "." and ".." refused), else the name
// names a folder (a trailing separator allowed). kBadName when a check
// fails; kNoDrive when a name relative to its drive's current directory
// names a drive that does not exist.
DosCause BuildDosPath(std::string_view sjis_name, bool names_file,
                      const DriveContext& drives, DosPath* path);

// The drive letter's number 0 (A) to 25 (Z), either case; -1 for others.
int DriveIndex(char letter);

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_DOS_NAMES_H_
