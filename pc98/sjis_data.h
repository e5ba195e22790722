// The Shift-JIS (code page 932) tables that sjisgen takes from the build
// machine's converter at build time; pc98/sjis.cpp converts with them.
#ifndef KAZMAP_PC98_SJIS_DATA_H_
#define KAZMAP_PC98_SJIS_DATA_H_

#include <cstdint>

namespace kazmap::pc98::sjis_data {

// The lead bytes of double-byte characters: 0x81..0x9F, then 0xE0..0xFC.
inline constexpr int kLeadCount = 31 + 29;

// What each single byte gives on its own: its character, or U+FFFD (every
// lead byte, which at the end of a text has no second byte).
extern const std::uint16_t kSingle[256];
// What each lead byte gives with each second byte, 256 entries a lead byte
// in the order above: the pair's character, or U+FFFD.
extern const std::uint16_t kPairs[kLeadCount * 256];
// The Shift-JIS form of each character below U+10000, in pages of 256
// characters: kEncodePage[u >> 8] is the page that holds u's block of 256,
// or kNoPage when none of them has a form, and
// kEncodeForms[page * 256 + (u & 0xFF)] is u's form (a single byte, or
// lead << 8 | second byte), or kNoForm.
inline constexpr std::uint16_t kNoPage = 0xFF;
inline constexpr std::uint16_t kNoForm = 0xFFFF;
extern const std::uint16_t kEncodePage[256];
extern const std::uint16_t kEncodeForms[];
// Characters that vanish from the Shift-JIS text without a replacement, as
// ranges in ascending order.
struct DroppedRange {
  char32_t first;
  char32_t last;
};
extern const int kDroppedCount;
extern const DroppedRange kDropped[];

}  // namespace kazmap::pc98::sjis_data

#endif  // KAZMAP_PC98_SJIS_DATA_H_
