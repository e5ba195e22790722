// The point list: the points confirmed so far, in order, in two parallel
// tables with an end mark (-1 in PointX) behind the last point, and the
// count held as a single-precision number. Every table access converts its
// index (rounding half to even; outside 16 bits: error 6) and checks it
// against the tables (outside 0..500: error 9) before it happens.
#ifndef KAZMAP_EDITOR_POINT_LIST_H_
#define KAZMAP_EDITOR_POINT_LIST_H_

#include <array>
#include <cstdint>

#include "platform/call_site.h"
#include "platform/runtime.h"

namespace kazmap::editor {

struct Point {
  std::int16_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

class PointList {
 public:
  static constexpr int kEntries = 501;
  static constexpr int kCapacity = 500;
  static constexpr std::int16_t kEndMark = -1;

  explicit PointList(platform::Runtime& runtime) : runtime_(runtime) {}

  // PointX[0] = -1, then PointCount = 0.
  void ClearPoints(platform::CallSite site);
  // Adds a point behind the last one and moves the end mark. A full list
  // (500 points) refuses the point and stays as it is: returns false.
  bool AppendPoint(std::int16_t x, std::int16_t y, platform::CallSite site);
  // Takes the last point back (there must be one) and returns it.
  Point RemoveLastPoint(platform::CallSite site);
  // The point at a single-precision index.
  Point PointAt(float index, platform::CallSite site);

  // The walk to the end mark: a single-precision running index from 0 while
  // PointX at it is not the end mark. PointCount plays no part.
  template <typename Visit>
  void Walk(Visit visit, platform::CallSite site) {
    for (float i = 0; X(i, site) != kEndMark; i += 1) {
      visit(Point{X(i, site), Y(i, site)});
    }
  }

  float point_count() const { return point_count_; }
  const std::array<std::int16_t, kEntries>& point_x() const { return point_x_; }
  const std::array<std::int16_t, kEntries>& point_y() const { return point_y_; }

  // A counter as a table index: the nearest 16-bit integer, half to even;
  // error 6 when there is none.
  std::int16_t ToIndex(float value, platform::CallSite site);

 private:
  std::int16_t& X(float index, platform::CallSite site) {
    return point_x_[Checked(index, site)];
  }
  std::int16_t& Y(float index, platform::CallSite site) {
    return point_y_[Checked(index, site)];
  }
  // The index converted and bounds-checked (error 9 outside 0..500).
  std::size_t Checked(float index, platform::CallSite site);

  platform::Runtime& runtime_;
  std::array<std::int16_t, kEntries> point_x_{};
  std::array<std::int16_t, kEntries> point_y_{};
  float point_count_ = 0;
};

}  // namespace kazmap::editor

#endif  // KAZMAP_EDITOR_POINT_LIST_H_
