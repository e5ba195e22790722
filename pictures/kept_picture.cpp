#include "pictures/kept_picture.h"

#include <algorithm>
#include <cstring>

namespace kazmap::host {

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
  Update(machine, damage, everything, changed);
  return changed;
}

void KeptPicture::Update(const pc98::Machine& machine,
                         const pc98::Damage& damage, bool everything,
                         std::vector<Rect>& changed) {
  changed.clear();
  const Rect whole{0, 0, pc98::kGraphicsWidth, pc98::kGraphicsHeight};
  if (everything || damage.all() || image_.width() != pc98::kGraphicsWidth) {
    RenderDisplay(machine, image_);
    changed.push_back(whole);
    return;
  }
  for (const pc98::DamageRect& d : damage) {
    UpdateArea(machine, {d.x, d.y, d.width, d.height}, changed);
  }
}

void KeptPicture::UpdateArea(const pc98::Machine& machine, const Rect& area,
                             std::vector<Rect>& changed) {
  RenderDisplayArea(machine, area, scratch_);
  const int bpp = image_.bytes_per_pixel();
  const std::size_t offset = static_cast<std::size_t>(area.x) * bpp;
  const std::size_t bytes = static_cast<std::size_t>(area.width) * bpp;
  int top = -1, bottom = 0, left = area.x + area.width, right = area.x;
  for (int y = area.y; y < area.y + area.height; ++y) {
    const std::uint8_t* fresh = scratch_.row(y) + offset;
    std::uint8_t* kept =
        image_.data() + static_cast<std::size_t>(y) * image_.stride() + offset;
    if (std::memcmp(kept, fresh, bytes) == 0) continue;
    // The row differs: from which pixel to which (whole words at a time;
    // every kept format has four bytes a pixel).
    auto pixel = [](const std::uint8_t* p, int i) {
      std::uint32_t v;
      std::memcpy(&v, p + static_cast<std::size_t>(i) * 4, 4);
      return v;
    };
    int l = 0;
    while (pixel(kept, l) == pixel(fresh, l)) ++l;
    int r = area.width;
    while (pixel(kept, r - 1) == pixel(fresh, r - 1)) --r;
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
