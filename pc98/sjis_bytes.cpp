/*
 * Upper-cases a name one character at a time, so a trail byte of 0x61 is not taken for an "a".
 */
#include "pc98/sjis_bytes.h"

namespace kazmap::pc98 {

std::string UpperCaseName(std::string_view s) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = CharBytes(out, i);
    if (n == 1 && out[i] >= 'a' && out[i] <= 'z') {
      out[i] = static_cast<char>(out[i] - 'a' + 'A');
    }
    i += n;
  }
  return out;
}

}  // namespace kazmap::pc98
