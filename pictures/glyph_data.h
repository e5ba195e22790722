// The glyph tables that glyphgen extracts from unifont at build time.
#ifndef KAZMAP_PICTURES_GLYPH_DATA_H_
#define KAZMAP_PICTURES_GLYPH_DATA_H_

#include <cstdint>

namespace kazmap::host::glyph_data {

// 8 x 16 glyphs of the single-byte characters, one byte a row, bit 7 left.
extern const std::uint8_t kHalf[256][16];
extern const bool kHalfPresent[256];
// Double-byte characters: (lead << 8 | second byte) in ascending order, each
// with its slot in kFull.
struct FullIndex {
  std::uint16_t code;
  int slot;
};
extern const FullIndex kFullIndex[];
extern const int kFullCount;
// 16 x 16 glyphs, two bytes a row, left byte first.
extern const std::uint8_t kFull[][32];

}  // namespace kazmap::host::glyph_data

#endif  // KAZMAP_PICTURES_GLYPH_DATA_H_
