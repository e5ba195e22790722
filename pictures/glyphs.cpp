#include "pictures/glyphs.h"

#include <algorithm>

#include "pictures/glyph_data.h"

namespace kazmap::host {
namespace {

namespace gd = glyph_data;

constexpr std::uint8_t kBlankHalf[kGlyphRows] = {};

// A hollow box one pixel in from the cell's edges, rows 1 to 14.
constexpr std::uint8_t kBoxHalf[kGlyphRows] = {
    0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42,
    0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x00};

constexpr std::uint8_t kBoxFull[2 * kGlyphRows] = {
    0x00, 0x00, 0x7F, 0xFE, 0x40, 0x02, 0x40, 0x02, 0x40, 0x02, 0x40,
    0x02, 0x40, 0x02, 0x40, 0x02, 0x40, 0x02, 0x40, 0x02, 0x40, 0x02,
    0x40, 0x02, 0x40, 0x02, 0x40, 0x02, 0x7F, 0xFE, 0x00, 0x00};

// The slot of a double-byte character in kFull, or -1. The index is sorted
// by code, so a binary search finds it.
int FullSlot(std::uint8_t lead, std::uint8_t trail) {
  const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
  const gd::FullIndex* first = gd::kFullIndex;
  const gd::FullIndex* last = gd::kFullIndex + gd::kFullCount;
  const gd::FullIndex* it = std::lower_bound(
      first, last, code,
      [](const gd::FullIndex& e, std::uint16_t c) { return e.code < c; });
  return it != last && it->code == code ? it->slot : -1;
}

}  // namespace

bool HasHalfGlyph(std::uint8_t code) { return gd::kHalfPresent[code]; }

const std::uint8_t* MissingHalfGlyph() { return kBoxHalf; }

const std::uint8_t* HalfGlyph(std::uint8_t code) {
  if (gd::kHalfPresent[code]) return gd::kHalf[code];
  return code == 0x00 ? kBlankHalf : kBoxHalf;
}

bool HasFullGlyph(std::uint8_t lead, std::uint8_t trail) {
  return FullSlot(lead, trail) >= 0;
}

const std::uint8_t* FullGlyph(std::uint8_t lead, std::uint8_t trail) {
  const int slot = FullSlot(lead, trail);
  return slot >= 0 ? gd::kFull[slot] : kBoxFull;
}

}  // namespace kazmap::host
