// Conversions between UTF-8 and Shift-JIS (code page 932).
#ifndef KAZMAP_PC98_SJIS_H_
#define KAZMAP_PC98_SJIS_H_

#include <string>
#include <string_view>

namespace kazmap::pc98 {

// UTF-8 to Shift-JIS; a character without a Shift-JIS form becomes "?".
std::string Utf8ToSjis(std::string_view utf8);
// Shift-JIS to UTF-8; a byte sequence without a character becomes U+FFFD.
std::string SjisToUtf8(std::string_view sjis);

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_SJIS_H_
