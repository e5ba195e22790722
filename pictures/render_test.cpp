/*
 * Checks the glyph bitmaps and the pictures made from a machine's graphics plane, text plane and
 * mouse pointer. A test sets up the machine, renders it, and compares pixels with what the glyph
 * bits, the palette or the pointer's bitmap call for. Many tests fill the plane with blue first,
 * so that transparent places can be told from black ones. The display picture and the plain
 * graphics dump are often rendered side by side, because text, pointer and the display switch may
 * affect the first and must leave the second alone.
 */
#include "pictures/render.h"

#include <gtest/gtest.h>

#include <ostream>

#include "pc98/machine.h"
#include "pictures/glyphs.h"
#include "tests/support/case_name.h"

namespace kazmap::pc98 {
// Readable colours in failure messages.
void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}
}  // namespace kazmap::pc98

namespace kazmap::host {
namespace {

using pc98::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlue{0, 0, 255};

// A half-width glyph has one byte a row with the leftmost pixel in the highest bit, so x = 0 reads
// bit 7 and x = 7 reads bit 0. x and y must lie within 8 x 16.
bool HalfBit(const std::uint8_t* glyph, int x, int y) {
  return (glyph[y] >> (7 - x)) & 1;
}

// A full-width glyph has two bytes a row, left half first: x = 9, y = 3 reads byte 7, bit 6.
bool FullBit(const std::uint8_t* glyph, int x, int y) {
  return (glyph[2 * y + x / 8] >> (7 - x % 8)) & 1;
}

// n is in bytes: a half-width glyph takes kGlyphRows of them, a full-width one 32.
int CountBits(const std::uint8_t* bytes, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    for (int b = 0; b < 8; ++b) count += (bytes[i] >> b) & 1;
  }
  return count;
}

// Shows the pointer through the driver's own call, function 1 in AX, as a program would. A failed
// ASSERT leaves this helper but not the test that called it.
void ShowPointer(pc98::Machine& m) {
  pc98::Registers regs;
  regs.ax = 1;
  m.mouse.Interrupt(regs);
  ASSERT_TRUE(m.mouse.shown());
}

TEST(GlyphsTest, KnownCharactersHaveTheirOwnPixels) {
  EXPECT_TRUE(HasHalfGlyph('A'));
  EXPECT_GT(CountBits(HalfGlyph('A'), kGlyphRows), 10);
  EXPECT_EQ(CountBits(HalfGlyph(' '), kGlyphRows), 0);
  // Half-width katakana "ｱ".
  EXPECT_TRUE(HasHalfGlyph(0xB1));
  EXPECT_GT(CountBits(HalfGlyph(0xB1), kGlyphRows), 0);

  // "一" is one horizontal bar; "飛" has many strokes.
  ASSERT_TRUE(HasFullGlyph(0x88, 0xEA));
  const std::uint8_t* ichi = FullGlyph(0x88, 0xEA);
  EXPECT_GT(CountBits(ichi, 32), 8);
  // Looking at the left byte of a row is enough here, since the bar crosses both halves of the
  // character.
  int rows_with_ink = 0;
  for (int y = 0; y < kGlyphRows; ++y) rows_with_ink += ichi[2 * y] != 0;
  EXPECT_LE(rows_with_ink, 2);
  ASSERT_TRUE(HasFullGlyph(0x94, 0xF2));
  EXPECT_GT(CountBits(FullGlyph(0x94, 0xF2), 32), 40);
  // The full-width space and the bracket of the file's header line.
  EXPECT_TRUE(HasFullGlyph(0x81, 0x40));
  EXPECT_EQ(CountBits(FullGlyph(0x81, 0x40), 32), 0);
  EXPECT_TRUE(HasFullGlyph(0x81, 0x6D));
}

TEST(GlyphsTest, MissingCharactersFallBackToABox) {
  // The box is recognised by its address, so the fallback has to be one shared bitmap: HalfGlyph
  // must return the same pointer for 0x80 and 0xFF.
  const std::uint8_t* half_box = HalfGlyph(0x80);
  EXPECT_FALSE(HasHalfGlyph(0x80));
  EXPECT_GT(CountBits(half_box, kGlyphRows), 0);
  EXPECT_EQ(HalfGlyph(0xFF), half_box);
  EXPECT_NE(HalfGlyph('A'), half_box);
  // Code 0 is an exception among the codes without a character: it comes out blank, not as the
  // box.
  EXPECT_EQ(CountBits(HalfGlyph(0x00), kGlyphRows), 0);

  // Second bytes below 0x40 and 0x7F make no character; 0xFCFC is unassigned;
  // the extremes of the code range must not read outside the index.
  const std::uint8_t* full_box = FullGlyph(0x81, 0x00);
  EXPECT_GT(CountBits(full_box, 32), 0);
  for (auto [lead, trail] : {std::pair{0x81, 0x7F}, std::pair{0xFC, 0xFC},
                             std::pair{0x00, 0x00}, std::pair{0xFF, 0xFF}}) {
    const auto l = static_cast<std::uint8_t>(lead);
    const auto t = static_cast<std::uint8_t>(trail);
    EXPECT_FALSE(HasFullGlyph(l, t)) << lead << " " << trail;
    EXPECT_EQ(FullGlyph(l, t), full_box) << lead << " " << trail;
  }
  EXPECT_NE(FullGlyph(0x88, 0xEA), full_box);
}

// Gives a test a fresh machine and two images in the default three-byte format. Render draws both
// from the same machine state, so they can be compared with each other.
class RenderTest : public ::testing::Test {
 protected:
  pc98::Machine m_;
  Image display_;
  Image graphics_;

  void Render() {
    RenderDisplay(m_, display_);
    RenderGraphics(m_, graphics_);
  }
};

TEST_F(RenderTest, ImagesAreTheWholeScreen) {
  Render();
  for (const Image* image : {&display_, &graphics_}) {
    EXPECT_EQ(image->width(), 640);
    EXPECT_EQ(image->height(), 400);
    EXPECT_EQ(image->format(), PixelFormat::kRgb8);
    EXPECT_EQ(image->stride(), 640 * 3);
  }
}

TEST_F(RenderTest, BlankCellsShowGraphicsAndCharactersCoverThem) {
  m_.graphics.Fill(1);
  // Row 2, column 3 covers x 16..23, y 16..31.
  m_.text.WriteSingle(2, 3, 'A', 7);
  Render();
  const std::uint8_t* glyph = HalfGlyph('A');
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const Rgb want = HalfBit(glyph, x, y) ? kWhite : kBlue;
      ASSERT_EQ(display_.At(16 + x, 16 + y), want) << x << "," << y;
    }
  }
  // Around the character every blank cell lets the grid colour through.
  for (auto [x, y] :
       {std::pair{15, 16}, std::pair{24, 16}, std::pair{16, 15},
        std::pair{16, 32}, std::pair{0, 0}, std::pair{639, 399}}) {
    EXPECT_EQ(display_.At(x, y), kBlue) << x << "," << y;
  }
  // The text never reaches the graphics dump.
  for (int y = 16; y < 32; ++y) {
    for (int x = 16; x < 24; ++x) ASSERT_EQ(graphics_.At(x, y), kBlue);
  }
}

TEST_F(RenderTest, TextColorsAreTheDigitalTable) {
  m_.graphics.Fill(0);
  // Text colour 9 shows as colour 1 at full intensity, even though the
  // graphics palette is changed under it.
  m_.graphics.SetPalette(7, {5, 5, 5});
  const struct {
    int color;
    Rgb want;
  } cases[] = {{1, kBlue},         {2, {0, 255, 0}}, {4, {255, 0, 0}},
               {6, {255, 255, 0}}, {7, kWhite},      {9, kBlue},
               {14, {255, 255, 0}}};
  // The characters stand in odd columns 1 to 13, which leaves a blank cell after each for the
  // check of the background at x = 12.
  int col = 1;
  for (const auto& c : cases) {
    m_.text.WriteSingle(1, col, 0xDB, static_cast<std::uint8_t>(c.color));
    col += 2;
  }
  m_.text.WriteSingle(2, 1, 'H', 0);
  m_.graphics.Fill(7);  // shows grey through the changed palette
  Render();
  // The first lit pixel of each character.
  const std::uint8_t* glyph = HalfGlyph(0xDB);
  int gx = -1, gy = -1;
  // Scans row by row for the first lit pixel. The break leaves the inner loop alone, and the gx <
  // 0 condition then ends the outer one.
  for (int y = 0; y < 16 && gx < 0; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (HalfBit(glyph, x, y)) {
        gx = x;
        gy = y;
        break;
      }
    }
  }
  ASSERT_GE(gx, 0);
  col = 1;
  for (const auto& c : cases) {
    EXPECT_EQ(display_.At((col - 1) * 8 + gx, gy), c.want) << c.color;
    col += 2;
  }
  // x = 12 lies in the blank second column, where the changed palette shows: 5 x 17 = 85.
  EXPECT_EQ(display_.At(12, 0), (Rgb{85, 85, 85}));
  // Colour 0 draws black characters over the graphics.
  const std::uint8_t* h = HalfGlyph('H');
  // Counting the ink rules out an empty glyph, with which the loop would pass without a black
  // pixel being seen.
  int inked = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = HalfBit(h, x, y);
      inked += on;
      ASSERT_EQ(display_.At(x, 16 + y), on ? kBlack : (Rgb{85, 85, 85}));
    }
  }
  EXPECT_GT(inked, 0);
}

TEST_F(RenderTest, DoubleByteCharacterSpansTwoCells) {
  m_.graphics.Fill(1);
  m_.text.WriteDouble(3, 10, 0x94, 0xF2, 6);  // "飛" over columns 10 and 11
  Render();
  const std::uint8_t* glyph = FullGlyph(0x94, 0xF2);
  // Makes sure the character really has ink past x = 7; otherwise a renderer that drew the left
  // half alone could pass.
  bool ink_in_right_cell = false;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const bool on = FullBit(glyph, x, y);
      ink_in_right_cell |= on && x >= 8;
      ASSERT_EQ(display_.At(72 + x, 32 + y), (on ? Rgb{255, 255, 0} : kBlue))
          << x << "," << y;
    }
  }
  EXPECT_TRUE(ink_in_right_cell);
}

TEST_F(RenderTest, AHalfWithoutItsPartnerDrawsNothing) {
  m_.graphics.Fill(1);
  // The cells are set directly because WriteDouble would store a matching pair. The third stands
  // in column 80, where there is no cell to the right to look at.
  m_.text.at(1, 5) = {0xEA, pc98::CellHalf::kRight, 7};
  m_.text.at(2, 5) = {0x88, pc98::CellHalf::kLeft, 7};   // next is a blank
  m_.text.at(3, 80) = {0x88, pc98::CellHalf::kLeft, 7};  // at the edge
  Render();
  for (auto [x0, y0] :
       {std::pair{32, 0}, std::pair{32, 16}, std::pair{632, 32}}) {
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        ASSERT_EQ(display_.At(x0 + x, y0 + y), kBlue) << x0 << "," << y0;
      }
    }
  }
  // This is the cell to the right of the lone left half in row 2, where a character drawn
  // regardless would spill over.
  EXPECT_EQ(display_.At(40, 16), kBlue);
}

TEST(RenderLinesTest, TwentyLineCellsAreTwentyPixelsHigh) {
  // Twenty rows on 400 pixels make cells 20 high, so a 16-row glyph has two blank rows above and
  // two below.
  pc98::Machine m(pc98::MachineConfig{.lines = 20});
  ASSERT_EQ(m.text.rows(), 20);
  m.graphics.Fill(1);
  m.text.WriteSingle(2, 1, 'E', 7);
  m.text.WriteSingle(20, 80, 'E', 7);  // the bottom line, last column
  Image image;
  RenderDisplay(m, image);
  const std::uint8_t* glyph = HalfGlyph('E');
  // Row 2 covers y 20..39; the glyph stands in y 22..37.
  for (int y = 20; y < 40; ++y) {
    const int gy = y - 22;
    for (int x = 0; x < 8; ++x) {
      // The range of gy is tested before HalfBit is called, since the blank rows give -2, -1, 16
      // and 17, which lie outside the bitmap.
      const bool on = gy >= 0 && gy < 16 && HalfBit(glyph, x, gy);
      ASSERT_EQ(image.At(x, y), on ? kWhite : kBlue) << x << "," << y;
    }
  }
  for (int y = 380; y < 400; ++y) {
    const int gy = y - 382;
    for (int x = 0; x < 8; ++x) {
      const bool on = gy >= 0 && gy < 16 && HalfBit(glyph, x, gy);
      ASSERT_EQ(image.At(632 + x, y), on ? kWhite : kBlue) << x << "," << y;
    }
  }
}

// One pixel colour on hardware with `colors` colours: the number stored in the plane and the
// colour it must show.
struct ColorCase {
  int colors;
  int number;
  Rgb want;
};

// GoogleTest finds this by the parameter's type, so it has to stay in the same namespace as
// ColorCase.
void PrintTo(const ColorCase& c, std::ostream* os) {
  *os << c.colors << " colours, colour " << c.number;
}

// Holds no machine, because the number of colours is fixed when a machine is built and differs
// between cases.
class GraphicsColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(GraphicsColorTest, PixelShowsThroughThePalette) {
  const ColorCase c = GetParam();
  pc98::Machine m(pc98::MachineConfig{.colors = c.colors});
  m.graphics.Set(300, 200, c.number);
  // The two images differ in format on purpose, so that a case runs through both the three-byte
  // and the four-byte code.
  Image display, graphics(PixelFormat::kRgba8);
  RenderDisplay(m, display);
  RenderGraphics(m, graphics);
  EXPECT_EQ(display.At(300, 200), c.want);
  EXPECT_EQ(graphics.At(300, 200), c.want);
  // At drops the alpha, so it is read from the raw row: four bytes a pixel, with alpha last.
  EXPECT_EQ(graphics.row(200)[300 * 4 + 3], 255);
}

// With 16 colours, 8 to 15 have palette entries of their own: colour 8 is 7 x 17 = 119 in each
// channel. With 8 colours the number wraps, so 8 shows as 0 and 9 as 1.
INSTANTIATE_TEST_SUITE_P(
    Colors, GraphicsColorTest,
    ::testing::Values(
        ColorCase{16, 0, {0, 0, 0}}, ColorCase{16, 1, kBlue},
        ColorCase{16, 6, {255, 255, 0}}, ColorCase{16, 7, kWhite},
        ColorCase{16, 8, {119, 119, 119}}, ColorCase{16, 9, {0, 0, 170}},
        ColorCase{16, 14, {170, 170, 0}}, ColorCase{16, 15, {170, 170, 170}},
        ColorCase{8, 1, kBlue}, ColorCase{8, 8, kBlack}, ColorCase{8, 9, kBlue},
        ColorCase{8, 14, {255, 255, 0}}, ColorCase{8, 15, kWhite}),
    ::kazmap::testing::NamedAfterValue());

TEST_F(RenderTest, PaletteIntensitiesScaleBySeventeen) {
  // The lowest step, a middle one and the top: 1 x 17 = 17, 8 x 17 = 136 and 15 x 17 = 255.
  m_.graphics.SetPalette(3, {1, 8, 15});
  m_.graphics.Set(0, 0, 3);
  Render();
  EXPECT_EQ(graphics_.At(0, 0), (Rgb{17, 136, 255}));
  EXPECT_EQ(display_.At(0, 0), (Rgb{17, 136, 255}));
}

TEST_F(RenderTest, DisplayOffHidesGraphicsButNotText) {
  m_.graphics.Fill(1);
  m_.graphics.Set(5, 5, 6);
  m_.text.WriteSingle(10, 10, 0xDB, 7);
  m_.graphics.SetDisplay(false);
  Render();
  EXPECT_EQ(display_.At(5, 5), kBlack);
  EXPECT_EQ(display_.At(639, 0), kBlack);
  // The dump reads the plane whether or not it is displayed, so the stored colours must still be
  // there.
  EXPECT_EQ(graphics_.At(5, 5), (Rgb{255, 255, 0}));
  EXPECT_EQ(graphics_.At(639, 0), kBlue);
  // The text plane still shows.
  const std::uint8_t* glyph = HalfGlyph(0xDB);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      ASSERT_EQ(display_.At(72 + x, 144 + y),
                HalfBit(glyph, x, y) ? kWhite : kBlack);
    }
  }
  // Back on, the same plane shows again.
  m_.graphics.SetDisplay(true);
  RenderDisplay(m_, display_);
  EXPECT_EQ(display_.At(5, 5), (Rgb{255, 255, 0}));
}

TEST_F(RenderTest, ThePointerGoesWithTheGraphicsDisplay) {
  m_.graphics.Fill(1);
  ShowPointer(m_);
  m_.mouse.Move(100, 50);
  // Column 13 of row 4 covers x 96 to 103 and y 48 to 63, so it overlaps the pointer's top-left
  // part at (100, 50).
  m_.text.WriteSingle(4, 13, 0xDB, 6);  // a character under part of it
  m_.graphics.SetDisplay(false);
  Render();
  // Where it stood: the black display and the text, nothing of the pointer.
  Image text_only;
  // The second picture is taken with the display still off and the pointer hidden through function
  // 2, so it holds the text alone.
  m_.mouse.Move(0, 0);
  pc98::Registers hide;
  hide.ax = 2;
  m_.mouse.Interrupt(hide);
  RenderDisplay(m_, text_only);
  for (int dy = 0; dy < kPointerHeight; ++dy) {
    for (int dx = 0; dx < kPointerWidth; ++dx) {
      // Compared with the other picture and not with plain black, because part of the character
      // lies in this rectangle.
      ASSERT_EQ(display_.At(100 + dx, 50 + dy), text_only.At(100 + dx, 50 + dy))
          << dx << "," << dy;
    }
  }
}

TEST_F(RenderTest, PointerShowsOnlyInTheDisplayWhileShown) {
  m_.graphics.Fill(1);
  m_.mouse.Move(100, 50);
  Render();
  EXPECT_EQ(display_.At(100, 50), kBlue);  // hidden after start

  ShowPointer(m_);
  // The move was made while the pointer was hidden; showing it must keep that position.
  ASSERT_EQ(m_.mouse.x(), 100);
  ASSERT_EQ(m_.mouse.y(), 50);
  Render();
  for (int dy = 0; dy < kPointerHeight; ++dy) {
    for (int dx = 0; dx < kPointerWidth; ++dx) {
      const char s = kPointerShape[dy][dx];
      // A '.' in the bitmap must leave the blue plane visible.
      const Rgb want = s == 'B' ? kBlack : s == 'W' ? kWhite : kBlue;
      ASSERT_EQ(display_.At(100 + dx, 50 + dy), want) << dx << "," << dy;
      ASSERT_EQ(graphics_.At(100 + dx, 50 + dy), kBlue);
    }
  }
  // The pointer lies over text too.
  m_.text.WriteSingle(4, 13, 0xDB, 6);
  RenderDisplay(m_, display_);
  // Both pixels lie inside the character's cell. They are column 0 of the bitmap's row 0, a 'B',
  // and column 1 of its row 2, a 'W'.
  EXPECT_EQ(display_.At(100, 50), kBlack);
  EXPECT_EQ(display_.At(101, 52), kWhite);
}

TEST_F(RenderTest, PointerIsClippedAtTheEdges) {
  m_.graphics.Fill(1);
  ShowPointer(m_);
  // With the hotspot on the last pixel, the rest of the bitmap falls to the right or below. Image
  // rows have no padding, so drawing past column 639 would run into the next row, and past row 399
  // out of the buffer.
  m_.mouse.Move(639, 399);
  ASSERT_EQ(m_.mouse.x(), 639);
  ASSERT_EQ(m_.mouse.y(), 399);
  Render();
  EXPECT_EQ(display_.At(639, 399), kBlack);
  // Only the hotspot pixel of the bitmap is on the screen.
  EXPECT_EQ(display_.At(638, 399), kBlue);
  EXPECT_EQ(display_.At(639, 398), kBlue);
  EXPECT_EQ(display_.At(0, 0), kBlue);
}

TEST_F(RenderTest, PointerBeyondTheScreenDrawsItsVisiblePart) {
  ShowPointer(m_);
  // The limits are widened first so that the pointer can be moved off the screen. The registers
  // are 16 bits wide, so -20 is passed as its two's complement, 65516.
  pc98::Registers regs;
  regs.ax = 7;  // horizontal limits -20..700
  regs.cx = static_cast<std::uint16_t>(-20);
  regs.dx = 700;
  m_.mouse.Interrupt(regs);
  regs = {};
  regs.ax = 8;  // vertical limits -20..500
  regs.cx = static_cast<std::uint16_t>(-20);
  regs.dx = 500;
  m_.mouse.Interrupt(regs);
  m_.graphics.Fill(1);
  // Bitmap column 1 falls on x = 0 and row 2 on y = 0, so the top row shows 'W', 'B' and then a
  // transparent pixel.
  m_.mouse.Move(-1, -2);
  ASSERT_EQ(m_.mouse.x(), -1);
  Render();
  // Bitmap row 2, "BWB", lands on the top row from x = -1.
  EXPECT_EQ(display_.At(0, 0), kWhite);
  EXPECT_EQ(display_.At(1, 0), kBlack);
  EXPECT_EQ(display_.At(2, 0), kBlue);
  m_.mouse.Move(700, 500);
  Render();  // wholly off the screen: nothing drawn, nothing touched
  EXPECT_EQ(display_.At(639, 399), kBlue);
}

TEST_F(RenderTest, ImageIsReusedAndFormatsAgree) {
  m_.graphics.Fill(2);
  m_.text.WriteDouble(1, 1, 0x88, 0xEA, 7);
  ShowPointer(m_);
  m_.mouse.Move(20, 10);
  RenderDisplay(m_, display_);
  // A second frame of the same size must reuse the allocation, so the address may not change.
  const std::uint8_t* buffer = display_.data();
  RenderDisplay(m_, display_);
  EXPECT_EQ(display_.data(), buffer);

  for (PixelFormat format : {PixelFormat::kRgba8, PixelFormat::kBgra8}) {
    Image four(format);
    RenderDisplay(m_, four);
    ASSERT_EQ(four.stride(), 640 * 4);
    // The red byte comes first in RGBA and third in BGRA.
    const int red = format == PixelFormat::kBgra8 ? 2 : 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(four.At(x, y), display_.At(x, y)) << x << "," << y;
        // The raw bytes are read as well, because At undoes the byte order itself and could hide a
        // mistake made the same way in both places.
        ASSERT_EQ(four.row(y)[4 * x + red], display_.At(x, y).r);
        ASSERT_EQ(four.row(y)[4 * x + 3], 255);
      }
    }
  }
}

}  // namespace
}  // namespace kazmap::host
