#include "tools/iconv_sjis.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "pc98/sjis_bytes.h"

namespace kazmap::tools {

namespace {

// Converts one character at a time where the whole input does not go
// through, so that one bad character costs only itself.
std::string Convert(std::string_view in, const char* to, const char* from,
                    std::string_view replacement, std::size_t unit_hint) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error(std::string("iconv cannot convert ") + from +
                             " to " + to);
  }
  std::string out;
  out.reserve(in.size() * unit_hint);
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  char buffer[256];
  while (left > 0) {
    char* dst = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (r == static_cast<std::size_t>(-1)) {
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one character of the input.
      out.append(replacement);
      std::size_t skip = 1;
      if (std::string_view(from) == "UTF-8") {
        const auto lead = static_cast<unsigned char>(*src);
        skip = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // Stop at the next byte that begins a character.
        std::size_t n = 1;
        while (n < skip && n < left &&
               (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) {
          ++n;
        }
        skip = n;
      } else {
        const bool two = pc98::IsLeadByte(static_cast<std::uint8_t>(*src));
        skip = two && left >= 2 ? 2 : 1;
      }
      if (skip > left) skip = left;
      src += skip;
      left -= skip;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string IconvUtf8ToSjis(std::string_view utf8) {
  return Convert(utf8, "CP932", "UTF-8", "?", 1);
}

std::string IconvSjisToUtf8(std::string_view sjis) {
  return Convert(sjis, "UTF-8", "CP932", "\xEF\xBF\xBD", 2);
}

}  // namespace kazmap::tools
