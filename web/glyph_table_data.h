// The page's glyph data as glyphgen --web writes it: the half-width glyphs
// whole, the full-width ones as a list of codes, and the few full-width
// bitmaps the page holds before the glyph file arrives.
#ifndef KAZMAP_WEB_GLYPH_TABLE_DATA_H_
#define KAZMAP_WEB_GLYPH_TABLE_DATA_H_

#include <cstdint>

namespace kazmap::web::glyph_data {

// 8 x 16 glyphs of the single-byte characters, one byte a row, bit 7 left.
extern const std::uint8_t kHalf[256][16];
extern const bool kHalfPresent[256];
// The double-byte codes (lead << 8 | second byte) that have a glyph, as
// runs of consecutive codes in ascending order; a run's glyphs take the
// slots from `slot` on, one each.
struct FullRun {
  std::uint16_t first;
  std::uint16_t count;
  std::uint16_t slot;
};
extern const FullRun kFullRuns[];
extern const int kFullRunCount;
extern const int kFullCount;
// The glyph file: kFullCount bitmaps of 32 bytes (two a row, left byte
// first) by slot, and its FNV-1a checksum.
extern const std::uint32_t kFileChecksum;
// The bitmaps held before the file arrives, by slot.
struct CoreGlyph {
  std::uint16_t slot;
  std::uint8_t rows[32];
};
extern const CoreGlyph kCore[];
extern const int kCoreCount;

}  // namespace kazmap::web::glyph_data

#endif  // KAZMAP_WEB_GLYPH_TABLE_DATA_H_
