#include "pc98/damage.h"

#include <algorithm>

#include "pc98/graphics_plane.h"

namespace kazmap::pc98 {

namespace {

long Area(const DamageRect& r) { return static_cast<long>(r.width) * r.height; }

DamageRect Union(const DamageRect& a, const DamageRect& b) {
  const int x0 = std::min(a.x, b.x);
  const int y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Contains(const DamageRect& outer, const DamageRect& inner) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

}  // namespace

void Damage::AddRect(int x, int y, int width, int height) {
  // Cut to the screen, in wide arithmetic: a pointer far beyond the screen
  // gives boxes far beyond it.
  const long x0 = std::max<long>(x, 0);
  const long y0 = std::max<long>(y, 0);
  const long x1 = std::min<long>(static_cast<long>(x) + width, kGraphicsWidth);
  const long y1 =
      std::min<long>(static_cast<long>(y) + height, kGraphicsHeight);
  if (x1 <= x0 || y1 <= y0) return;
  const DamageRect r{static_cast<int>(x0), static_cast<int>(y0),
                     static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
  // The latest rectangle first: writes come in runs (a line, a string).
  int best = -1;
  long best_cost = 0;
  for (int i = count_ - 1; i >= 0; --i) {
    DamageRect& kept = rects_[static_cast<std::size_t>(i)];
    if (Contains(kept, r)) return;
    const long cost = Area(Union(kept, r)) - Area(kept) - Area(r);
    if (cost <= 0) {  // touching or overlapping: the union wastes nothing
      kept = Union(kept, r);
      return;
    }
    if (best < 0 || cost < best_cost) {
      best = i;
      best_cost = cost;
    }
  }
  if (best >= 0 && (best_cost <= kMergeSlack || count_ == kMaxRects)) {
    DamageRect& kept = rects_[static_cast<std::size_t>(best)];
    kept = Union(kept, r);
    return;
  }
  rects_[static_cast<std::size_t>(count_++)] = r;
}

}  // namespace kazmap::pc98
