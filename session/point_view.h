// The program's point list as the host may see it while a run goes on:
// read only, from the editor's own tables, so that the program knows
// nothing of it. The window draws the path from it.
#ifndef KAZMAP_SESSION_POINT_VIEW_H_
#define KAZMAP_SESSION_POINT_VIEW_H_

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/point_list.h"

namespace kazmap::host {

class PointView {
 public:
  // The points in order; none before the editor has made its list, nor
  // after the run.
  std::vector<editor::Point> Points() const {
    std::vector<editor::Point> points;
    CopyPoints(points);
    return points;
  }

  // The same into `points`, reusing its storage: a caller that follows
  // every change allocates only when the list outgrows what it held.
  void CopyPoints(std::vector<editor::Point>& points) const {
    points.clear();
    const int n = Count();
    points.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      points.push_back({list_->point_x()[static_cast<std::size_t>(i)],
                        list_->point_y()[static_cast<std::size_t>(i)]});
    }
  }

  // Whether Points() would give `seen`. The list grows and shrinks only
  // at its end, so its count and its last point tell.
  bool Shows(const std::vector<editor::Point>& seen) const {
    const int n = Count();
    if (static_cast<std::size_t>(n) != seen.size()) return false;
    if (n == 0) return true;
    const auto last = static_cast<std::size_t>(n - 1);
    return seen.back() ==
           editor::Point{list_->point_x()[last], list_->point_y()[last]};
  }

  // The list to show from now on (none: nullptr).
  void Watch(const editor::PointList* list) { list_ = list; }

 private:
  int Count() const {
    if (list_ == nullptr) return 0;
    const float count = list_->point_count();
    if (!(count > 0)) return 0;
    return static_cast<int>(
        std::min<float>(std::round(count), editor::PointList::kCapacity));
  }

  const editor::PointList* list_ = nullptr;
};

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_POINT_VIEW_H_
