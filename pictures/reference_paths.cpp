/*
 * Paints up to eight reference paths over a picture and sets a small legend into one of its
 * corners. A path's place in the span picks its colour, which ties its lines and points to its
 * legend row, so the drawing and legend functions need the same span in the same order. The legend
 * is measured first, then placed by counting the points it would cover, then drawn at the corner
 * found. An empty span gives an empty rectangle and draws nothing.
 */
#include "pictures/reference_paths.h"

#include <algorithm>
#include <array>

#include "pictures/host_text.h"

namespace kazmap::host {

namespace {

constexpr std::array<pc98::Rgb, kMaxReferencePaths> kColours = {{
    {0, 160, 160},    // teal
    {170, 60, 170},   // purple
    {90, 150, 0},     // olive
    {200, 110, 0},    // orange
    {150, 150, 150},  // grey
    {120, 100, 230},  // violet
    {220, 110, 160},  // pink
    {140, 105, 60},   // brown
}};
constexpr pc98::Rgb kLegendFrame{128, 128, 128};
constexpr pc98::Rgb kLegendBack{0, 0, 0};
constexpr int kSwatchColumns = 2;  // the full-width square
constexpr int kLegendColumns = kSwatchColumns + 1 + kLegendNameColumns;
constexpr char kSwatch[] = "\u25a0";

// Drawing, sizing and placing share this cut so that they agree: of ten paths the first eight are
// drawn, listed and counted, and the last two are ignored.
std::size_t Shown(std::span<const ReferencePath> paths) {
  return std::min<std::size_t>(paths.size(), kMaxReferencePaths);
}

}  // namespace

// The remainder keeps the lookup inside the table: index 8 wraps to 0 and gives teal again.
pc98::Rgb ReferenceColour(int index) {
  return kColours[static_cast<std::size_t>(index) % kColours.size()];
}

void DrawReferencePaths(std::span<const ReferencePath> paths,
                        const PathOverlay& overlay, const Canvas& canvas) {
  for (std::size_t i = 0; i < Shown(paths); ++i) {
    const pc98::Rgb colour = ReferenceColour(static_cast<int>(i));
    const std::vector<editor::Point>& points = paths[i].points;
    for (std::size_t k = 1; k < points.size(); ++k) {
      const Rect a = overlay.Block(points[k - 1].x, points[k - 1].y);
      const Rect b = overlay.Block(points[k].x, points[k].y);
      // The box around both blocks holds the whole line between their centres, so a line whose box
      // misses the clip is skipped without being walked.
      if (!Intersects(Union(a, b), canvas.clip)) continue;
      DrawLine(canvas, a.x + a.width / 2, a.y + a.height / 2, b.x + b.width / 2,
               b.y + b.height / 2, colour);
    }
    // The blocks are drawn inside the loop over paths, so a later path's lines cover an earlier
    // path's points too.
    for (const editor::Point& p : points) {
      const Rect b = overlay.Block(p.x, p.y);
      for (int y = b.y; y < b.y + b.height; ++y) {
        for (int x = b.x; x < b.x + b.width; ++x) canvas.Put(x, y, colour);
      }
    }
  }
}

Rect LegendSize(std::span<const ReferencePath> paths) {
  const int rows = static_cast<int>(Shown(paths));
  if (rows == 0) return {};
  // The rows and a frame of one pixel with one of black inside it.
  return {0, 0, kLegendColumns * kCellWidth + 4, rows * kCellHeight + 4};
}

Rect PlaceLegend(std::span<const ReferencePath> paths,
                 std::span<const editor::Point> path,
                 const PathOverlay& overlay, const Rect& area) {
  const Rect size = LegendSize(paths);
  if (size.width == 0) return {};
  const int left = area.x + 2, top = area.y + 2;
  const int right = area.x + area.width - 2 - size.width;
  const int bottom = area.y + area.height - 2 - size.height;
  const Rect corners[] = {{left, top, size.width, size.height},
                          {right, top, size.width, size.height},
                          {left, bottom, size.width, size.height},
                          {right, bottom, size.width, size.height}};
  auto covered = [&](const Rect& r) {
    int n = 0;
    auto count = [&](std::span<const editor::Point> points) {
      for (const editor::Point& p : points) {
        n += Intersects(overlay.Block(p.x, p.y), r) ? 1 : 0;
      }
    };
    count(path);
    for (std::size_t i = 0; i < Shown(paths); ++i) count(paths[i].points);
    return n;
  };
  Rect best = corners[0];
  int fewest = covered(best);
  for (const Rect& c : corners) {
    const int n = covered(c);
    // Strictly fewer, so that a tie keeps the earlier corner in the order top left, top right,
    // bottom left, bottom right. Counts of 2, 1, 2, 1 give the top right.
    if (n < fewest) {
      fewest = n;
      best = c;
    }
  }
  return best;
}

void DrawLegend(std::span<const ReferencePath> paths, int x, int y,
                const Canvas& canvas) {
  const Rect size = LegendSize(paths);
  if (size.width == 0) return;
  const int rows = static_cast<int>(Shown(paths));
  TextPanel panel(kLegendColumns, rows, kLegendBack);
  for (int i = 0; i < rows; ++i) {
    const pc98::Rgb colour = ReferenceColour(i);
    panel.Write(0, i, kSwatch, colour, kLegendBack);
    panel.Write(
        kSwatchColumns + 1, i,
        FitText(paths[static_cast<std::size_t>(i)].name, kLegendNameColumns),
        colour, kLegendBack);
  }
  Image text(PixelFormat::kRgb8);
  panel.Render(text);
  const int x1 = x + size.width - 1, y1 = y + size.height - 1;
  for (int py = y; py <= y1; ++py) {
    for (int px = x; px <= x1; ++px) {
      const bool frame = px == x || py == y || px == x1 || py == y1;
      // The text starts two pixels in: at px = x + 1, tx is -1 and the pixel falls in the black
      // margin. The range test below also keeps At within the rendered image, as At requires.
      const int tx = px - x - 2, ty = py - y - 2;
      const bool inside =
          tx >= 0 && ty >= 0 && tx < text.width() && ty < text.height();
      canvas.Put(px, py,
                 frame    ? kLegendFrame
                 : inside ? text.At(tx, ty)
                          : kLegendBack);
    }
  }
}

}  // namespace kazmap::host
