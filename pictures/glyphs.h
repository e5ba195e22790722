// Glyph lookup for the text plane: 8 x 16 half-width glyphs by single byte,
// 16 x 16 full-width glyphs by Shift-JIS byte pair. Every lookup gives a
// glyph: characters the font lacks show as a hollow box, so that a missing
// glyph is visible rather than silently blank.
#ifndef KAZMAP_PICTURES_GLYPHS_H_
#define KAZMAP_PICTURES_GLYPHS_H_

#include <cstdint>

namespace kazmap::host {

inline constexpr int kGlyphRows = 16;

// 16 bytes, one a row from the top, bit 7 the leftmost pixel. Code 0x00
// shows blank; any other code without a glyph shows the box.
const std::uint8_t* HalfGlyph(std::uint8_t code);

// 32 bytes, two a row from the top (left byte first, bit 7 leftmost). A pair
// without a glyph (including a pair that is no Shift-JIS character) shows
// the box.
const std::uint8_t* FullGlyph(std::uint8_t lead, std::uint8_t trail);

// The hollow box a character without a glyph shows (8 x 16).
const std::uint8_t* MissingHalfGlyph();

// True when the font has a glyph of its own for the character.
bool HasHalfGlyph(std::uint8_t code);
bool HasFullGlyph(std::uint8_t lead, std::uint8_t trail);

}  // namespace kazmap::host

#endif  // KAZMAP_PICTURES_GLYPHS_H_
