// A picture laid under the grid area (a map, a sketch of the stage): where
// it lies in the 512 x 384 drawing area, its pixels averaged to that size,
// and, for the window, the picture shown with it where the screen is
// black. kaztool's pictures and the window use the same fit and the same
// sampling.
#ifndef KAZMAP_PICTURES_UNDERLAY_H_
#define KAZMAP_PICTURES_UNDERLAY_H_

#include "pictures/render.h"
#include "pictures/window_geometry.h"

namespace kazmap::host {

// The drawing area of the editing screen, from the top-left corner.
inline constexpr int kGridAreaWidth = 512;
inline constexpr int kGridAreaHeight = 384;

// Where a picture of width x height pixels lies in the 512 x 384 drawing
// area: as large as fits with its aspect kept, centred (the whole area,
// pixel for pixel, for a 512 x 384 picture).
struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Placement&) const = default;
};
Placement FitUnderlay(int width, int height);

// The picture averaged over each pixel of a width x height image (area
// sampling): exact at 1:1, smooth when reduced. `out` becomes RGB.
void ResampleArea(const Image& picture, int width, int height, Image& out);

// The underlay as the window lays it: 512 x 384 pixels in `format`, the
// picture fitted into it, each channel at `opacity` percent (over black),
// black around the picture.
Image PrepareUnderlay(const Image& picture, int opacity, PixelFormat format);

// `shown` (640 x 400, the format of `frame`) within `area`: the frame's
// pixels, except that black pixels of the drawing area show the prepared
// underlay. `shown` becomes 640 x 400 first when it is not.
void ComposeUnderlay(const Image& frame, const Image& underlay,
                     const Rect& area, Image& shown);

}  // namespace kazmap::host

#endif  // KAZMAP_PICTURES_UNDERLAY_H_
