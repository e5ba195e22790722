// A code point in UTF-8, the encoding on the host's side of every
// conversion.
#ifndef KAZMAP_PC98_UTF8_H_
#define KAZMAP_PC98_UTF8_H_

#include <string>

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

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_UTF8_H_
