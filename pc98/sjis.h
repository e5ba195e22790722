// Conversions between UTF-8 and Shift-JIS (code page 932). They convert
// with tables compiled into the machine (pc98/sjis_data.h), which sjisgen
// takes at build time from the build machine's code page 932 converter, so
// that every build converts alike, also one whose C library has no such
// converter (the web page's), and the machine calls no host converter.
#ifndef KAZMAP_PC98_SJIS_H_
#define KAZMAP_PC98_SJIS_H_

#include <string>
#include <string_view>

namespace kazmap::pc98 {

// UTF-8 to Shift-JIS. A character without a Shift-JIS form becomes "?"
// (the language tags U+E0000..U+E007F vanish, as the converter the tables
// come from drops them), and so does a byte sequence that is no UTF-8
// character: a lead byte with the continuation bytes that follow it, up to
// the length the lead byte gives, or one stray byte.
std::string Utf8ToSjis(std::string_view utf8);
// Shift-JIS to UTF-8. A byte without a character becomes U+FFFD; so does a
// lead byte with the byte after it (taken as its second byte whatever it
// is) when the pair is no character, or at the end of the text.
std::string SjisToUtf8(std::string_view sjis);

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_SJIS_H_
