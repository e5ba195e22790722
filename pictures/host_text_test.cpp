/*
 * Checks the measuring, cutting and wrapping functions with tables of inputs and results, then
 * writes to small panels and compares their text and rendered pixels with the glyph tables.
 * Expected pixels are taken from HalfGlyph and MissingHalfGlyph, so the tests do not depend on the
 * shape of a letter.
 */
#include "pictures/host_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/glyphs.h"

namespace kazmap::host {
namespace {

TEST(HostTextTest, ColumnsFittingAndWrapping) {
  EXPECT_EQ(TextColumns("KAZMAP"), 6);
  EXPECT_EQ(TextColumns("\u5730\u56f3A"), 5);  // full-width characters: two
  EXPECT_EQ(TextColumns("\uff71"), 1);         // half-width katakana: one

  // In 12 columns the dots leave 9 cells, just enough for "er/kazmap" or "/home/use". In 7 they
  // leave 4, which two full-width characters fill.
  struct Fit {
    const char* text;
    int columns;
    bool keep_end;
    const char* fitted;
  } fits[] = {
      {"short", 10, false, "short"},
      {"/home/user/kazmap", 12, true, "...er/kazmap"},
      {"/home/user/kazmap", 12, false, "/home/use..."},
      {"\u5730\u56f3\u5730\u56f3", 7, false, "\u5730\u56f3..."},
  };
  for (const Fit& f : fits) {
    EXPECT_EQ(FitText(f.text, f.columns, f.keep_end), f.fitted) << f.text;
  }

  // "a abcdefgh" covers a long word after a short one: "a" and "abcd" would need 6 cells, so "a"
  // gets a line of its own.
  struct Wrap {
    const char* text;
    int columns;
    std::vector<std::string> lines;
  } wraps[] = {
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 80, {"one two three"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"a abcdefgh", 4, {"a", "abcd", "efgh"}},
      {"", 10, {""}},
  };
  for (const Wrap& w : wraps) {
    EXPECT_EQ(WrapText(w.text, w.columns), w.lines) << w.text;
  }
}

TEST(HostTextTest, CellsInTheTextPlanesFont) {
  TextPanel panel(4, 2, {0, 0, 0});
  // Widths 1 + 2 + 1 fill the row exactly, so the returned column equals the panel's width.
  EXPECT_EQ(panel.Write(0, 0, "A\u5730B", {255, 255, 255}, {0, 0, 255}), 4);
  // A full-width character is not cut at the edge.
  EXPECT_EQ(panel.Write(3, 1, "\u5730", {255, 255, 255}, {0, 0, 0}), 3);
  EXPECT_EQ(panel.RowText(0), "A\u5730B");
  // The refused character left no half behind: all four cells still read as blank.
  EXPECT_EQ(panel.RowText(1), "    ");

  Image image(PixelFormat::kRgba8);
  panel.Render(image);
  ASSERT_EQ(image.width(), 32);
  ASSERT_EQ(image.height(), 32);
  // Each pixel of the first cell is the glyph's bit, in its colours.
  const std::uint8_t* a = HalfGlyph('A');
  const pc98::Rgb fg{255, 255, 255}, bg{0, 0, 255};
  for (int y = 0; y < kGlyphRows; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = (a[y] & (0x80 >> x)) != 0;
      EXPECT_EQ(image.At(x, y), on ? fg : bg) << x << "," << y;
    }
  }
  // A character without a Shift-JIS form shows the box.
  TextPanel missing(1, 1, {0, 0, 0});
  missing.Write(0, 0, "\u00e9", {255, 255, 255}, {0, 0, 0});
  missing.Render(image);
  const std::uint8_t* box = MissingHalfGlyph();
  // Pixel (1, 1) is bit 0x40 of the box's second row.
  EXPECT_EQ(image.At(1, 1) == fg, (box[1] & 0x40) != 0);
}

}  // namespace
}  // namespace kazmap::host
