/*
 * Limits repainting to pixels that changed. FrameKeeper holds the last picture in frame_, renders
 * damaged areas into scratch_ and reports, in frame coordinates, what differs; ChangedRegions
 * makes a similar list by comparing two finished frames. ScaledRegion and ScaleRegion carry one
 * such region to the window. The two directions must round in opposite ways: Edge rounds up to
 * find where a frame pixel begins, while the drawing loops round down to find the frame pixel
 * under a window pixel.
 */
#include "host/window_frame.h"

#include <algorithm>
#include <cstring>

namespace kazmap::host {

namespace {

// The first window offset whose frame pixel is p or beyond, along an axis
// of `extent` window pixels showing `plane` frame pixels.
int Edge(int p, int extent, int plane) {
  // Adding plane - 1 makes the division round up. With extent 960 and plane 640, p = 1 gives 1599
  // / 640 = 2, because window offset 1 still shows frame pixel 0. p = plane gives exactly extent,
  // so a region touching the frame's end touches the picture's end.
  return static_cast<int>((static_cast<long long>(p) * extent + plane - 1) /
                          plane);
}

}  // namespace

// Gathers consecutive differing rows into one open region and closes it at the next equal row. If
// rows 3 to 5 differ in columns 10-19, 8-11 and 12-29, the result is {8, 3, 22, 3}.
std::vector<Rect> ChangedRegions(const Image& before, const Image& after) {
  std::vector<Rect> regions;
  if (before.width() != after.width() || before.height() != after.height() ||
      before.format() != after.format()) {
    regions.push_back({0, 0, after.width(), after.height()});
    return regions;
  }
  const int bpp = after.bytes_per_pixel();
  const int width = after.width();
  const std::size_t row_bytes = static_cast<std::size_t>(after.stride());
  Rect open;  // the region being gathered; height 0 when none
  int open_right = 0;
  for (int y = 0; y < after.height(); ++y) {
    const std::uint8_t* a = before.row(y);
    const std::uint8_t* b = after.row(y);
    if (std::memcmp(a, b, row_bytes) == 0) {
      if (open.height > 0) {
        open.width = open_right - open.x;
        regions.push_back(open);
        open = {};
      }
      continue;
    }
    int left = 0;
    while (std::memcmp(a + left * bpp, b + left * bpp, bpp) == 0) ++left;
    int right = width;
    while (std::memcmp(a + (right - 1) * bpp, b + (right - 1) * bpp, bpp) ==
           0) {
      --right;
    }
    if (open.height == 0) {
      open = {left, y, 0, 1};
      open_right = right;
    } else {
      open.x = std::min(open.x, left);
      open_right = std::max(open_right, right);
      ++open.height;
    }
  }
  // A region that reaches the last row has no equal row after it to close it.
  if (open.height > 0) {
    open.width = open_right - open.x;
    regions.push_back(open);
  }
  return regions;
}

Rect ScaledRegion(const Rect& region, const Rect& picture) {
  if (picture.width <= 0 || picture.height <= 0) return {};
  const int x0 = Edge(region.x, picture.width, pc98::kGraphicsWidth);
  const int x1 =
      Edge(region.x + region.width, picture.width, pc98::kGraphicsWidth);
  const int y0 = Edge(region.y, picture.height, pc98::kGraphicsHeight);
  const int y1 =
      Edge(region.y + region.height, picture.height, pc98::kGraphicsHeight);
  // Subtracting two rounded edges, instead of scaling the width itself, makes adjacent regions
  // meet without gap or overlap.
  return {picture.x + x0, picture.y + y0, x1 - x0, y1 - y0};
}

Rect ScaleRegion(const Image& frame, const Rect& region, const Rect& picture,
                 const PixelLayout& layout, Size surface, std::uint8_t* pixels,
                 int pitch) {
  Rect dst = ScaledRegion(region, picture);
  // Cut to the surface.
  const int x0 = std::max(dst.x, 0);
  const int y0 = std::max(dst.y, 0);
  const int x1 = std::min(dst.x + dst.width, surface.width);
  const int y1 = std::min(dst.y + dst.height, surface.height);
  // An empty picture leaves here too, since ScaledRegion gives it no size; the divisions by
  // picture.width and picture.height below depend on that.
  if (x1 <= x0 || y1 <= y0 || frame.format() != PixelFormat::kRgba8) return {};
  dst = {x0, y0, x1 - x0, y1 - y0};

  // Frame column of each window column drawn.
  std::vector<int> columns(static_cast<std::size_t>(dst.width));
  for (int i = 0; i < dst.width; ++i) {
    // Measured from the picture's edge, not the cut one, so cutting does not shift the image: with
    // picture.x = -4 and width 1280, window column 0 has e = 4 and shows frame column 2.
    const long long e = dst.x + i - picture.x;
    columns[i] = static_cast<int>(std::min<long long>(
        pc98::kGraphicsWidth - 1, e * pc98::kGraphicsWidth / picture.width));
  }
  const std::size_t row_bytes = static_cast<std::size_t>(dst.width) * 4;
  int last_source = -1;
  std::uint8_t* last_row = nullptr;
  for (int y = dst.y; y < dst.y + dst.height; ++y) {
    const long long e = y - picture.y;
    const int source = static_cast<int>(std::min<long long>(
        pc98::kGraphicsHeight - 1, e * pc98::kGraphicsHeight / picture.height));
    std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch +
                        static_cast<std::ptrdiff_t>(dst.x) * 4;
    // In an enlarged picture neighbouring window rows share a frame row, so the converted row is
    // copied instead of converted again.
    if (source == last_source) {
      std::memcpy(out, last_row, row_bytes);
      continue;
    }
    const std::uint8_t* in = frame.row(source);
    for (int i = 0; i < dst.width; ++i) {
      const std::uint8_t* p = in + columns[i] * 4;
      const std::uint32_t v = std::uint32_t{p[0]} << layout.red_shift |
                              std::uint32_t{p[1]} << layout.green_shift |
                              std::uint32_t{p[2]} << layout.blue_shift |
                              layout.fixed_bits;
      std::memcpy(out + i * 4, &v, 4);
    }
    last_source = source;
    last_row = out;
  }
  return dst;
}

std::vector<Rect> FrameKeeper::Update(const pc98::Machine& machine,
                                      const pc98::Damage& damage,
                                      bool everything) {
  std::vector<Rect> changed;
  const Rect whole{0, 0, pc98::kGraphicsWidth, pc98::kGraphicsHeight};
  // A frame_ of another width holds no picture to compare with, so it is rendered whole.
  if (everything || damage.all() || frame_.width() != pc98::kGraphicsWidth) {
    RenderDisplay(machine, frame_);
    changed.push_back(whole);
    return changed;
  }
  for (const pc98::DamageRect& d : damage) {
    UpdateArea(machine, {d.x, d.y, d.width, d.height}, changed);
  }
  return changed;
}

// Reports at most one rectangle, the bounds of all differing pixels in the area, and nothing if
// the fresh rendering matches. frame_ is brought up to date on the way, so later areas compare
// against the new pixels.
void FrameKeeper::UpdateArea(const pc98::Machine& machine, const Rect& area,
                             std::vector<Rect>& changed) {
  RenderDisplayArea(machine, area, scratch_);
  const int bpp = frame_.bytes_per_pixel();
  const std::size_t offset = static_cast<std::size_t>(area.x) * bpp;
  const std::size_t bytes = static_cast<std::size_t>(area.width) * bpp;
  int top = -1, bottom = 0, left = area.x + area.width, right = area.x;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const std::uint8_t* fresh = scratch_.row(y) + offset;
    std::uint8_t* kept =
        frame_.data() + static_cast<std::size_t>(y) * frame_.stride() + offset;
    if (std::memcmp(kept, fresh, bytes) == 0) continue;
    // Both scans need no bounds check, as the memcmp above proved that some pixel in the row
    // differs.
    int l = 0;
    while (std::memcmp(kept + l * bpp, fresh + l * bpp, bpp) == 0) ++l;
    int r = area.width;
    while (std::memcmp(kept + (r - 1) * bpp, fresh + (r - 1) * bpp, bpp) == 0) {
      --r;
    }
    std::memcpy(kept + l * bpp, fresh + l * bpp,
                static_cast<std::size_t>(r - l) * bpp);
    if (top < 0) top = y;
    bottom = y + 1;
    left = std::min(left, area.x + l);
    right = std::max(right, area.x + r);
  }
  if (top >= 0) changed.push_back({left, top, right - left, bottom - top});
}

}  // namespace kazmap::host
