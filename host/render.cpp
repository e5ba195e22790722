/*
 * Draws a machine's screen into an RGB or RGBA image: the graphics plane, or black while it is
 * off, then the text, then the mouse pointer. RenderDisplay sizes the image and picks the three-
 * or four-byte form of the drawing templates, so the pixel loops carry no format test;
 * RenderGraphics does the same for the graphics plane alone. The fills overwrite the plane's
 * pixels from end to end, while text and pointer touch just the pixels they set, so a fill must
 * come first.
 */
#include "host/render.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/glyphs.h"

namespace kazmap::host {

// 'B' is a black pixel, 'W' a white one, and '.' lets the screen show through. The top left
// character lands on the mouse position itself.
const char* const kPointerShape[kPointerHeight] = {
    "B...........",  //
    "BB..........",  //
    "BWB.........",  //
    "BWWB........",  //
    "BWWWB.......",  //
    "BWWWWB......",  //
    "BWWWWWB.....",  //
    "BWWWWWWB....",  //
    "BWWWWWWWB...",  //
    "BWWWWWWWWB..",  //
    "BWWWWWWWWWB.",  //
    "BWWWWWWBBBBB",  //
    "BWWWBWWB....",  //
    "BWWBBWWB....",  //
    "BWB..BWWB...",  //
    "BB...BWWB...",  //
    "B.....BWWB..",  //
    "......BWWB..",  //
    ".......BB...",  //
};

namespace {

constexpr int kCellWidth = 8;

// A colour in memory order, ready to be copied into a pixel.
using Pixel = std::array<std::uint8_t, 4>;

Pixel ToPixel(pc98::Rgb c) { return {c.r, c.g, c.b, 255}; }

// Copies the first kBpp bytes of the colour, so the three-byte form drops the alpha that ToPixel
// puts last.
template <int kBpp>
inline void Put(std::uint8_t* p, const Pixel& c) {
  std::memcpy(p, c.data(), kBpp);
}

template <int kBpp>
void FillGraphics(const pc98::GraphicsPlane& g, std::uint8_t* out) {
  // Colours are looked up once per call, so a palette change shows at the next drawing and not
  // within one.
  std::array<Pixel, 16> lut;
  for (int i = 0; i < 16; ++i) {
    lut[i] = ToPixel(g.Shown(static_cast<std::uint8_t>(i)));
  }
  const std::uint8_t* src = g.pixels().data();
  const std::size_t n = g.pixels().size();
  if (n == 0) return;
  if constexpr (kBpp == 3) {
    // Two pixels at a time through a table of pixel pairs, each pair one
    // eight-byte store whose last two bytes the next store overwrites.
    std::array<std::uint64_t, 256> pairs;
    // The low four bits of the index are the left pixel, the high four the right one: colours 3
    // and 5 side by side give 0x53, which holds lut[3] and then lut[5]. Filling and storing the
    // entry both go through memcpy, so the machine's byte order does not matter.
    for (int i = 0; i < 256; ++i) {
      const Pixel& a = lut[i & 15];
      const Pixel& b = lut[i >> 4];
      const std::uint8_t bytes[8] = {a[0], a[1], a[2], b[0], b[1], b[2], 0, 0};
      std::memcpy(&pairs[i], bytes, 8);
    }
    std::size_t i = 0;
    // Each store is eight bytes for six bytes of pixels, so a third pixel must still follow or the
    // store would run past the image. With n = 4 the pair at 0 writes bytes 0 to 7, then i = 2
    // fails the test and the last two pixels go singly below.
    for (; i + 3 <= n; i += 2) {
      const std::uint64_t v = pairs[(src[i] & 15) | (src[i + 1] & 15) << 4];
      std::memcpy(out + i * 3, &v, 8);
    }
    for (; i < n; ++i) Put<3>(out + i * 3, lut[src[i] & 15]);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      Put<kBpp>(out + i * kBpp, lut[src[i] & 15]);
    }
  }
}

template <int kBpp>
void FillBlack(std::uint8_t* out, std::size_t n) {
  if constexpr (kBpp == 3) {
    std::memset(out, 0, n * 3);
  } else {
    // Alpha has to be 255 here, so clearing the bytes to zero would not do; n counts pixels, not
    // bytes.
    const Pixel black = {0, 0, 0, 255};
    for (std::size_t i = 0; i < n; ++i) Put<kBpp>(out + i * kBpp, black);
  }
}

// Sets the pixels of one glyph row: `width` bits of `bits`, the highest
// first, from p to the right.
template <int kBpp>
inline void PutBits(std::uint8_t* p, unsigned bits, int width, const Pixel& c) {
  // With width 8 and bits 0x81, the shifts 7 to 0 set the first and the last pixel. Clear bits
  // leave what is beneath.
  for (int i = 0; i < width; ++i) {
    if ((bits >> (width - 1 - i)) & 1u) Put<kBpp>(p + i * kBpp, c);
  }
}

template <int kBpp>
void DrawText(const pc98::TextPlane& text, std::uint8_t* out, int stride) {
  const int rows = text.rows();
  const int cell_h = pc98::kGraphicsHeight / rows;
  const int glyph_rows = std::min(kGlyphRows, cell_h);
  const int top = (cell_h - glyph_rows) / 2;
  std::array<Pixel, 8> colors;
  for (int i = 0; i < 8; ++i) colors[i] = ToPixel(TextColor(i));

  for (int r = 1; r <= rows; ++r) {
    std::uint8_t* line = out + ((r - 1) * cell_h + top) * stride;
    for (int c = 1; c <= pc98::kTextColumns; ++c) {
      const pc98::Cell& cell = text.at(r, c);
      std::uint8_t* p = line + (c - 1) * kCellWidth * kBpp;
      const Pixel& color = colors[cell.color & 7];
      if (cell.half == pc98::CellHalf::kSingle) {
        if (cell.code == 0x20) continue;
        const std::uint8_t* glyph = HalfGlyph(cell.code);
        for (int y = 0; y < glyph_rows; ++y) {
          if (glyph[y] != 0) PutBits<kBpp>(p + y * stride, glyph[y], 8, color);
        }
      } else if (cell.half == pc98::CellHalf::kLeft) {
        // A double-byte character draws from its left half over both cells;
        // a half without its partner draws nothing.
        if (c == pc98::kTextColumns) continue;
        const pc98::Cell& right = text.at(r, c + 1);
        if (right.half != pc98::CellHalf::kRight) continue;
        const std::uint8_t* glyph = FullGlyph(cell.code, right.code);
        for (int y = 0; y < glyph_rows; ++y) {
          // A full-width glyph has two bytes a row, the left one first, so it becomes the high
          // half of the 16 bits.
          const unsigned bits = unsigned{glyph[2 * y]} << 8 | glyph[2 * y + 1];
          if (bits != 0) PutBits<kBpp>(p + y * stride, bits, 16, color);
        }
        // Steps over the right half just drawn; the loop's own step then reaches the next
        // character.
        ++c;
      }
    }
  }
}

template <int kBpp>
void DrawPointer(const pc98::MouseDriver& mouse, std::uint8_t* out,
                 int stride) {
  if (!mouse.shown()) return;
  const Pixel black = ToPixel({0, 0, 0});
  const Pixel white = ToPixel({255, 255, 255});
  // Clipping is per pixel, so a pointer partly off the screen keeps the part that is on it.
  for (int dy = 0; dy < kPointerHeight; ++dy) {
    const int y = mouse.y() + dy;
    if (y < 0 || y >= pc98::kGraphicsHeight) continue;
    for (int dx = 0; dx < kPointerWidth; ++dx) {
      const int x = mouse.x() + dx;
      if (x < 0 || x >= pc98::kGraphicsWidth) continue;
      const char s = kPointerShape[dy][dx];
      if (s == '.') continue;
      Put<kBpp>(out + y * stride + x * kBpp, s == 'B' ? black : white);
    }
  }
}

template <int kBpp>
void Display(const pc98::Machine& m, Image& image) {
  std::uint8_t* out = image.data();
  if (m.graphics.display_on()) {
    FillGraphics<kBpp>(m.graphics, out);
  } else {
    FillBlack<kBpp>(out, m.graphics.pixels().size());
  }
  DrawText<kBpp>(m.text, out, image.stride());
  DrawPointer<kBpp>(m.mouse, out, image.stride());
}

}  // namespace

// The new width and format are stored before stride() is asked for the row size. Negative sizes
// count as 0. The pixels are not cleared, so whoever draws next must cover them.
void Image::Reset(int width, int height, PixelFormat format) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  format_ = format;
  pixels_.resize(static_cast<std::size_t>(height_) * stride());
}

pc98::Rgb Image::At(int x, int y) const {
  const std::uint8_t* p = row(y) + x * bytes_per_pixel();
  return {p[0], p[1], p[2]};
}

// Any part of the colour table entry that is not zero becomes 255, so text has only full-strength
// colours. The number wraps at 8: 9 gives colour 1.
pc98::Rgb TextColor(int n) {
  const pc98::PaletteEntry e = pc98::ColorTableEntry(n & 7);
  auto digital = [](std::uint8_t i) -> std::uint8_t { return i ? 255 : 0; };
  return {digital(e.r), digital(e.g), digital(e.b)};
}

void RenderDisplay(const pc98::Machine& machine, Image& image) {
  image.Reset(pc98::kGraphicsWidth, pc98::kGraphicsHeight);
  // Reset was given no format, so the image is asked which one it has now.
  if (image.format() == PixelFormat::kRgba8) {
    Display<4>(machine, image);
  } else {
    Display<3>(machine, image);
  }
}

void RenderGraphics(const pc98::Machine& machine, Image& image) {
  image.Reset(pc98::kGraphicsWidth, pc98::kGraphicsHeight);
  if (image.format() == PixelFormat::kRgba8) {
    FillGraphics<4>(machine.graphics, image.data());
  } else {
    FillGraphics<3>(machine.graphics, image.data());
  }
}

}  // namespace kazmap::host
