// The scalers: the screen's 640 x 400 picture drawn into a window's 32-bit
// pixels, a part at a time, at the picture's place in the window; nearest
// neighbour at a whole scale or below it, and the sharp filter, which
// smooths the largest whole scale to any size. The host's own panels are
// drawn stretched beside them.
#ifndef KAZMAP_PICTURES_SCALERS_H_
#define KAZMAP_PICTURES_SCALERS_H_

#include <cstdint>
#include <vector>

#include "pictures/render.h"
#include "pictures/window_geometry.h"

namespace kazmap::host {

// Where a 32-bit pixel keeps its channels: bit positions of red, green and
// blue, and bits always set (an opaque alpha).
struct PixelLayout {
  int red_shift = 16;
  int green_shift = 8;
  int blue_shift = 0;
  std::uint32_t fixed_bits = 0;
};

// The window pixels that show `region` of the screen when the whole screen
// is drawn into `picture` (window coordinates, clipped to nothing outside
// the picture). Each window pixel shows the screen pixel that
// WindowToPlane gives for it.
Rect ScaledRegion(const Rect& region, const Rect& picture);

// Draws `region` of the screen (640 x 400, RGBA8 or BGRA8) into 32-bit pixels
// of a surface (`pitch` bytes per row, window coordinates) at the place
// ScaledRegion gives, cut to the surface; returns the window pixels drawn.
// Pixels outside them stay as they are.
Rect ScaleRegion(const Image& screen, const Rect& region, const Rect& picture,
                 const PixelLayout& layout, Size surface, std::uint8_t* pixels,
                 int pitch);

// Draws a picture of the host's own (a panel of pictures/host_text.h, any size,
// RGBA8 or BGRA8) stretched over `dst` in window coordinates, each window
// pixel the picture pixel under it, into 32-bit pixels of a surface, cut
// to the surface; returns the window pixels drawn.
Rect DrawStretched(const Image& image, const Rect& dst,
                   const PixelLayout& layout, Size surface,
                   std::uint8_t* pixels, int pitch);

// The sharp filter: each window pixel is the average of the screen pixels
// its area covers (a box filter). That is the picture at the largest whole
// scale that fits, smoothed to the window's size: at a whole scale exactly
// that scale's picture, and at any other size (full screen, the 4:3 rows,
// a window smaller than the plane) every screen row and column shows, each
// as wide as its share, with a blended pixel where two meet.
class SharpScaler {
 public:
  // The window pixels that show `region` of the screen drawn into
  // `picture`: every one whose area overlaps it.
  static Rect AffectedRegion(const Rect& region, const Rect& picture);

  // Draws the window pixels that show `region` of the screen (640 x 400,
  // RGBA8 or BGRA8) into 32-bit pixels of a surface, cut to the surface;
  // returns the window pixels drawn. Pixels outside them stay as they are.
  Rect ScaleRegion(const Image& screen, const Rect& region, const Rect& picture,
                   const PixelLayout& layout, Size surface,
                   std::uint8_t* pixels, int pitch);

 private:
  // Which screen pixels cover each window pixel along one axis, and their
  // shares in 1/kOne.
  struct Axis {
    int extent = 0;
    std::vector<int> first;   // a window pixel's first screen pixel
    std::vector<int> taps;    // how many screen pixels it covers
    std::vector<int> offset;  // where its shares begin in `share`
    std::vector<std::uint16_t> share;
    void Prepare(int window_extent, int plane);
  };
  static constexpr int kOne = 1 << 12;

  // The screen row scaled across window columns [x0, x1), in the screen's
  // byte order; kept while one call draws.
  const std::uint32_t* ScaledRow(const Image& screen, int row, int x0, int x1,
                                 int picture_x);

  Axis xs_, ys_;
  std::vector<std::uint32_t> rows_;  // the scaled rows, one a screen row
  std::vector<int> row_stamp_;
  int stamp_ = 0;
  std::vector<std::uint32_t> blend_;
  std::vector<const std::uint32_t*> tap_rows_;
};

}  // namespace kazmap::host

#endif  // KAZMAP_PICTURES_SCALERS_H_
