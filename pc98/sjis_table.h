// Conversions between UTF-8 and Shift-JIS (code page 932) from tables
// compiled into the program, for C libraries without a code page 932
// converter. They give exactly what pc98/sjis.h gives with the host's
// converter: the same characters, the same "?" for a character without a
// Shift-JIS form and the same U+FFFD for a byte sequence without a
// character, each replacement standing for the same bytes.
#ifndef KAZMAP_PC98_SJIS_TABLE_H_
#define KAZMAP_PC98_SJIS_TABLE_H_

#include <string>
#include <string_view>

namespace kazmap::pc98::sjis_table {

// UTF-8 to Shift-JIS. A character without a Shift-JIS form becomes "?"
// (the language tags U+E0000..U+E007F vanish, as the host's converter drops
// them), and
// so does a byte sequence that is no UTF-8 character: a lead byte with the
// continuation bytes that follow it, up to the length the lead byte gives,
// or one stray byte.
std::string Utf8ToSjis(std::string_view utf8);
// Shift-JIS to UTF-8. A byte without a character becomes U+FFFD; so does a
// lead byte with the byte after it (taken as its second byte whatever it
// is) when the pair is no character, or at the end of the text.
std::string SjisToUtf8(std::string_view sjis);

}  // namespace kazmap::pc98::sjis_table

#endif  // KAZMAP_PC98_SJIS_TABLE_H_
