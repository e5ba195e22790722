/*
 * Turns the path of a new file into the name its header carries, or into a reason for refusal.
 * Checks run in a fixed order and the first fault ends the work. Those on the extension use the
 * UTF-8 text, and those on length and characters mostly use the Shift-JIS bytes.
 */
#include "kaztool/output_name.h"

#include <cstdint>
#include <string_view>

#include "editor/flight_space_format.h"
#include "pc98/sjis.h"
#include "pc98/sjis_bytes.h"

namespace kazmap::kaztool {

namespace {

// A dot is missing here because it gets a message of its own below.
constexpr std::string_view kRefused = "\"+,:;<=>[]|*?\\";

OutputName Refuse(std::string fault) {
  return OutputName{"", std::move(fault)};
}

}  // namespace

OutputName HeaderNameForPath(const std::string& path) {
  std::string_view name = path;
  const std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (name.size() < 4) return Refuse("the file name must end in .KAZ");
  std::string extension(name.substr(name.size() - 4));
  for (char& c : extension) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  }
  if (extension != ".KAZ") return Refuse("the file name must end in .KAZ");
  const std::string_view base_utf8 = name.substr(0, name.size() - 4);
  if (base_utf8.empty()) return Refuse("there is no name before .KAZ");
  const std::string base = pc98::Utf8ToSjis(base_utf8);
  if (base.size() > 8) {
    return Refuse("the name before .KAZ has " + std::to_string(base.size()) +
                  " bytes in Shift-JIS; the program takes at most 8");
  }
  if (base.front() == ' ') {
    return Refuse(
        "the name begins with a blank, which the program's "
        "command line drops");
  }
  // A "?" that only the converted name has stands for a character that could not be converted. A
  // "?" already in the path falls through to the loop and is refused there by name.
  if (base_utf8.find('?') == std::string_view::npos &&
      base.find('?') != std::string::npos) {
    return Refuse("the name has a character without a Shift-JIS form");
  }
  // Walks characters, not bytes, so that 0x7C after the lead byte 0x83 is not taken for "|".
  for (std::size_t i = 0; i < base.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(base[i]);
    if (pc98::IsLeadByte(b)) {
      ++i;  // any second byte belongs to the character
    } else if (b < 0x20 || b == 0x7F) {
      return Refuse("the name has a control character");
    } else if (b == '.') {
      return Refuse("the name before .KAZ has a dot of its own");
    } else if (kRefused.find(static_cast<char>(b)) != std::string_view::npos) {
      return Refuse(std::string("the name has '") + static_cast<char>(b) +
                    "', which a DOS file name cannot hold");
    }
  }
  return OutputName{editor::FlightSpaceFileName(base), ""};
}

}  // namespace kazmap::kaztool
