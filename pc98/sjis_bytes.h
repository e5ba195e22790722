// The byte rules of Shift-JIS text, in one place: which bytes begin a
// double-byte character and which may follow one, where a character ends,
// and the upper-casing of names that leaves double-byte characters alone.
#ifndef KAZMAP_PC98_SJIS_BYTES_H_
#define KAZMAP_PC98_SJIS_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kazmap::pc98 {

// The bytes that begin a double-byte character.
constexpr bool IsLeadByte(std::uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// The bytes that may stand second in a double-byte character.
constexpr bool IsTrailByte(std::uint8_t b) {
  return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// The bytes of the character that begins at s[i]: two for a lead byte with
// a trail byte after it, so that a trail byte (0x5C, a backslash, among
// them) is never read on its own; else one.
constexpr std::size_t CharBytes(std::string_view s, std::size_t i) {
  return IsLeadByte(static_cast<std::uint8_t>(s[i])) && i + 1 < s.size() &&
                 IsTrailByte(static_cast<std::uint8_t>(s[i + 1]))
             ? 2
             : 1;
}

// A name as the file system spells it: the letters a to z in upper case,
// double-byte characters (as CharBytes finds them) unchanged.
std::string UpperCaseName(std::string_view s);

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_SJIS_BYTES_H_
