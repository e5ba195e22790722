// The user's own folders, as the desktop names them: the pictures folder
// for the window's screenshots, the documents folder where the start
// screen keeps its maps, and the small state the start screen remembers
// between launches. The decisions are plain functions over the variables
// and the file's text, so that tests give their own.
#ifndef KAZMAP_HOSTFS_USER_DIRS_H_
#define KAZMAP_HOSTFS_USER_DIRS_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "hostfs/file_read.h"

namespace kazmap::host {

// The files read here, read whole and bounded as every such file is.
inline constexpr FileKind kUserDirsFile{64 * 1024, "a user-dirs.dirs file"};
inline constexpr FileKind kLaunchMemoryFile{16 * 1024,
                                            "the start screen's memory"};

using GetEnv = std::function<const char*(const char*)>;

// The folder of `key` ("PICTURES", "DOCUMENTS") in the text of a
// user-dirs.dirs file, as xdg-user-dir reads it: the last line
// XDG_KEY_DIR="VALUE", VALUE an absolute path or one beginning with $HOME
// (put in from `home`), with \" and \\ for a quote and a backslash.
// Nothing when no line sets it.
std::optional<std::string> ParseUserDirs(std::string_view text,
                                         std::string_view key,
                                         const std::string& home);

// The folder of `key` as xdg-user-dir gives it: from
// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), else the
// variable XDG_KEY_DIR; nothing when neither names one. `read_file` reads
// a whole file (false when it cannot).
std::optional<std::string> UserDirectory(
    std::string_view key, const GetEnv& getenv_fn,
    const std::function<bool(const std::string&, std::string*)>& read_file);

// Where the window's screenshots go: the pictures folder, else the
// working folder.
std::string PicturesFolder(
    const GetEnv& getenv_fn,
    const std::function<bool(const std::string&, std::string*)>& read_file,
    const std::string& working_folder);

// The start screen's folder of maps: "kazmap" in the documents folder,
// else ~/kazmap; empty when there is no home either.
std::string DefaultMapsFolder(
    const GetEnv& getenv_fn,
    const std::function<bool(const std::string&, std::string*)>& read_file);

// A path as a person reads it: the home folder shown as "~".
std::string ShortPath(const std::string& path, const GetEnv& getenv_fn);

// The first free name for a screenshot taken at `stamp`
// (YYYYMMDD-HHMMSS) in `folder`: FOLDER/kazmap-STAMP.png, then -2, -3 ...
// as `exists` finds them taken.
std::string ScreenshotPath(
    const std::string& folder, const std::string& stamp,
    const std::function<bool(const std::string&)>& exists);

// What the start screen remembers between launches: the folder it showed
// last and the map last started from it or from --open.
struct LaunchMemory {
  std::string folder;
  std::string map;  // the .KAZ file's path
  bool operator==(const LaunchMemory&) const = default;
};
// Its file: $XDG_STATE_HOME/kazmap/launch (~/.local/state/kazmap/launch);
// empty when there is no home.
std::string LaunchMemoryPath(const GetEnv& getenv_fn);
// Its text: "folder=PATH" and "map=PATH" lines; other lines are skipped.
LaunchMemory ParseLaunchMemory(std::string_view text);
std::string FormatLaunchMemory(const LaunchMemory& memory);

}  // namespace kazmap::host

#endif  // KAZMAP_HOSTFS_USER_DIRS_H_
