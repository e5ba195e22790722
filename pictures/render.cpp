#include "pictures/render.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "pictures/glyphs.h"

namespace kazmap::host {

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

// `bgr`: blue first in memory (PixelFormat::kBgra8).
Pixel ToPixel(pc98::Rgb c, bool bgr) {
  return bgr ? Pixel{c.b, c.g, c.r, 255} : Pixel{c.r, c.g, c.b, 255};
}

template <int kBpp>
inline void Put(std::uint8_t* p, const Pixel& c) {
  std::memcpy(p, c.data(), kBpp);
}

// The part of the screen being drawn, cut to it: columns x0..x1-1, rows
// y0..y1-1.
struct Area {
  int x0, y0, x1, y1;
};

template <int kBpp>
void FillGraphics(const pc98::GraphicsPlane& g, const Area& a, bool bgr,
                  std::uint8_t* out) {
  std::array<Pixel, 16> lut;
  for (int i = 0; i < 16; ++i) {
    lut[i] = ToPixel(g.Shown(static_cast<std::uint8_t>(i)), bgr);
  }
  const std::size_t n = static_cast<std::size_t>(a.x1 - a.x0);
  // Over a large area, two pixels at a time through a table of pixel
  // pairs: one eight-byte store each (for three-byte pixels, the last two
  // bytes of each store the next one overwrites). A small area is not worth
  // the table.
  const bool by_pairs = n * static_cast<std::size_t>(a.y1 - a.y0) >= 8192;
  std::array<std::uint64_t, 256> pairs;
  if (by_pairs) {
    for (int i = 0; i < 256; ++i) {
      const Pixel& p = lut[i & 15];
      const Pixel& q = lut[i >> 4];
      std::uint8_t bytes[8] = {};
      std::memcpy(bytes, p.data(), kBpp);
      std::memcpy(bytes + kBpp, q.data(), kBpp);
      std::memcpy(&pairs[i], bytes, 8);
    }
  }
  // For three-byte pixels a store of eight may not pass the row's end.
  const std::size_t tail = kBpp == 3 ? 3 : 2;
  for (int y = a.y0; y < a.y1; ++y) {
    const std::size_t first =
        static_cast<std::size_t>(y) * pc98::kGraphicsWidth +
        static_cast<std::size_t>(a.x0);
    const std::uint8_t* src = g.pixels().data() + first;
    std::uint8_t* dst = out + first * kBpp;
    std::size_t i = 0;
    if (by_pairs) {
      for (; i + tail <= n; i += 2) {
        const std::uint64_t v = pairs[(src[i] & 15) | (src[i + 1] & 15) << 4];
        std::memcpy(dst + i * kBpp, &v, 8);
      }
    }
    for (; i < n; ++i) Put<kBpp>(dst + i * kBpp, lut[src[i] & 15]);
  }
}

template <int kBpp>
void FillBlack(const Area& a, std::uint8_t* out) {
  const Pixel black = {0, 0, 0, 255};
  for (int y = a.y0; y < a.y1; ++y) {
    std::uint8_t* dst =
        out + (static_cast<std::size_t>(y) * pc98::kGraphicsWidth +
               static_cast<std::size_t>(a.x0)) *
                  kBpp;
    if constexpr (kBpp == 3) {
      std::memset(dst, 0, static_cast<std::size_t>(a.x1 - a.x0) * 3);
    } else {
      for (int x = a.x0; x < a.x1; ++x)
        Put<kBpp>(dst + (x - a.x0) * kBpp, black);
    }
  }
}

// Sets the pixels of one glyph row: `width` bits of `bits`, the highest
// first, from p to the right, those of bit positions from..to-1 only.
template <int kBpp>
inline void PutBits(std::uint8_t* p, unsigned bits, int width, int from, int to,
                    const Pixel& c) {
  // Only the bits of positions from..to-1, visited set bit by set bit.
  bits &= ((1u << (width - from)) - 1) & ~((1u << (width - to)) - 1);
  while (bits != 0) {
    const int high = 31 - __builtin_clz(bits);
    Put<kBpp>(p + (width - 1 - high) * kBpp, c);
    bits &= ~(1u << high);
  }
}

template <int kBpp>
void DrawText(const pc98::TextPlane& text, const Area& a, bool bgr,
              std::uint8_t* out, int stride) {
  const int rows = text.rows();
  const int cell_h = text.cell_height();
  const int glyph_rows = std::min(kGlyphRows, cell_h);
  const int top = (cell_h - glyph_rows) / 2;
  std::array<Pixel, 8> colors;
  for (int i = 0; i < 8; ++i) colors[i] = ToPixel(TextColor(i), bgr);

  const int first_row = a.y0 / cell_h + 1;
  const int last_row = std::min(rows, (a.y1 - 1) / cell_h + 1);
  // A double-byte character draws from the cell left of the area too.
  const int first_col = std::max(1, a.x0 / kCellWidth);
  const int last_col =
      std::min(pc98::kTextColumns, (a.x1 - 1) / kCellWidth + 1);
  for (int r = first_row; r <= last_row; ++r) {
    // The glyph rows of this text row within the area.
    const int glyph_y = (r - 1) * cell_h + top;
    const int gy0 = std::max(0, a.y0 - glyph_y);
    const int gy1 = std::min(glyph_rows, a.y1 - glyph_y);
    if (gy0 >= gy1) continue;
    std::uint8_t* line = out + glyph_y * stride;
    for (int c = first_col; c <= last_col; ++c) {
      const pc98::Cell& cell = text.at(r, c);
      const int cell_x = (c - 1) * kCellWidth;
      std::uint8_t* p = line + cell_x * kBpp;
      const Pixel& color = colors[cell.color & 7];
      if (cell.half == pc98::CellHalf::kSingle) {
        if (cell.code == 0x20) continue;
        const int from = std::max(0, a.x0 - cell_x);
        const int to = std::min(kCellWidth, a.x1 - cell_x);
        if (from >= to) continue;
        const std::uint8_t* glyph = HalfGlyph(cell.code);
        for (int y = gy0; y < gy1; ++y) {
          if (glyph[y] != 0) {
            PutBits<kBpp>(p + y * stride, glyph[y], 8, from, to, color);
          }
        }
      } else if (cell.half == pc98::CellHalf::kLeft) {
        // A double-byte character draws from its left half over both cells;
        // a half without its partner draws nothing.
        if (c == pc98::kTextColumns) continue;
        const pc98::Cell& right = text.at(r, c + 1);
        if (right.half != pc98::CellHalf::kRight) continue;
        const int from = std::max(0, a.x0 - cell_x);
        const int to = std::min(2 * kCellWidth, a.x1 - cell_x);
        if (from < to) {
          const std::uint8_t* glyph = FullGlyph(cell.code, right.code);
          for (int y = gy0; y < gy1; ++y) {
            const unsigned bits =
                unsigned{glyph[2 * y]} << 8 | glyph[2 * y + 1];
            if (bits != 0) {
              PutBits<kBpp>(p + y * stride, bits, 16, from, to, color);
            }
          }
        }
        ++c;
      }
    }
  }
}

template <int kBpp>
void DrawPointer(const pc98::MouseDriver& mouse, const Area& a, bool bgr,
                 std::uint8_t* out, int stride) {
  if (!mouse.shown()) return;
  const Pixel black = ToPixel({0, 0, 0}, bgr);
  const Pixel white = ToPixel({255, 255, 255}, bgr);
  for (int dy = 0; dy < kPointerHeight; ++dy) {
    const int y = mouse.y() + dy;
    if (y < a.y0 || y >= a.y1) continue;
    for (int dx = 0; dx < kPointerWidth; ++dx) {
      const int x = mouse.x() + dx;
      if (x < a.x0 || x >= a.x1) continue;
      const char s = kPointerShape[dy][dx];
      if (s == '.') continue;
      Put<kBpp>(out + y * stride + x * kBpp, s == 'B' ? black : white);
    }
  }
}

template <int kBpp>
void Display(const pc98::Machine& m, const Area& a, Image& image) {
  std::uint8_t* out = image.data();
  const bool bgr = image.format() == PixelFormat::kBgra8;
  if (m.graphics.display_on()) {
    FillGraphics<kBpp>(m.graphics, a, bgr, out);
  } else {
    FillBlack<kBpp>(a, out);
  }
  DrawText<kBpp>(m.text, a, bgr, out, image.stride());
  // The pointer is part of what the graphics display shows: with the
  // display switched off (as at every end of the program) it is gone too.
  if (m.graphics.display_on()) {
    DrawPointer<kBpp>(m.mouse, a, bgr, out, image.stride());
  }
}

}  // namespace

void Image::Reset(int width, int height, PixelFormat format) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  format_ = format;
  pixels_.resize(static_cast<std::size_t>(height_) * stride());
}

pc98::Rgb Image::At(int x, int y) const {
  const std::uint8_t* p = row(y) + x * bytes_per_pixel();
  if (format_ == PixelFormat::kBgra8) return {p[2], p[1], p[0]};
  return {p[0], p[1], p[2]};
}

pc98::Rgb TextColor(int n) {
  const pc98::PaletteEntry e = pc98::ColorTableEntry(n & 7);
  auto digital = [](std::uint8_t i) -> std::uint8_t { return i ? 255 : 0; };
  return {digital(e.r), digital(e.g), digital(e.b)};
}

void RenderDisplay(const pc98::Machine& machine, Image& image) {
  RenderDisplayArea(machine,
                    {0, 0, pc98::kGraphicsWidth, pc98::kGraphicsHeight}, image);
}

void RenderDisplayArea(const pc98::Machine& machine, const Rect& area,
                       Image& image) {
  if (image.width() != pc98::kGraphicsWidth ||
      image.height() != pc98::kGraphicsHeight) {
    image.Reset(pc98::kGraphicsWidth, pc98::kGraphicsHeight);
  }
  const Area a{std::max(area.x, 0), std::max(area.y, 0),
               std::min(area.x + area.width, pc98::kGraphicsWidth),
               std::min(area.y + area.height, pc98::kGraphicsHeight)};
  if (a.x1 <= a.x0 || a.y1 <= a.y0) return;
  if (image.bytes_per_pixel() == 4) {
    Display<4>(machine, a, image);
  } else {
    Display<3>(machine, a, image);
  }
}

void RenderGraphics(const pc98::Machine& machine, Image& image) {
  image.Reset(pc98::kGraphicsWidth, pc98::kGraphicsHeight);
  const Area whole{0, 0, pc98::kGraphicsWidth, pc98::kGraphicsHeight};
  const bool bgr = image.format() == PixelFormat::kBgra8;
  if (image.bytes_per_pixel() == 4) {
    FillGraphics<4>(machine.graphics, whole, bgr, image.data());
  } else {
    FillGraphics<3>(machine.graphics, whole, bgr, image.data());
  }
}

}  // namespace kazmap::host
