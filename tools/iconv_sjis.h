// Conversions between UTF-8 and Shift-JIS (code page 932) through the host
// C library's iconv: the converter the machine's tables are taken from at
// build time (tools/sjisgen.cpp), and what the tests hold the tables to.
#ifndef KAZMAP_TOOLS_ICONV_SJIS_H_
#define KAZMAP_TOOLS_ICONV_SJIS_H_

#include <string>
#include <string_view>

namespace kazmap::tools {

// UTF-8 to Shift-JIS. A character without a Shift-JIS form becomes "?",
// and so does a byte sequence that is no UTF-8 character: a lead byte with
// the continuation bytes that follow it, up to the length the lead byte
// gives, or one stray byte. Throws std::runtime_error when the C library
// has no code page 932 converter.
std::string IconvUtf8ToSjis(std::string_view utf8);
// Shift-JIS to UTF-8. A byte without a character becomes U+FFFD; so does a
// lead byte with the byte after it when the pair is no character, or at
// the end of the text.
std::string IconvSjisToUtf8(std::string_view sjis);

}  // namespace kazmap::tools

#endif  // KAZMAP_TOOLS_ICONV_SJIS_H_
