// The page's pictures draw with its own glyph table (web/glyph_table.h),
// which the page's build takes in place of pictures/glyphs.cpp.
#include "pictures/glyphs.h"

#include "web/glyph_table.h"

namespace kazmap::host {

const std::uint8_t* HalfGlyph(std::uint8_t code) {
  return web::TableHalfGlyph(code);
}

const std::uint8_t* FullGlyph(std::uint8_t lead, std::uint8_t trail) {
  return web::TableFullGlyph(lead, trail);
}

const std::uint8_t* MissingHalfGlyph() { return web::TableMissingHalfGlyph(); }

bool HasHalfGlyph(std::uint8_t code) { return web::TableHasHalfGlyph(code); }

bool HasFullGlyph(std::uint8_t lead, std::uint8_t trail) {
  return web::TableHasFullGlyph(lead, trail);
}

}  // namespace kazmap::host
