// A code point in UTF-8, the encoding on the host's side of every
// conversion.
#ifndef KAZMAP_PC98_UTF8_H_
#define KAZMAP_PC98_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kazmap::pc98 {

// Appends code point u (at most 0x10FFFF) to out in UTF-8.
inline void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

// The text (UTF-8) cut into its characters: each a whole UTF-8 sequence,
// or one byte that begins none.
inline std::vector<std::string_view> Utf8Characters(std::string_view utf8) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    std::size_t n = b < 0x80    ? 1
                    : b >= 0xF0 ? 4
                    : b >= 0xE0 ? 3
                    : b >= 0xC0 ? 2
                                : 1;
    std::size_t have = 1;
    while (have < n && i + have < utf8.size() &&
           (static_cast<std::uint8_t>(utf8[i + have]) & 0xC0) == 0x80) {
      ++have;
    }
    if (have < n) n = 1;
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_UTF8_H_
