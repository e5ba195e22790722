/*
 * Finds which rectangles of a picture have changed, so that only those need be passed on.
 * ChangedRegions compares two finished images. KeptPicture holds one image from call to call and
 * redraws in it either everything or just the damaged areas, comparing each area with the pixels
 * it held before.
 */
#include "pictures/kept_picture.h"

#include <algorithm>
#include <cstring>

namespace kazmap::host {

// Each run of consecutive differing rows becomes one region, as wide as its leftmost to its
// rightmost change. If row 3 differs in pixels 10 to 19 and row 4 in 5 to 11, the region is x 5, y
// 3, width 15, height 2.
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
        // The width is set only on closing, since both edges may still move while rows are added.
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

std::vector<Rect> KeptPicture::Update(const pc98::Machine& machine,
                                      const pc98::Damage& damage,
                                      bool everything) {
  std::vector<Rect> changed;
  const Rect whole{0, 0, pc98::kGraphicsWidth, pc98::kGraphicsHeight};
  // Patching needs a picture of the display's width to start from; without one everything is
  // drawn. A full redraw is reported whole, with no comparison.
  if (everything || damage.all() || image_.width() != pc98::kGraphicsWidth) {
    RenderDisplay(machine, image_);
    changed.push_back(whole);
    return changed;
  }
  // The areas are taken in turn, each compared with the picture as the earlier ones left it.
  for (const pc98::DamageRect& d : damage) {
    UpdateArea(machine, {d.x, d.y, d.width, d.height}, changed);
  }
  return changed;
}

// Adds at most one rectangle to `changed`, enclosing all differing pixels of the area, and none
// when the redraw gives the same pixels.
void KeptPicture::UpdateArea(const pc98::Machine& machine, const Rect& area,
                             std::vector<Rect>& changed) {
  // The rows at most held aside at once: a band this high is drawn, then
  // compared with what it held before.
  constexpr int kBandRows = 32;
  // The area may reach past the picture; the row copies below rely on this clipping to stay inside
  // it.
  const int x0 = std::max(area.x, 0);
  const int y0 = std::max(area.y, 0);
  const int x1 = std::min(area.x + area.width, image_.width());
  const int y1 = std::min(area.y + area.height, image_.height());
  if (x1 <= x0 || y1 <= y0) return;
  const int width = x1 - x0;
  const int bpp = image_.bytes_per_pixel();
  const std::size_t offset = static_cast<std::size_t>(x0) * bpp;
  const std::size_t bytes = static_cast<std::size_t>(width) * bpp;
  const std::size_t band =
      bytes * static_cast<std::size_t>(std::min(kBandRows, y1 - y0));
  // The buffer only grows and is kept for later calls.
  if (before_.size() < band) before_.resize(band);
  auto kept_row = [&](int y) {
    return image_.data() + static_cast<std::size_t>(y) * image_.stride() +
           offset;
  };
  // Whole words at a time: every kept format has four bytes a pixel.
  auto pixel = [](const std::uint8_t* p, int i) {
    std::uint32_t v;
    std::memcpy(&v, p + static_cast<std::size_t>(i) * 4, 4);
    return v;
  };
  // Empty bounds: left and right start at the opposite edges, so the first differing row sets
  // both, and top stays -1 while nothing differs. They span all bands, so changes in rows 2 and 40
  // give one rectangle 39 rows high.
  int top = -1, bottom = 0, left = x1, right = x0;
  for (int b0 = y0; b0 < y1; b0 += kBandRows) {
    const int b1 = std::min(y1, b0 + kBandRows);
    for (int y = b0; y < b1; ++y) {
      // The old pixels must be copied before the band is drawn, as drawing overwrites them in
      // place.
      std::memcpy(before_.data() + static_cast<std::size_t>(y - b0) * bytes,
                  kept_row(y), bytes);
    }
    RenderDisplayArea(machine, {x0, b0, width, b1 - b0}, image_);
    for (int y = b0; y < b1; ++y) {
      const std::uint8_t* old =
          before_.data() + static_cast<std::size_t>(y - b0) * bytes;
      const std::uint8_t* kept = kept_row(y);
      if (std::memcmp(kept, old, bytes) == 0) continue;
      // The row differs: from which pixel to which.
      int l = 0;
      while (pixel(kept, l) == pixel(old, l)) ++l;
      // Neither scan needs a bound: the rows are known to differ, so each meets a differing pixel.
      // `r` ends one past the last of them.
      int r = width;
      while (pixel(kept, r - 1) == pixel(old, r - 1)) --r;
      if (top < 0) top = y;
      bottom = y + 1;
      left = std::min(left, x0 + l);
      right = std::max(right, x0 + r);
    }
  }
  if (top >= 0) changed.push_back({left, top, right - left, bottom - top});
}

}  // namespace kazmap::host
