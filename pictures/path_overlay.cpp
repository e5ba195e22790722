#include "pictures/path_overlay.h"

#include <algorithm>
#include <cstdlib>

#include "pictures/glyphs.h"

namespace kazmap::host {

namespace {

// The rows and columns of the digit glyphs that hold ink, so that numbers
// stand close to their points whatever blank margin the font leaves.
struct InkBox {
  int top = kGlyphRows, bottom = -1, left = 8, right = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

const InkBox& DigitInk() {
  static const InkBox box = [] {
    InkBox b;
    for (char d = '0'; d <= '9'; ++d) {
      const std::uint8_t* g = HalfGlyph(static_cast<std::uint8_t>(d));
      for (int row = 0; row < kGlyphRows; ++row) {
        for (int col = 0; col < 8; ++col) {
          if ((g[row] & (0x80 >> col)) == 0) continue;
          b.top = std::min(b.top, row);
          b.bottom = std::max(b.bottom, row);
          b.left = std::min(b.left, col);
          b.right = std::max(b.right, col);
        }
      }
    }
    if (b.bottom < 0) b = InkBox{0, kGlyphRows - 1, 0, 7};
    return b;
  }();
  return box;
}

bool Inside(const Rect& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

// The first window offset whose plane pixel is p or beyond.
int Edge(int p, int extent, int plane) {
  return static_cast<int>((static_cast<long long>(p) * extent + plane - 1) /
                          plane);
}

constexpr int kMarkerGap = 2;  // window pixels between a block and its ring
// How far a number (three digits of the 8-pixel font and a gap) can stand
// from its ring.
constexpr int kNumberReach = 3 * 9 + 2;
// The grid's right and bottom border lines, the last plane pixels of the
// grid area.
constexpr int kGridAreaEdgeX = 512;
constexpr int kGridAreaEdgeY = 384;

}  // namespace

Canvas Canvas::Of(Image& image) {
  Canvas c;
  c.pixels = image.data();
  c.pitch = image.stride();
  c.bytes_per_pixel = image.bytes_per_pixel();
  if (image.format() == PixelFormat::kBgra8) {
    c.layout = {16, 8, 0, 0xFF000000u};
  } else {
    c.layout = {0, 8, 16, 0xFF000000u};
  }
  c.clip = {0, 0, image.width(), image.height()};
  return c;
}

namespace {

// Calls `pixel(x, y)` for each pixel of the line from (x0, y0) to (x1, y1),
// both ends included (Bresenham's walk).
template <typename Pixel>
void WalkLine(int x0, int y0, int x1, int y1, Pixel pixel) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    pixel(x0, y0);
    if (x0 == x1 && y0 == y1) return;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

}  // namespace

void DrawLine(const Canvas& canvas, int x0, int y0, int x1, int y1, pc98::Rgb c,
              const Rect& skip_a, const Rect& skip_b) {
  WalkLine(x0, y0, x1, y1, [&](int x, int y) {
    if (!Inside(skip_a, x, y) && !Inside(skip_b, x, y)) canvas.Put(x, y, c);
  });
}

void DrawLineOutline(const Canvas& canvas, int x0, int y0, int x1, int y1,
                     const Rect& skip_a, const Rect& skip_b) {
  auto beside = [&](int x, int y) {
    if (!Inside(skip_a, x, y) && !Inside(skip_b, x, y)) {
      canvas.Put(x, y, kOutlineDark);
    }
  };
  WalkLine(x0, y0, x1, y1, [&](int x, int y) {
    beside(x - 1, y);
    beside(x + 1, y);
    beside(x, y - 1);
    beside(x, y + 1);
  });
}

Rect Grown(const Rect& r, int by) {
  return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

Rect NumberBox(int number, const Rect& anchor, const Rect& bounds) {
  const InkBox& ink = DigitInk();
  const int digits = static_cast<int>(std::to_string(number).size());
  const int width = digits * (ink.width() + 1) - 1;
  int left = anchor.x + anchor.width + 1;
  if (left + width > bounds.x + bounds.width) left = anchor.x - 1 - width;
  int top = anchor.y - 1 - ink.height();
  if (top < bounds.y) top = anchor.y + anchor.height + 1;
  return {left, top, width, ink.height()};
}

void DrawNumber(const Canvas& canvas, int number, const Rect& anchor,
                const Rect& bounds, pc98::Rgb c) {
  const InkBox& ink = DigitInk();
  const Rect box = NumberBox(number, anchor, bounds);
  const std::string digits = std::to_string(number);
  // The outline of every digit first, then the digits, so that one
  // digit's outline never cuts into the next.
  for (const bool outline : {true, false}) {
    int left = box.x;
    for (char d : digits) {
      const std::uint8_t* g = HalfGlyph(static_cast<std::uint8_t>(d));
      for (int row = ink.top; row <= ink.bottom; ++row) {
        for (int col = ink.left; col <= ink.right; ++col) {
          if ((g[row] & (0x80 >> col)) == 0) continue;
          const int x = left + col - ink.left, y = box.y + row - ink.top;
          if (!outline) {
            canvas.Put(x, y, c);
            continue;
          }
          for (int oy = -1; oy <= 1; ++oy) {
            for (int ox = -1; ox <= 1; ++ox) {
              canvas.Put(x + ox, y + oy, kOutlineDark);
            }
          }
        }
      }
      left += ink.width() + 1;
    }
  }
}

Rect Union(const Rect& a, const Rect& b) {
  if (a.width <= 0 || a.height <= 0) return b;
  if (b.width <= 0 || b.height <= 0) return a;
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Intersects(const Rect& a, const Rect& b) {
  return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 &&
         a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}

Rect PathOverlay::Block(int x, int y) const {
  const int x0 = Edge(x, picture_.width, pc98::kGraphicsWidth);
  const int x1 = Edge(x + 1, picture_.width, pc98::kGraphicsWidth);
  const int y0 = Edge(y, picture_.height, pc98::kGraphicsHeight);
  const int y1 = Edge(y + 1, picture_.height, pc98::kGraphicsHeight);
  // A picture smaller than the plane still shows each point as a pixel.
  return {picture_.x + x0, picture_.y + y0, std::max(1, x1 - x0),
          std::max(1, y1 - y0)};
}

Rect PathOverlay::Marker(const editor::Point& p) const {
  const Rect b = Block(p.x, p.y);
  return {b.x - kMarkerGap - 1, b.y - kMarkerGap - 1,
          b.width + 2 * kMarkerGap + 2, b.height + 2 * kMarkerGap + 2};
}

Rect PathOverlay::Bounds() const {
  const Rect end = Block(kGridAreaEdgeX, kGridAreaEdgeY);
  return {picture_.x, picture_.y, end.x + end.width - picture_.x,
          end.y + end.height - picture_.y};
}

Rect PathOverlay::PartBox(std::span<const editor::Point> points,
                          std::size_t index) const {
  const editor::Point& p = points[index];
  const Rect ring = Marker(p);
  Rect box =
      Union(ring, NumberBox(static_cast<int>(index) + 1, ring, Bounds()));
  if (index > 0) {
    const Rect a = Block(points[index - 1].x, points[index - 1].y);
    const Rect b = Block(p.x, p.y);
    box = Union(box, Union(a, b));
  }
  return Grown(box, 1);
}

void PathOverlay::Draw(std::span<const editor::Point> points,
                       const Canvas& canvas) const {
  auto centre = [](const Rect& b) {
    return WindowPoint{b.x + b.width / 2, b.y + b.height / 2};
  };
  // The outlines of the lines and of the rings, then the lines over them,
  // from ring to ring, so that the points themselves stay as they are.
  for (const bool outline : {true, false}) {
    for (std::size_t i = 1; i < points.size(); ++i) {
      const Rect a = Block(points[i - 1].x, points[i - 1].y);
      const Rect b = Block(points[i].x, points[i].y);
      if (!Intersects(Grown(Union(a, b), 1), canvas.clip)) continue;
      const WindowPoint from = centre(a), to = centre(b);
      if (outline) {
        DrawLineOutline(canvas, from.x, from.y, to.x, to.y,
                        Marker(points[i - 1]), Marker(points[i]));
      } else {
        DrawLine(canvas, from.x, from.y, to.x, to.y, kPathRed,
                 Marker(points[i - 1]), Marker(points[i]));
      }
    }
    if (!outline) break;
    for (const editor::Point& p : points) {
      const Rect o = Grown(Marker(p), 1);
      if (!Intersects(o, canvas.clip)) continue;
      const int x1 = o.x + o.width - 1, y1 = o.y + o.height - 1;
      DrawLine(canvas, o.x, o.y, x1, o.y, kOutlineDark);
      DrawLine(canvas, o.x, y1, x1, y1, kOutlineDark);
      DrawLine(canvas, o.x, o.y, o.x, y1, kOutlineDark);
      DrawLine(canvas, x1, o.y, x1, y1, kOutlineDark);
    }
  }
  const Rect bounds = Bounds();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Rect ring = Marker(points[i]);
    const int number = static_cast<int>(i) + 1;
    // Numbers stand within a few glyphs of their ring: most parts are
    // passed over without placing their number.
    const Rect reach = Grown(ring, kNumberReach + 1);
    if (!Intersects(reach, canvas.clip) ||
        !Intersects(Grown(Union(ring, NumberBox(number, ring, bounds)), 1),
                    canvas.clip)) {
      continue;
    }
    const int x1 = ring.x + ring.width - 1, y1 = ring.y + ring.height - 1;
    DrawLine(canvas, ring.x, ring.y, x1, ring.y, kMarkerWhite);
    DrawLine(canvas, ring.x, y1, x1, y1, kMarkerWhite);
    DrawLine(canvas, ring.x, ring.y, ring.x, y1, kMarkerWhite);
    DrawLine(canvas, x1, ring.y, x1, y1, kMarkerWhite);
    DrawNumber(canvas, number, ring, bounds, kNumberWhite);
  }
}

}  // namespace kazmap::host
