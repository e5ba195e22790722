#include "session/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "pc98/sjis.h"
#include "pc98/sjis_bytes.h"

namespace kazmap::host {

namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the dump folder is there to be written, or can be made: a folder
// we may write in, or a path whose nearest existing folder we may write in.
// Otherwise why not, in *why.
bool DumpFolderPossible(const std::string& path, std::string* why) {
  std::string at = path;
  for (;;) {
    struct stat st;
    if (::stat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        *why = at == path ? "is not a folder"
                          : "cannot be made under the file " + Quoted(at);
        return false;
      }
      if (::access(at.c_str(), W_OK | X_OK) != 0) {
        *why = (at == path ? "cannot be written: "
                           : "cannot be made in " + Quoted(at) + ": ") +
               std::string(std::strerror(errno));
        return false;
      }
      return true;
    }
    if (errno != ENOENT && errno != ENOTDIR) {
      *why = std::strerror(errno);
      return false;
    }
    // The folder above, as mkdir -p would make it.
    while (at.size() > 1 && at.back() == '/') at.pop_back();
    const std::size_t slash = at.rfind('/');
    if (slash == std::string::npos) {
      at.assign(1, '.');
    } else {
      at.resize(slash == 0 ? 1 : slash);
    }
  }
}

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

namespace {

void AppendHex(std::string* out, unsigned char b) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  *out += "\\x";
  *out += kHex[b >> 4];
  *out += kHex[b & 15];
}

bool Continuation(std::string_view s, std::size_t i) {
  return i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80;
}

// The length of the UTF-8 character at s[i] that a terminal shows as a
// character (no control character, C1 included); 0 for anything else.
std::size_t ShownCharacter(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x20 || b == 0x7F) return 0;
  if (b < 0x80) return 1;
  const auto second =
      i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
  if (b >= 0xC2 && b <= 0xDF) {
    // U+0080 to U+009F are controls.
    return Continuation(s, i + 1) && !(b == 0xC2 && second < 0xA0) ? 2 : 0;
  }
  if (b >= 0xE0 && b <= 0xEF) {
    if ((b == 0xE0 && second < 0xA0) || (b == 0xED && second > 0x9F)) return 0;
    return Continuation(s, i + 1) && Continuation(s, i + 2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    if ((b == 0xF0 && second < 0x90) || (b == 0xF4 && second > 0x8F)) return 0;
    return Continuation(s, i + 1) && Continuation(s, i + 2) &&
                   Continuation(s, i + 3)
               ? 4
               : 0;
  }
  return 0;
}

}  // namespace

std::string OneLine(const std::string& message) {
  std::string out;
  for (char c : message) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      AppendHex(&out, b);
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

std::string Escape(std::string_view input, std::size_t most) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::string out;
  std::size_t characters = 0;
  for (std::size_t i = 0; i < input.size(); ++characters) {
    if (characters == most) {
      out += "...";
      break;
    }
    const std::size_t n = ShownCharacter(input, i);
    if (n == 0) {
      AppendHex(&out, static_cast<unsigned char>(input[i]));
      ++i;
    } else if (input.substr(i, n) == kByteOrderMark) {
      out += "<byte-order mark>";
      i += n;
    } else {
      out.append(input.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace

std::string Quoted(std::string_view input) {
  return Escape(input, kQuotedCharacters);
}

std::string Escaped(std::string_view input) {
  return Escape(input, std::string_view::npos);
}

std::optional<std::string> RefuseSettingValue(std::string_view setting,
                                              const std::string& value) {
  const bool folder =
      setting.starts_with("KAZMAP_DRIVE_") || setting == "KAZMAP_DUMP";
  if (folder && !value.empty()) return std::nullopt;
  // The value alone; for the current directory every drive stands, so
  // that only its form is looked at.
  const bool curdir = setting == "KAZMAP_CURDIR";
  const auto alone = [&](const char* name) -> const char* {
    if (name == setting) return value.c_str();
    if (curdir && std::string_view(name).starts_with("KAZMAP_DRIVE_")) {
      return "/";
    }
    return nullptr;
  };
  std::string error;
  if (ReadSettings(alone, "/", &error)) return std::nullopt;
  return error;
}

std::optional<Settings> ReadSettings(
    const std::function<const char*(const char*)>& getenv_fn,
    const std::string& working_folder, std::string* error) {
  Settings s;
  auto get = [&](const char* name) -> std::optional<std::string> {
    const char* v = getenv_fn(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
  auto refuse = [&](const std::string& message) -> std::optional<Settings> {
    *error = OneLine(message);
    return std::nullopt;
  };

  s.script = get("KAZMAP_SCRIPT");
  s.dump = get("KAZMAP_DUMP");
  if (s.script && s.script->empty()) {
    return refuse("KAZMAP_SCRIPT: takes the path of an input script file");
  }
  if (s.dump && s.dump->empty()) {
    return refuse("KAZMAP_DUMP: takes the path of a folder for the dumps");
  }
  if (s.dump) {
    std::string why;
    if (!DumpFolderPossible(*s.dump, &why)) {
      return refuse(
          "KAZMAP_DUMP: takes a folder for the dumps, or a path "
          "where one can be made; " +
          Quoted(*s.dump) + " " + why);
    }
  }
  if (auto v = get("KAZMAP_LINES")) {
    if (*v == "25") {
      s.lines = 25;
    } else if (*v == "20") {
      s.lines = 20;
    } else {
      return refuse("KAZMAP_LINES: takes 25 or 20, not '" + Quoted(*v) + "'");
    }
  }
  if (auto v = get("KAZMAP_COLORS")) {
    if (*v == "16") {
      s.colors = 16;
    } else if (*v == "8") {
      s.colors = 8;
    } else {
      return refuse("KAZMAP_COLORS: takes 16 or 8, not '" + Quoted(*v) + "'");
    }
  }
  if (auto v = get("KAZMAP_MOUSE")) {
    if (*v == "present") {
      s.mouse_present = true;
    } else if (*v == "none") {
      s.mouse_present = false;
    } else {
      return refuse("KAZMAP_MOUSE: takes present or none, not '" + Quoted(*v) +
                    "'");
    }
  }
  if (auto v = get("KAZMAP_DOS_VERSION")) {
    const auto dot = v->find('.');
    const std::string major = v->substr(0, dot);
    const std::string minor =
        dot == std::string::npos ? "" : v->substr(dot + 1);
    if (!AllDigits(major) || major.size() > 2 || !AllDigits(minor) ||
        minor.size() > 2) {
      return refuse(
          "KAZMAP_DOS_VERSION: takes MAJOR.MINOR such as 3.30 or 2.10, not '" +
          Quoted(*v) + "'");
    }
    s.dos_major = static_cast<std::uint8_t>(std::stoi(major));
    // "2.1" is 2.10, as the system writes its versions.
    const int m = std::stoi(minor);
    s.dos_minor = static_cast<std::uint8_t>(minor.size() == 1 ? m * 10 : m);
  }
  for (int d = 0; d < 26; ++d) {
    const std::string name = std::string("KAZMAP_DRIVE_") + char('A' + d);
    if (auto v = get(name.c_str())) {
      if (v->empty() || !IsFolder(*v)) {
        return refuse(name + ": takes an existing host folder, not '" +
                      Quoted(*v) + "'");
      }
      s.drives[d] = *v;
    }
  }
  if (s.drives[0].empty() && !get("KAZMAP_DRIVE_A")) {
    s.drives[0] = working_folder;
  }
  if (auto v = get("KAZMAP_CURDIR")) {
    const std::string sjis = pc98::UpperCaseName(pc98::Utf8ToSjis(*v));
    const bool shaped = sjis.size() >= 3 &&
                        std::isalpha(static_cast<unsigned char>(sjis[0])) &&
                        sjis[1] == ':' && sjis[2] == '\\';
    const int d = shaped ? sjis[0] - 'A' : -1;
    if (!shaped || d < 0 || d >= 26 || s.drives[d].empty()) {
      return refuse(
          "KAZMAP_CURDIR: takes a drive that exists and its directory, such "
          "as A:\\ or B:\\MAPS, not '" +
          Quoted(*v) + "'");
    }
    s.current_drive = static_cast<char>('A' + d);
    s.current_dir = sjis.substr(2);
    while (s.current_dir.size() > 1 && s.current_dir.back() == '\\') {
      s.current_dir.pop_back();
    }
  } else if (s.drives[0].empty()) {
    return refuse(
        "KAZMAP_CURDIR: drive A does not exist, so it takes another drive "
        "such as B:\\");
  }
  s.stdin_file = get("KAZMAP_STDIN");
  s.stdout_file = get("KAZMAP_STDOUT");
  s.printer_file = get("KAZMAP_PRINTER");
  if (s.stdin_file && s.stdin_file->empty()) {
    return refuse("KAZMAP_STDIN: takes the path of a file");
  }
  if (s.stdout_file && s.stdout_file->empty()) {
    return refuse("KAZMAP_STDOUT: takes the path of a file");
  }
  if (s.printer_file && s.printer_file->empty()) {
    return refuse("KAZMAP_PRINTER: takes the path of a file");
  }
  if (auto v = get("KAZMAP_EXIT")) {
    if (*v == "detailed") {
      s.exit_detailed = true;
    } else if (*v == "plain") {
      s.exit_detailed = false;
    } else {
      return refuse("KAZMAP_EXIT: takes plain or detailed, not '" + Quoted(*v) +
                    "'");
    }
  }
  if (auto v = get("KAZMAP_CONTINUE")) {
    if (*v == "1" || *v == "yes") {
      s.continue_file = true;
    } else if (*v == "0" || *v == "no") {
      s.continue_file = false;
    } else {
      return refuse("KAZMAP_CONTINUE: takes yes or no, not '" + Quoted(*v) +
                    "'");
    }
  }
  if (auto v = get("KAZMAP_SCALE")) {
    if (!AllDigits(*v) || v->size() > 1 || (*v)[0] < '1' || (*v)[0] > '8') {
      return refuse("KAZMAP_SCALE: takes a whole number from 1 to 8, not '" +
                    Quoted(*v) + "'");
    }
    s.scale = (*v)[0] - '0';
  }
  if (auto v = get("KAZMAP_FULLSCREEN")) {
    if (*v == "1" || *v == "yes") {
      s.fullscreen = true;
    } else if (*v == "0" || *v == "no") {
      s.fullscreen = false;
    } else {
      return refuse("KAZMAP_FULLSCREEN: takes yes or no, not '" + Quoted(*v) +
                    "'");
    }
  }
  if (auto v = get("KAZMAP_ASPECT")) {
    if (*v == "4:3") {
      s.aspect_4_3 = true;
    } else if (*v == "square") {
      s.aspect_4_3 = false;
    } else {
      return refuse("KAZMAP_ASPECT: takes square or 4:3, not '" + Quoted(*v) +
                    "'");
    }
  }
  if (auto v = get("KAZMAP_FILTER")) {
    if (*v == "nearest") {
      s.filter = Settings::Filter::kNearest;
    } else if (*v == "sharp") {
      s.filter = Settings::Filter::kSharp;
    } else {
      return refuse("KAZMAP_FILTER: takes nearest or sharp, not '" +
                    Quoted(*v) + "'");
    }
  }
  if (auto v = get("KAZMAP_ROLL_KEYS")) {
    if (*v == "normal") {
      s.roll_keys_swapped = false;
    } else if (*v == "swap") {
      s.roll_keys_swapped = true;
    } else {
      return refuse("KAZMAP_ROLL_KEYS: takes normal or swap, not '" +
                    Quoted(*v) + "'");
    }
  }
  if (auto v = get("KAZMAP_UNDERLAY")) {
    if (v->empty()) {
      return refuse("KAZMAP_UNDERLAY: takes the path of a PNG picture");
    }
    s.underlay = *v;
  }
  if (auto v = get("KAZMAP_UNDERLAY_OPACITY")) {
    if (!AllDigits(*v) || v->size() > 3 || std::stoi(*v) > 100) {
      return refuse(
          "KAZMAP_UNDERLAY_OPACITY: takes a whole number from 0 to 100, "
          "not '" +
          Quoted(*v) + "'");
    }
    s.underlay_opacity = std::stoi(*v);
  }
  if (auto v = get("KAZMAP_PATH")) {
    if (*v == "1" || *v == "yes") {
      s.path_shown = true;
    } else if (*v == "0" || *v == "no") {
      s.path_shown = false;
    } else {
      return refuse("KAZMAP_PATH: takes yes or no, not '" + Quoted(*v) + "'");
    }
  }
  return s;
}

}  // namespace kazmap::host
