#include "pc98/dos_names.h"

#include <cstdint>
#include <utility>

#include "pc98/sjis_bytes.h"

namespace kazmap::pc98 {

namespace {

// Bytes a name may not hold; a colon only as the drive's.
constexpr std::string_view kRefusedBytes = "\"+,:;<=>[]|";
// The parts of an 8.3 component.
constexpr std::size_t kNameBytes = 8;
constexpr std::size_t kExtensionBytes = 3;

std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }

bool IsSeparator(std::uint8_t b) { return b == '\\' || b == '/'; }
bool IsAsciiLetter(std::uint8_t b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The text between separators; a leading separator gives an empty first
// part, a trailing one an empty last part.
std::vector<std::string_view> SplitComponents(std::string_view s) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = CharBytes(s, i);
    if (n == 1 && IsSeparator(Byte(s[i]))) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
    i += n;
  }
  parts.push_back(s.substr(start));
  return parts;
}

enum class PartKind : std::uint8_t { kName, kCurrent, kParent };

// One component in its checked 8.3 form: upper case, a "." put in before
// the ninth byte of the name part, extension bytes past the third dropped.
// Wildcards are refused in a file name and pass in a folder's.
DosCause CanonicalComponent(std::string_view part, bool file_name,
                            std::string* out, PartKind* kind) {
  out->clear();
  *kind = PartKind::kName;
  if (part == ".") {
    *kind = PartKind::kCurrent;
    return DosCause::kNone;
  }
  if (part == "..") {
    *kind = PartKind::kParent;
    return DosCause::kNone;
  }
  if (part.empty() || part[0] == '.') return DosCause::kBadName;
  std::size_t name_bytes = 0;
  std::size_t extension_bytes = 0;
  bool in_extension = false;
  for (std::size_t i = 0; i < part.size();) {
    const std::size_t n = CharBytes(part, i);
    std::string unit(part.substr(i, n));
    i += n;
    if (n == 1) {
      const std::uint8_t b = Byte(unit[0]);
      if (b < 0x20 || kRefusedBytes.find(unit[0]) != std::string_view::npos) {
        return DosCause::kBadName;
      }
      if (file_name && (b == '*' || b == '?')) return DosCause::kBadName;
      if (b == '.') {
        if (in_extension) return DosCause::kBadName;
        in_extension = true;
        out->push_back('.');
        continue;
      }
      unit[0] = Upper(unit[0]);
    }
    if (!in_extension) {
      if (name_bytes + n <= kNameBytes) {
        out->append(unit);
        name_bytes += n;
        continue;
      }
      out->push_back('.');
      in_extension = true;
    }
    if (extension_bytes + n <= kExtensionBytes) {
      out->append(unit);
      extension_bytes += n;
    }
  }
  // "NAME." is the name without an extension.
  if (out->back() == '.') out->pop_back();
  return DosCause::kNone;
}

std::size_t PathBytes(const std::vector<std::string>& components) {
  if (components.empty()) return 3;
  std::size_t n = 2;
  for (const std::string& c : components) n += 1 + c.size();
  return n;
}

}  // namespace

int DriveIndex(char letter) {
  const char up = Upper(letter);
  return up >= 'A' && up <= 'Z' ? up - 'A' : -1;
}

std::string DosPath::Text() const {
  std::string text{drive, ':'};
  if (components.empty()) text.push_back('\\');
  for (const std::string& c : components) {
    text.push_back('\\');
    text.append(c);
  }
  return text;
}

DosCause BuildDosPath(std::string_view name, bool names_file,
                      const DriveContext& drives, DosPath* path) {
  path->components.clear();
  path->drive = drives.current_drive;
  std::string_view rest = name;
  if (name.size() >= 2 && name[1] == ':' && IsAsciiLetter(Byte(name[0]))) {
    path->drive = Upper(name[0]);
    rest.remove_prefix(2);
  }
  const bool from_root = !rest.empty() && IsSeparator(Byte(rest[0]));
  if (from_root) {
    rest.remove_prefix(1);
  } else {
    // Only a name relative to its drive's current directory asks for the
    // drive at this point.
    if (!drives.has_drive || !drives.has_drive(path->drive)) {
      return DosCause::kNoDrive;
    }
    if (drives.current_directory) {
      path->components = drives.current_directory(path->drive);
    }
  }
  const std::vector<std::string_view> parts = SplitComponents(rest);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (parts[i].empty()) {
      // "\" and "MAPS\" name folders; a file needs a name, and an empty
      // component between two separators names nothing.
      if (last && !names_file) break;
      return DosCause::kBadName;
    }
    std::string component;
    PartKind kind;
    const DosCause cause =
        CanonicalComponent(parts[i], last && names_file, &component, &kind);
    if (cause != DosCause::kNone) return cause;
    switch (kind) {
      case PartKind::kCurrent:
        break;
      case PartKind::kParent:
        if (path->components.empty()) return DosCause::kBadName;
        path->components.pop_back();
        break;
      case PartKind::kName:
        path->components.push_back(std::move(component));
        if (PathBytes(path->components) > kMaxPathBytes) {
          return DosCause::kBadName;
        }
        break;
    }
    // A file name that ends in "." or ".." names a folder.
    if (last && names_file && kind != PartKind::kName) {
      return DosCause::kBadName;
    }
  }
  if (PathBytes(path->components) > kMaxPathBytes) return DosCause::kBadName;
  return DosCause::kNone;
}

}  // namespace kazmap::pc98
