// Pictures of a flight-space file: the editing screen's grid area with the
// points, the path that joins them and their order numbers.
//
// The picture is the grid's 513 x 385 pixels (x 0 to 512, y 0 to 384, the
// right and bottom border lines included) at a whole scale N, each pixel an
// N x N block. Layers from the bottom: black, an optional underlay picture
// fitted into the 512 x 384 drawing area (aspect kept, centred), the grid in
// the screen's blue (0, 0, 255) as the editing screen draws it, the path in
// red, thin (one output pixel wide, joining the centres of the points'
// blocks), the order numbers in white at the font's own 8 x 16 size beside
// each point, and the points last in the screen's yellow (255, 255, 0).
// The path's lines and numbers keep a dark outline one output pixel wide
// (pictures/path_overlay.h), so that they read over a light underlay.
#ifndef KAZMAP_KAZTOOL_PICTURE_H_
#define KAZMAP_KAZTOOL_PICTURE_H_

#include <span>
#include <string>
#include <vector>

#include "editor/point_list.h"
#include "hostfs/png_writer.h"
#include "pictures/path_overlay.h"
#include "pictures/reference_paths.h"
#include "pictures/render.h"
#include "pictures/underlay.h"

namespace kazmap::kaztool {

inline constexpr int kPictureWidth = 513;
inline constexpr int kPictureHeight = 385;
inline constexpr int kMaxScale = 8;

inline constexpr pc98::Rgb kBackground{0, 0, 0};
inline constexpr pc98::Rgb kGridBlue{0, 0, 255};
inline constexpr pc98::Rgb kPathRed = host::kPathRed;
inline constexpr pc98::Rgb kNumberWhite = host::kNumberWhite;
inline constexpr pc98::Rgb kPointYellow{255, 255, 0};
inline constexpr pc98::Rgb kOutline = host::kOutlineDark;

// Where an underlay of width x height pixels lies in the 512 x 384 drawing
// area: as large as fits with its aspect kept, centred (as in the window).
using host::FitUnderlay;
using host::Placement;

struct PictureOptions {
  int scale = 1;     // 1 to kMaxScale
  bool path = true;  // the path and the order numbers
  const host::Image* underlay = nullptr;
  // Other files' paths, drawn faintly over the grid and under the path,
  // with a legend of their names in the corner that hides the fewest
  // points (pictures/reference_paths.h).
  std::span<const host::ReferencePath> references;
};

// Draws the picture into image (RGB, 513N x 385N).
void DrawPicture(std::span<const editor::Point> points,
                 const PictureOptions& options, host::Image& image);

// The same picture as an SVG document in plain text: one unit a grid pixel,
// the document 513N x 385N pixels large. title names the file (UTF-8).
// underlay_png, when not empty, is the underlay's PNG file, embedded, of
// underlay_width x underlay_height pixels; the references as in
// PictureOptions.
std::string PictureSvg(std::span<const editor::Point> points, int scale,
                       bool path, const std::string& title,
                       const std::string& underlay_png, int underlay_width,
                       int underlay_height,
                       std::span<const host::ReferencePath> references = {});

// The playback as an animation: the picture with the playback marker
// (pictures/playback.h) moving along the path at `speed` points a second,
// one loop. The canvas is sampled kAnimationFramesPerSecond times a
// second; the first frame is the whole picture with the marker at the
// first point, each further one the rectangle where the marker was and
// now is, and a moment at which the marker stays on the same pixel adds
// its time to the frame before. No points: the picture alone, one frame.
inline constexpr int kAnimationFramesPerSecond = 30;
std::vector<host::AnimationFrame> AnimationFrames(
    std::span<const editor::Point> points, const PictureOptions& options,
    double speed);
// The marker's radius at scale n, in pixels of the picture.
int PlaybackMarkerRadius(int scale);

}  // namespace kazmap::kaztool

#endif  // KAZMAP_KAZTOOL_PICTURE_H_
