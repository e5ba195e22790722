// Other files' paths laid faintly under a path, so that it can be set
// beside its neighbours: each in a faint colour of its own, its lines and
// its points, and a legend that names them. The window, the page and
// kaztool's pictures draw them with these pieces, beside the machine's
// planes as the path is.
#ifndef KAZMAP_PICTURES_REFERENCE_PATHS_H_
#define KAZMAP_PICTURES_REFERENCE_PATHS_H_

#include <span>
#include <string>
#include <vector>

#include "editor/point_list.h"
#include "pictures/path_overlay.h"

namespace kazmap::host {

inline constexpr int kMaxReferencePaths = 8;

// The colour of reference path `index` (0 to 7): faint beside the path's
// red, the points' yellow, the grid's blue, the numbers' white and the
// playback marker's green, and each unlike the others.
pc98::Rgb ReferenceColour(int index);

struct ReferencePath {
  std::string name;  // UTF-8, as the legend shows it
  std::vector<editor::Point> points;
};

// Draws each path's lines (from point to point, as the overlay joins the
// points' blocks) and then its points (their blocks), in its colour, the
// first path lowest.
void DrawReferencePaths(std::span<const ReferencePath> paths,
                        const PathOverlay& overlay, const Canvas& canvas);

// The legend: one row of the 8 x 16 font a path, a swatch and the name
// (cut to kLegendNameColumns cells) in the path's colour, on black within
// a grey frame. Its size in pixels.
inline constexpr int kLegendNameColumns = 16;
Rect LegendSize(std::span<const ReferencePath> paths);

// Where the legend goes within `area` (canvas pixels): the corner, 2
// pixels in, that covers the fewest of the points of `path` and of the
// references (as the overlay places them); top left first when several
// tie.
Rect PlaceLegend(std::span<const ReferencePath> paths,
                 std::span<const editor::Point> path,
                 const PathOverlay& overlay, const Rect& area);

// Draws the legend with its top-left corner at (x, y).
void DrawLegend(std::span<const ReferencePath> paths, int x, int y,
                const Canvas& canvas);

}  // namespace kazmap::host

#endif  // KAZMAP_PICTURES_REFERENCE_PATHS_H_
