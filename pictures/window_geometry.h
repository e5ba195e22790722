// Where the picture stands in the window: its size at each scale, the
// scale a window opens at, the picture's place in a window of any size, and
// how window positions meet the 640 x 400 plane and back.
#ifndef KAZMAP_PICTURES_WINDOW_GEOMETRY_H_
#define KAZMAP_PICTURES_WINDOW_GEOMETRY_H_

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
// Room left below the usable desktop for the window's title bar when the
// window manager does not tell its frame.
inline constexpr int kTitleBarAllowance = 40;

// What the window manager puts around a window: its frame's width on each
// side (_NET_FRAME_EXTENTS), when it tells them.
struct FrameExtents {
  bool known = false;
  int left = 0, right = 0, top = 0, bottom = 0;
};

// The window's scale: the largest whose window fits the usable desktop
// area with its frame (or, when the frame is not known, with a title bar's
// room below), at least 1, and no more than `requested` (1..kMaxScale)
// when that is set (not 0). A desktop of unknown size (empty) takes the
// request as it is.
int ChooseScale(int requested, Size usable_desktop, bool aspect_4_3,
                const FrameExtents& frame = {});

// The line for standard error when the requested scale did not fit and the
// window opens at `chosen` instead; empty when it fit.
std::string ScaleReducedLine(int requested, int chosen, Size usable_desktop,
                             bool aspect_4_3, const FrameExtents& frame = {});

// The largest rectangle of `base`'s shape that fits `window`, centred:
// whole multiples of it (`fill` false) while one fits, else of any size.
// Empty for an empty window or base.
Rect FitRect(Size window, Size base, bool fill);

// Where the picture stands in a window (or screen) of the given size,
// centred, the rest left as bars. Whole pixels (`fill` false): the largest
// whole multiple of the base picture that fits; a window smaller than the
// base picture gets the largest picture of the same shape that fits. To
// fill (the sharp filter): the largest picture of the base picture's shape
// that fits, of any size. Empty for an empty window.
Rect PictureRect(Size window, bool aspect_4_3, bool fill = false);

// The host's own text over or beside the picture lies on a grid of
// kGridColumns x kGridRows cells laid over the picture (8 x 16 plane
// pixels a cell at the square aspect).
inline constexpr int kGridColumns = 80;
inline constexpr int kGridRows = 25;
// The window pixels of the cells from (column, row), `columns` wide and
// `rows` high, of the grid over `picture`.
Rect CellsRect(const Rect& picture, int column, int row, int columns, int rows);
// The cell of the grid over `picture` at a window position; `inside`
// false off the picture.
struct GridCell {
  int column = 0;
  int row = 0;
  bool inside = false;
  bool operator==(const GridCell&) const = default;
};
GridCell CellAt(const Rect& picture, int window_x, int window_y);

// The window's layout with a strip of `strip_rows` text rows under the
// picture (the result of a run from the launcher): the picture and the
// strip as one block of the base picture's width, fitted as PictureRect
// fits the picture alone, the strip below the picture. No strip rows:
// PictureRect's picture and an empty strip.
struct StripLayout {
  Rect picture;
  Rect strip;
  bool operator==(const StripLayout&) const = default;
};
StripLayout LayOutWithStrip(Size window, bool aspect_4_3, bool fill,
                            int strip_rows);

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

#endif  // KAZMAP_PICTURES_WINDOW_GEOMETRY_H_
