/*
 * Places the picture in a window and converts between window pixels, text cells and plane pixels.
 * BasePicture gives the unscaled size that the scale choice and the fitting start from; FitRect
 * does the fitting for the picture alone and for the picture with a strip below. The resulting
 * rectangle is what the conversions take. They come in pairs that must keep matching: one
 * direction rounds down, the other rounds up to the first window pixel that maps back.
 */
#include "pictures/window_geometry.h"

#include <algorithm>

namespace kazmap::host {

Size BasePicture(bool aspect_4_3) {
  return {pc98::kGraphicsWidth, aspect_4_3 ? 480 : pc98::kGraphicsHeight};
}

int ChooseScale(int requested, Size usable_desktop, bool aspect_4_3,
                const FrameExtents& frame) {
  // A request below 1 means no request and leaves only the upper limit; a request of 12 is cut to
  // kMaxScale.
  const int most = requested >= 1 ? std::min(requested, kMaxScale) : kMaxScale;
  if (usable_desktop.width <= 0 || usable_desktop.height <= 0) {
    return requested >= 1 ? most : 1;
  }
  const Size base = BasePicture(aspect_4_3);
  // A known frame takes room on all four sides; an unknown one costs only the title bar's height.
  const int width =
      usable_desktop.width - (frame.known ? frame.left + frame.right : 0);
  const int height =
      usable_desktop.height -
      (frame.known ? frame.top + frame.bottom : kTitleBarAllowance);
  int scale = 1;
  for (int s = 2; s <= most; ++s) {
    // Fitting gets harder as s grows, so the last hit is the largest. A 1920 x 1080 desktop with
    // unknown frame leaves 1920 x 1040: 1280 x 800 fits, 1920 x 1200 does not, and the scale is 2.
    // Scale 1 stays even when it does not fit.
    if (base.width * s <= width && base.height * s <= height) scale = s;
  }
  return scale;
}

std::string ScaleReducedLine(int requested, int chosen, Size usable_desktop,
                             bool aspect_4_3, const FrameExtents& frame) {
  // Compares with the capped request, so asking for 12 and getting kMaxScale is not reported as a
  // reduction.
  if (requested < 1 || chosen >= std::min(requested, kMaxScale)) return "";
  const Size base = BasePicture(aspect_4_3);
  auto size = [](int w, int h) {
    return std::to_string(w) + " x " + std::to_string(h);
  };
  return "scale " + std::to_string(requested) + " (" +
         size(base.width * requested, base.height * requested) +
         ") does not fit the desktop's usable " +
         size(usable_desktop.width, usable_desktop.height) +
         (frame.known ? " with the window's frame" : " with a title bar") +
         ": the window opens at scale " + std::to_string(chosen) +
         ", the largest that fits";
}

Rect FitRect(Size window, Size base, bool fill) {
  if (window.width <= 0 || window.height <= 0 || base.width <= 0 ||
      base.height <= 0) {
    return {};
  }
  // Zero leads to the proportional branches below, either because `fill` asks for them or because
  // the window is smaller than the base on some side.
  const int k =
      fill ? 0
           : std::min(window.width / base.width, window.height / base.height);
  int w = 0;
  int h = 0;
  if (k >= 1) {
    w = base.width * k;
    h = base.height * k;
  } else if (static_cast<long long>(window.width) * base.height <=
             static_cast<long long>(window.height) * base.width) {
    w = window.width;
    // The side that limits is taken whole and the other follows, rounded down but at least 1.
    // Filling 1000 x 900 with a 640 x 400 base gives 1000 x 625; without `fill` it would be 640 x
    // 400.
    h = std::max(1, static_cast<int>(static_cast<long long>(window.width) *
                                     base.height / base.width));
  } else {
    h = window.height;
    w = std::max(1, static_cast<int>(static_cast<long long>(window.height) *
                                     base.width / base.height));
  }
  return {(window.width - w) / 2, (window.height - h) / 2, w, h};
}

Rect PictureRect(Size window, bool aspect_4_3, bool fill) {
  return FitRect(window, BasePicture(aspect_4_3), fill);
}

// The size is the difference of two edges rather than a scaled width, so neighbouring cells meet
// without gap or overlap, though their widths may differ by a pixel.
Rect CellsRect(const Rect& picture, int column, int row, int columns,
               int rows) {
  // The first window pixel of a cell: the one CellAt puts in it.
  auto edge = [](int cell, int extent, int cells) {
    // Rounds up to match the rounding down in CellAt: in a picture 100 pixels wide column 1 starts
    // at 2, since 1 * 80 / 100 is 0 and 2 * 80 / 100 is 1.
    return static_cast<int>(
        (static_cast<long long>(cell) * extent + cells - 1) / cells);
  };
  const int x0 = edge(column, picture.width, kGridColumns);
  const int x1 = edge(column + columns, picture.width, kGridColumns);
  const int y0 = edge(row, picture.height, kGridRows);
  const int y1 = edge(row + rows, picture.height, kGridRows);
  return {picture.x + x0, picture.y + y0, x1 - x0, y1 - y0};
}

GridCell CellAt(const Rect& picture, int window_x, int window_y) {
  GridCell cell;
  if (picture.width <= 0 || picture.height <= 0) return cell;
  const long long dx = static_cast<long long>(window_x) - picture.x;
  const long long dy = static_cast<long long>(window_y) - picture.y;
  // The right and bottom edges are exclusive, which keeps the column below kGridColumns and the
  // row below kGridRows.
  cell.inside = dx >= 0 && dx < picture.width && dy >= 0 && dy < picture.height;
  if (!cell.inside) return cell;
  cell.column = static_cast<int>(dx * kGridColumns / picture.width);
  cell.row = static_cast<int>(dy * kGridRows / picture.height);
  return cell;
}

StripLayout LayOutWithStrip(Size window, bool aspect_4_3, bool fill,
                            int strip_rows) {
  StripLayout layout;
  if (strip_rows <= 0) {
    layout.picture = PictureRect(window, aspect_4_3, fill);
    return layout;
  }
  const Size base = BasePicture(aspect_4_3);
  // The strip's rows are as high as the grid's over the picture.
  const int strip = strip_rows * base.height / kGridRows;
  const Rect block = FitRect(window, {base.width, base.height + strip}, fill);
  if (block.width <= 0) return layout;
  // Splits the fitted block in the ratio of the unscaled heights. With two strip rows at the
  // square aspect the base is 400 + 32 rows, and a block of 864 gives a picture of 800.
  const int picture_height =
      static_cast<int>(static_cast<long long>(block.height) * base.height /
                       (base.height + strip));
  layout.picture = {block.x, block.y, block.width, picture_height};
  // The strip takes the remainder, so rounding leaves no row between it and the picture or below
  // it.
  layout.strip = {block.x, block.y + picture_height, block.width,
                  block.height - picture_height};
  return layout;
}

PlanePoint WindowToPlane(const Rect& picture, int window_x, int window_y) {
  PlanePoint p;
  if (picture.width <= 0 || picture.height <= 0) return p;
  const long long dx = static_cast<long long>(window_x) - picture.x;
  const long long dy = static_cast<long long>(window_y) - picture.y;
  p.inside = dx >= 0 && dx < picture.width && dy >= 0 && dy < picture.height;
  auto axis = [](long long d, int extent, int plane) {
    if (d <= 0) return 0;
    // Positions past the far edge stop at the last plane pixel: in a picture 1280 wide, 1500 would
    // give 750 and becomes 639.
    return static_cast<int>(std::min<long long>(plane - 1, d * plane / extent));
  };
  p.x = axis(dx, picture.width, pc98::kGraphicsWidth);
  p.y = axis(dy, picture.height, pc98::kGraphicsHeight);
  return p;
}

// Inverse of WindowToPlane. With a picture 1000 wide, plane column 1 gives 2, which maps back to
// 1. In one 320 wide it gives 1, which maps back to 2, because there not every plane column has a
// window pixel.
WindowPoint PlaneToWindow(const Rect& picture, int plane_x, int plane_y) {
  // The first window pixel d with floor(d * plane / extent) >= p is
  // ceil(p * extent / plane).
  auto axis = [](int p, int extent, int plane) {
    p = std::clamp(p, 0, plane - 1);
    return static_cast<int>((static_cast<long long>(p) * extent + plane - 1) /
                            plane);
  };
  return {picture.x + axis(plane_x, picture.width, pc98::kGraphicsWidth),
          picture.y + axis(plane_y, picture.height, pc98::kGraphicsHeight)};
}

}  // namespace kazmap::host
