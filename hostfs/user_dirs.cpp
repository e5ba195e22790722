/*
 * Works out folder and file paths from environment variables and the text of a settings file, and
 * turns the launch memory into text and back. The environment, file reading and existence checks
 * come in as callbacks, so nothing here touches the disk itself. UserDirectory chooses the
 * settings file, has ParseUserDirs search its text and then falls back to a variable;
 * PicturesFolder and DefaultMapsFolder add their own last resort. Environment values that are not
 * absolute paths count as unset.
 */
#include "hostfs/user_dirs.h"

namespace kazmap::host {

namespace {

// The result is a view into the caller's text. A carriage return is dropped at the end only, so
// lines ending in CR LF parse too.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// Empty means no usable home, which callers must test before appending to it.
std::string Home(const GetEnv& getenv_fn) {
  const char* home = getenv_fn("HOME");
  return home != nullptr && home[0] == '/' ? home : "";
}

// The quoted value of a line, its escapes taken; nothing when unquoted.
std::optional<std::string> Unquote(std::string_view v) {
  // The size test comes first: a lone quote is both front and back, and size minus 2 would wrap
  // around.
  if (v.size() < 2 || v.front() != '"' || v.back() != '"') return std::nullopt;
  v = v.substr(1, v.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    // A backslash gives way to whatever follows it; one at the very end stands for itself.
    if (v[i] == '\\' && i + 1 < v.size()) ++i;
    out += v[i];
  }
  return out;
}

}  // namespace

std::optional<std::string> ParseUserDirs(std::string_view text,
                                         std::string_view key,
                                         const std::string& home) {
  const std::string name = "XDG_" + std::string(key) + "_DIR";
  std::optional<std::string> found;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = Trim(text.substr(0, nl));
    // Without the npos case, nl + 1 would wrap to 0 on a last line with no line end, and the loop
    // would never finish.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || Trim(line.substr(0, eq)) != name) {
      continue;
    }
    const std::optional<std::string> value = Unquote(Trim(line.substr(eq + 1)));
    // A line that cannot be used leaves an earlier good value standing.
    if (!value) continue;
    // The name must end after five characters or meet a slash, so $HOMEX is not taken for $HOME.
    // With home /home/u, "$HOME/Pictures" keeps "/Pictures" and gives /home/u/Pictures.
    if (value->rfind("$HOME", 0) == 0 &&
        (value->size() == 5 || (*value)[5] == '/')) {
      // With no home, "$HOME/Pictures" would otherwise become /Pictures at the root.
      if (home.empty()) continue;
      found = home + value->substr(5);
    } else if (!value->empty() && (*value)[0] == '/') {
      found = *value;
    }
  }
  // "$HOME/" is the home folder itself.
  if (found && found->size() > 1 && found->back() == '/') found->pop_back();
  return found;
}

std::optional<std::string> UserDirectory(
    std::string_view key, const GetEnv& getenv_fn,
    const std::function<bool(const std::string&, std::string*)>& read_file) {
  const std::string home = Home(getenv_fn);
  const char* config = getenv_fn("XDG_CONFIG_HOME");
  std::string file;
  if (config != nullptr && config[0] == '/') {
    file = std::string(config) + "/user-dirs.dirs";
  } else if (!home.empty()) {
    file = home + "/.config/user-dirs.dirs";
  }
  std::string text;
  // An unreadable file and one without the key both fall through to the variable.
  if (!file.empty() && read_file(file, &text)) {
    if (auto dir = ParseUserDirs(text, key, home)) return dir;
  }
  const std::string name = "XDG_" + std::string(key) + "_DIR";
  const char* value = getenv_fn(name.c_str());
  if (value != nullptr && value[0] == '/') return std::string(value);
  return std::nullopt;
}

std::string PicturesFolder(
    const GetEnv& getenv_fn,
    const std::function<bool(const std::string&, std::string*)>& read_file,
    const std::string& working_folder) {
  return UserDirectory("PICTURES", getenv_fn, read_file)
      .value_or(working_folder);
}

std::string DefaultMapsFolder(
    const GetEnv& getenv_fn,
    const std::function<bool(const std::string&, std::string*)>& read_file) {
  if (auto documents = UserDirectory("DOCUMENTS", getenv_fn, read_file)) {
    // A documents folder of "/" gives /kazmap, not //kazmap.
    return (*documents == "/" ? "" : *documents) + "/kazmap";
  }
  const std::string home = Home(getenv_fn);
  return home.empty() ? "" : home + "/kazmap";
}

std::string ShortPath(const std::string& path, const GetEnv& getenv_fn) {
  std::string home = Home(getenv_fn);
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // An empty home would match any path and turn /tmp/a.png into ~/tmp/a.png.
  if (home.size() <= 1 || path.compare(0, home.size(), home) != 0) return path;
  if (path.size() == home.size()) return "~";
  // Home /home/u is also a prefix of /home/user, where the next character is "e", so that path
  // stays whole.
  if (path[home.size()] != '/') return path;
  return "~" + path.substr(home.size());
}

std::string ScreenshotPath(
    const std::string& folder, const std::string& stamp,
    const std::function<bool(const std::string&)>& exists) {
  // An empty folder stays empty, giving a relative name rather than one at the root.
  const std::string at =
      folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::string path = at + "kazmap-" + stamp + ".png";
  // The bound stops the search even if exists keeps saying yes; suffixes run from -2 to -999.
  for (int n = 2; exists(path) && n < 1000; ++n) {
    path = at + "kazmap-" + stamp + "-" + std::to_string(n) + ".png";
  }
  return path;
}

std::string LaunchMemoryPath(const GetEnv& getenv_fn) {
  const char* state = getenv_fn("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    return std::string(state) + "/kazmap/launch";
  }
  const std::string home = Home(getenv_fn);
  return home.empty() ? "" : home + "/.local/state/kazmap/launch";
}

// Paths are not trimmed, since spaces may belong to them. A repeated key takes its last value, and
// a missing one leaves its field empty.
LaunchMemory ParseLaunchMemory(std::string_view text) {
  LaunchMemory memory;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.rfind("folder=", 0) == 0) memory.folder = line.substr(7);
    if (line.rfind("map=", 0) == 0) memory.map = line.substr(4);
  }
  return memory;
}

std::string FormatLaunchMemory(const LaunchMemory& memory) {
  std::string text;
  // A path with a line end cannot be kept in a line; it is left out.
  if (memory.folder.find('\n') == std::string::npos) {
    text += "folder=" + memory.folder + "\n";
  }
  if (memory.map.find('\n') == std::string::npos) {
    text += "map=" + memory.map + "\n";
  }
  return text;
}

}  // namespace kazmap::host
