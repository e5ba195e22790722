// The page's glyph table. The page's module holds the half-width glyphs
// and the full-width ones its own texts need; the other full-width
// bitmaps come in a file of their own (kazmap-glyphs.bin) that the page
// fetches once it runs, so that the first download is small. Until it has
// arrived such a glyph shows blank and the table notes that it was asked
// for; once it is loaded every glyph is the one the native build shows.
// A glyph's pointer stays the same before and after the file arrives.
#ifndef KAZMAP_WEB_GLYPH_TABLE_H_
#define KAZMAP_WEB_GLYPH_TABLE_H_

#include <cstddef>
#include <cstdint>

namespace kazmap::web {

// As pictures/glyphs.h has them.
const std::uint8_t* TableHalfGlyph(std::uint8_t code);
const std::uint8_t* TableFullGlyph(std::uint8_t lead, std::uint8_t trail);
const std::uint8_t* TableMissingHalfGlyph();
bool TableHasHalfGlyph(std::uint8_t code);
bool TableHasFullGlyph(std::uint8_t lead, std::uint8_t trail);

// The size of the glyph file.
std::size_t GlyphFileSize();
// Takes the glyph file's bytes into the table; false, and the table as it
// was, when they are not this build's file (another size or checksum).
bool LoadGlyphFile(const std::uint8_t* bytes, std::size_t size);
bool GlyphFileLoaded();
// Whether a glyph that only the file holds was asked for since the last
// call, which clears it.
bool TakeGlyphFileWanted();

}  // namespace kazmap::web

#endif  // KAZMAP_WEB_GLYPH_TABLE_H_
