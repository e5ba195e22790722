// The playback preview: a marker that moves along the path, from point to
// point in order, at a steady number of points a second, and starts again
// at the first point, drawn by the host beside the machine's planes as the
// path is. The window, the page and kaztool's animated picture take the
// marker's place at a moment and its look from here.
#ifndef KAZMAP_PICTURES_PLAYBACK_H_
#define KAZMAP_PICTURES_PLAYBACK_H_

#include <cstddef>
#include <optional>
#include <span>

#include "editor/point_list.h"
#include "pictures/path_overlay.h"

namespace kazmap::host {

// Points a second: the marker takes 1 / speed seconds from one point to
// the next.
inline constexpr double kDefaultPreviewSpeed = 4;
inline constexpr double kMinPreviewSpeed = 0.5;
inline constexpr double kMaxPreviewSpeed = 100;

inline constexpr pc98::Rgb kPlaybackGreen{0, 255, 0};

// One loop of n points: the marker leaves the first point at 0 s and
// reaches point i + 1 (from 1) at i / speed s, moving along the line
// between them at a steady pace; at the last point it rests 1 / speed s,
// then starts again at the first. So a loop lasts n / speed seconds (0 for
// no points, or a speed that is not above 0).
double PlaybackLoopSeconds(std::size_t points, double speed);

struct PlaybackSpot {
  double x = 0, y = 0;   // in plane pixels; at a point, the point's own
  std::size_t from = 0;  // the point it left last (0 the first)
  bool operator==(const PlaybackSpot&) const = default;
};

// Where the marker stands `seconds` after the start (any time: it loops,
// and a time before the start counts back from the end of a loop).
// Nothing for no points or a speed that is not above 0.
std::optional<PlaybackSpot> PlaybackAt(std::span<const editor::Point> points,
                                       double speed, double seconds);

// The marker round the canvas pixel (cx, cy): a green disc of `radius`
// pixels (1 or more) over a dark outline one pixel wide, and the box it
// covers.
Rect PlaybackMarkerBox(int cx, int cy, int radius);
void DrawPlaybackMarker(const Canvas& canvas, int cx, int cy, int radius);

}  // namespace kazmap::host

#endif  // KAZMAP_PICTURES_PLAYBACK_H_
