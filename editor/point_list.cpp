/*
 * Keeps the points in two tables reached by a float index. X and Y go through Checked, which calls
 * ToIndex, so a bad index raises its error before a table is touched. Appending and removing move
 * the end mark together with the count. A new list is zero-filled and has no end mark, so
 * ClearPoints must come before a Walk over it.
 */
#include "editor/point_list.h"

#include <cmath>

namespace kazmap::editor {

std::int16_t PointList::ToIndex(float value, platform::CallSite site) {
  // nearbyint rounds in the default mode: to nearest, halfway to even.
  const float r = std::nearbyint(value);
  // The negated form also catches NaN, for which both comparisons are false. The rounded value is
  // tested: 32767.4 passes as 32767, while 32767.5 becomes 32768 and raises the error.
  if (!(r >= -32768.0f && r <= 32767.0f))
    runtime_.RaiseError(platform::ErrorNumber::kOverflow, site);
  return static_cast<std::int16_t>(r);
}

std::size_t PointList::Checked(float index, platform::CallSite site) {
  const std::int16_t i = ToIndex(index, site);
  if (i < 0 || i >= kEntries)
    runtime_.RaiseError(platform::ErrorNumber::kIndexOutOfRange, site);
  return static_cast<std::size_t>(i);
}

void PointList::ClearPoints(platform::CallSite site) {
  // Later entries keep their old values; the mark at index 0 is what makes the list empty for
  // Walk.
  X(0, site) = kEndMark;
  point_count_ = 0;
}

bool PointList::AppendPoint(std::int16_t x, std::int16_t y,
                            platform::CallSite site) {
  // No entry would be left for the end mark behind a 501st point.
  if (point_count_ >= kCapacity) return false;
  const float n = point_count_;
  // This overwrites the old end mark, so a new one must follow at n + 1. An x of -1 would itself
  // read as the end.
  X(n, site) = x;
  Y(n, site) = y;
  X(n + 1, site) = kEndMark;
  point_count_ = n + 1;
  return true;
}

Point PointList::RemoveLastPoint(platform::CallSite site) {
  const float n = point_count_;
  point_count_ = n - 1;
  // Copied out before the end mark replaces x.
  const Point removed{X(n - 1, site), Y(n - 1, site)};
  X(n - 1, site) = kEndMark;
  return removed;
}

Point PointList::PointAt(float index, platform::CallSite site) {
  return Point{X(index, site), Y(index, site)};
}

}  // namespace kazmap::editor
