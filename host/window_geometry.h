// Where the picture stands in the window: its size at each scale, the
// scale a window opens at, the picture's place in a window of any size, and
// how window positions meet the 640 x 400 plane and back.
#ifndef KAZMAP_HOST_WINDOW_GEOMETRY_H_
#define KAZMAP_HOST_WINDOW_GEOMETRY_H_

#include <string>

#include "pc98/graphics_plane.h"

namespace kazmap::host {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// The picture at scale 1: the plane's 640 x 400 pixels, or 640 x 480 when
// the rows are stretched to the 4:3 shape of the monitors of the time.
Size BasePicture(bool aspect_4_3);

inline constexpr int kMaxScale = 8;
// Room left below the usable desktop for the window's title bar.
inline constexpr int kTitleBarAllowance = 40;

// The window's scale: the largest that fits the usable desktop area with a
// title bar, at least 1, and no more than `requested` (1..kMaxScale) when
// that is set (not 0). A desktop of unknown size (empty) takes the request
// as it is.
int ChooseScale(int requested, Size usable_desktop, bool aspect_4_3);

// The line for standard error when the requested scale did not fit and the
// window opens at `chosen` instead; empty when it fit.
std::string ScaleReducedLine(int requested, int chosen, Size usable_desktop,
                             bool aspect_4_3);

// Where the picture stands in a window (or screen) of the given size,
// centred, the rest left as bars. Whole pixels (`fill` false): the largest
// whole multiple of the base picture that fits; a window smaller than the
// base picture gets the largest picture of the same shape that fits. To
// fill (the sharp filter): the largest picture of the base picture's shape
// that fits, of any size. Empty for an empty window.
Rect PictureRect(Size window, bool aspect_4_3, bool fill = false);

// A window position on the plane. Positions on the bars or outside the
// window are clamped to the plane's nearest edge; `inside` tells whether the
// position lies on the picture itself.
struct PlanePoint {
  int x = 0;
  int y = 0;
  bool inside = false;
  bool operator==(const PlanePoint&) const = default;
};
PlanePoint WindowToPlane(const Rect& picture, int window_x, int window_y);

// The window position of plane pixel (x, y): the first window pixel that
// WindowToPlane maps to it (exactly it whenever the picture is at least as
// large as the plane).
struct WindowPoint {
  int x = 0;
  int y = 0;
  bool operator==(const WindowPoint&) const = default;
};
WindowPoint PlaneToWindow(const Rect& picture, int plane_x, int plane_y);

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_WINDOW_GEOMETRY_H_
