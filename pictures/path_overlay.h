// The path of the points, drawn by the host over a picture of the grid
// area: thin lines joining the points in order, their order numbers in the
// font's own 8 x 16 size, and (in the window) a small ring round each point,
// which is one pixel of the screen and hard to find at any scale. kaztool's
// pictures and the window draw with the same pieces, at the picture's own
// resolution, never into the machine's planes.
//
// Every part keeps a dark outline one pixel wide (beside each line, round
// each digit and each ring), so that the path stays legible over any
// picture, a light underlay as well as the black screen.
#ifndef KAZMAP_PICTURES_PATH_OVERLAY_H_
#define KAZMAP_PICTURES_PATH_OVERLAY_H_

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "editor/point_list.h"
#include "pictures/render.h"
#include "pictures/scalers.h"
#include "pictures/window_geometry.h"

namespace kazmap::host {

inline constexpr pc98::Rgb kPathRed{255, 0, 0};
inline constexpr pc98::Rgb kNumberWhite{255, 255, 255};
inline constexpr pc98::Rgb kMarkerWhite{255, 255, 255};
inline constexpr pc98::Rgb kOutlineDark{0, 0, 0};

// Pixels to draw on: 24-bit (R, G, B bytes) or 32-bit in a PixelLayout,
// `pitch` bytes a row, nothing drawn outside `clip`.
struct Canvas {
  std::uint8_t* pixels = nullptr;
  int pitch = 0;
  int bytes_per_pixel = 4;
  PixelLayout layout;
  Rect clip;

  // An RGB8 or 32-bit (RGBA8 or BGRA8) image, clipped to itself.
  static Canvas Of(Image& image);
  void Put(int x, int y, pc98::Rgb c) const {
    if (x < clip.x || y < clip.y || x >= clip.x + clip.width ||
        y >= clip.y + clip.height) {
      return;
    }
    std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * pitch +
                      static_cast<std::ptrdiff_t>(x) * bytes_per_pixel;
    if (bytes_per_pixel == 3) {
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      return;
    }
    const std::uint32_t v = std::uint32_t{c.r} << layout.red_shift |
                            std::uint32_t{c.g} << layout.green_shift |
                            std::uint32_t{c.b} << layout.blue_shift |
                            layout.fixed_bits;
    std::memcpy(p, &v, 4);
  }
};

// A line one pixel wide from (x0, y0) to (x1, y1), both ends included,
// leaving out the pixels inside `skip_a` and `skip_b` (empty: none).
void DrawLine(const Canvas& canvas, int x0, int y0, int x1, int y1, pc98::Rgb c,
              const Rect& skip_a = {}, const Rect& skip_b = {});
// The line's outline: the four neighbours of each of its pixels in the
// dark colour, those inside `skip_a` and `skip_b` left out. Drawn for
// every line of a path before the lines themselves, so that no outline
// cuts a line where two meet.
void DrawLineOutline(const Canvas& canvas, int x0, int y0, int x1, int y1,
                     const Rect& skip_a = {}, const Rect& skip_b = {});

// Where `number` stands beside `anchor` (the point's pixels, or its ring):
// up and to the right of it; to the left where it would leave `bounds` on
// the right, below it where it would leave them at the top. The box of the
// digits' ink; their outline reaches one pixel beyond it.
Rect NumberBox(int number, const Rect& anchor, const Rect& bounds);
// The digits in `c` over their outline: the eight neighbours of each ink
// pixel in the dark colour.
void DrawNumber(const Canvas& canvas, int number, const Rect& anchor,
                const Rect& bounds, pc98::Rgb c);

// A rectangle grown by `by` pixels on every side.
Rect Grown(const Rect& r, int by);

// The path over the window's picture of the screen: where the grid area's
// plane pixels are in the window, and the places of its parts, for drawing
// and for what must be drawn again when the points change.
class PathOverlay {
 public:
  // The plane pixels as the picture at `picture` (window pixels) shows them.
  explicit PathOverlay(const Rect& picture) : picture_(picture) {}

  // The window pixels of plane pixel (x, y).
  Rect Block(int x, int y) const;
  // The ring round the point's block.
  Rect Marker(const editor::Point& p) const;
  // What point `index` (0 from the first) adds to the picture: its ring
  // and number, and the line from the point before it, with their
  // outlines; all in window pixels.
  Rect PartBox(std::span<const editor::Point> points, std::size_t index) const;

  // Draws every part that reaches into the canvas's clip: the outlines of
  // the lines and of the rings, then the lines, the rings, and the numbers
  // each over its outline.
  void Draw(std::span<const editor::Point> points, const Canvas& canvas) const;

 private:
  // The grid area with its border lines (513 x 385 plane pixels), where
  // the numbers stay.
  Rect Bounds() const;
  Rect picture_;
};

// The smallest rectangle holding both (an empty one holds nothing).
Rect Union(const Rect& a, const Rect& b);
bool Intersects(const Rect& a, const Rect& b);

}  // namespace kazmap::host

#endif  // KAZMAP_PICTURES_PATH_OVERLAY_H_
