#include "pictures/playback.h"

#include <algorithm>
#include <cmath>

namespace kazmap::host {

double PlaybackLoopSeconds(std::size_t points, double speed) {
  if (points == 0 || !(speed > 0)) return 0;
  return static_cast<double>(points) / speed;
}

std::optional<PlaybackSpot> PlaybackAt(std::span<const editor::Point> points,
                                       double speed, double seconds) {
  const double loop = PlaybackLoopSeconds(points.size(), speed);
  if (!(loop > 0) || !std::isfinite(seconds)) return std::nullopt;
  double t = std::fmod(seconds, loop);
  if (t < 0) t += loop;
  // In points: the whole part is the point left last, the rest how far
  // along the line to the next.
  const double along = std::min(t * speed, static_cast<double>(points.size()));
  const auto from = static_cast<std::size_t>(std::floor(along));
  if (from + 1 >= points.size()) {
    const editor::Point& last = points.back();
    return PlaybackSpot{static_cast<double>(last.x),
                        static_cast<double>(last.y), points.size() - 1};
  }
  const double f = along - static_cast<double>(from);
  const editor::Point& a = points[from];
  const editor::Point& b = points[from + 1];
  return PlaybackSpot{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), from};
}

Rect PlaybackMarkerBox(int cx, int cy, int radius) {
  const int r = std::max(1, radius) + 1;
  return {cx - r, cy - r, 2 * r + 1, 2 * r + 1};
}

void DrawPlaybackMarker(const Canvas& canvas, int cx, int cy, int radius) {
  const int r = std::max(1, radius);
  // A pixel is inside a circle of radius q when dx² + dy² <= q² + q, which
  // rounds the disc's edge evenly at small sizes.
  const int inner = r * r + r;
  const int outer = (r + 1) * (r + 1) + (r + 1);
  for (int dy = -r - 1; dy <= r + 1; ++dy) {
    for (int dx = -r - 1; dx <= r + 1; ++dx) {
      const int d = dx * dx + dy * dy;
      if (d <= inner) {
        canvas.Put(cx + dx, cy + dy, kPlaybackGreen);
      } else if (d <= outer) {
        canvas.Put(cx + dx, cy + dy, kOutlineDark);
      }
    }
  }
}

}  // namespace kazmap::host
