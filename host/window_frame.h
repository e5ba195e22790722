// Bringing a new frame to the window's pixels without redrawing all of
// them: which parts of the 640 x 400 picture changed between two frames,
// and nearest-neighbour scaling of such a part into a 32-bit window
// surface. Moving the pointer changes a few hundred pixels; sending only
// those keeps the window cheap however large it is.
#ifndef KAZMAP_HOST_WINDOW_FRAME_H_
#define KAZMAP_HOST_WINDOW_FRAME_H_

#include <cstdint>
#include <vector>

#include "host/render.h"
#include "host/window_geometry.h"

namespace kazmap::host {

// The regions of the picture in which two frames of the same size and
// format differ: each a run of consecutive changed rows, as wide as the
// changes in those rows reach. Empty when the frames are equal; the whole
// frame when their sizes differ.
std::vector<Rect> ChangedRegions(const Image& before, const Image& after);

// Where a 32-bit pixel keeps its channels: bit positions of red, green and
// blue, and bits always set (an opaque alpha).
struct PixelLayout {
  int red_shift = 16;
  int green_shift = 8;
  int blue_shift = 0;
  std::uint32_t fixed_bits = 0;
};

// The window pixels that show `region` of the frame when the whole frame
// is drawn into `picture` (window coordinates, clipped to nothing outside
// the picture). Each window pixel shows the frame pixel that
// WindowToPlane gives for it.
Rect ScaledRegion(const Rect& region, const Rect& picture);

// Draws `region` of the frame (640 x 400, RGBA8) into 32-bit pixels of a
// surface (`pitch` bytes per row, window coordinates) at the place
// ScaledRegion gives, cut to the surface; returns the window pixels drawn.
// Pixels outside them stay as they are.
Rect ScaleRegion(const Image& frame, const Rect& region, const Rect& picture,
                 const PixelLayout& layout, Size surface, std::uint8_t* pixels,
                 int pitch);

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_WINDOW_FRAME_H_
