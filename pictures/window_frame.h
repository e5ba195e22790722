// Bringing a new frame to the window's pixels without redrawing all of
// them: which parts of the 640 x 400 picture changed between two frames,
// and nearest-neighbour scaling of such a part into a 32-bit window
// surface. Moving the pointer changes a few hundred pixels; sending only
// those keeps the window cheap however large it is.
#ifndef KAZMAP_PICTURES_WINDOW_FRAME_H_
#define KAZMAP_PICTURES_WINDOW_FRAME_H_

#include <cstdint>
#include <vector>

#include "pc98/damage.h"
#include "pc98/machine.h"
#include "pictures/render.h"
#include "pictures/window_geometry.h"

namespace kazmap::host {

// The regions of the picture in which two frames of the same size and
// format differ: each a run of consecutive changed rows, as wide as the
// changes in those rows reach. Empty when the frames are equal; the whole
// frame when their sizes differ.
std::vector<Rect> ChangedRegions(const Image& before, const Image& after);

// Where a 32-bit pixel keeps its channels: bit positions of red, green and
// blue, and bits always set (an opaque alpha).
struct PixelLayout {
  int red_shift = 16;
  int green_shift = 8;
  int blue_shift = 0;
  std::uint32_t fixed_bits = 0;
};

// The window pixels that show `region` of the frame when the whole frame
// is drawn into `picture` (window coordinates, clipped to nothing outside
// the picture). Each window pixel shows the frame pixel that
// WindowToPlane gives for it.
Rect ScaledRegion(const Rect& region, const Rect& picture);

// Draws `region` of the frame (640 x 400, RGBA8 or BGRA8) into 32-bit pixels of
// a surface (`pitch` bytes per row, window coordinates) at the place
// ScaledRegion gives, cut to the surface; returns the window pixels drawn.
// Pixels outside them stay as they are.
Rect ScaleRegion(const Image& frame, const Rect& region, const Rect& picture,
                 const PixelLayout& layout, Size surface, std::uint8_t* pixels,
                 int pitch);

// Draws a picture of the host's own (a panel of pictures/host_text.h, any size,
// RGBA8 or BGRA8) stretched over `dst` in window coordinates, each window
// pixel the picture pixel under it, into 32-bit pixels of a surface, cut
// to the surface; returns the window pixels drawn.
Rect DrawStretched(const Image& image, const Rect& dst,
                   const PixelLayout& layout, Size surface,
                   std::uint8_t* pixels, int pitch);

// The sharp filter: each window pixel is the average of the frame pixels
// its area covers (a box filter). That is the picture at the largest whole
// scale that fits, smoothed to the window's size: at a whole scale exactly
// that scale's picture, and at any other size (full screen, the 4:3 rows,
// a window smaller than the plane) every frame row and column shows, each
// as wide as its share, with a blended pixel where two meet.
class SharpScaler {
 public:
  // The window pixels that show `region` of the frame drawn into
  // `picture`: every one whose area overlaps it.
  static Rect AffectedRegion(const Rect& region, const Rect& picture);

  // Draws the window pixels that show `region` of the frame (640 x 400,
  // RGBA8 or BGRA8) into 32-bit pixels of a surface, cut to the surface;
  // returns the window pixels drawn. Pixels outside them stay as they are.
  Rect ScaleRegion(const Image& frame, const Rect& region, const Rect& picture,
                   const PixelLayout& layout, Size surface,
                   std::uint8_t* pixels, int pitch);

 private:
  // Which frame pixels cover each window pixel along one axis, and their
  // shares in 1/kOne.
  struct Axis {
    int extent = 0;
    std::vector<int> first;   // a window pixel's first frame pixel
    std::vector<int> taps;    // how many frame pixels it covers
    std::vector<int> offset;  // where its shares begin in `share`
    std::vector<std::uint16_t> share;
    void Prepare(int window_extent, int plane);
  };
  static constexpr int kOne = 1 << 12;

  // The frame row scaled across window columns [x0, x1), in the frame's
  // byte order; kept while one call draws.
  const std::uint32_t* ScaledRow(const Image& frame, int row, int x0, int x1,
                                 int picture_x);

  Axis xs_, ys_;
  std::vector<std::uint32_t> rows_;  // the scaled rows, one a frame row
  std::vector<int> row_stamp_;
  int stamp_ = 0;
  std::vector<std::uint32_t> blend_;
  std::vector<const std::uint32_t*> tap_rows_;
};

// The picture a window shows (640 x 400, RGBA8), kept up to date from the
// machine's damage instead of being drawn whole: only the damaged places
// are rendered, and only the pixels that came out different are reported
// for sending. A pointer hidden and shown again over a new point that lies
// under it, for instance, is damage that changes no pixel.
class FrameKeeper {
 public:
  // The kept frame's pixels: RGBA8, or BGRA8 (the bytes of a 32-bit X
  // window surface).
  explicit FrameKeeper(PixelFormat format = PixelFormat::kRgba8)
      : frame_(format), scratch_(format) {}

  // Renders `damage` of the machine's screen (all of it when `everything`
  // or when nothing was rendered yet) into the kept frame. Returns the
  // parts whose pixels changed, each the tight box of its changes; empty
  // when none did. After it the kept frame equals RenderDisplay of the
  // machine wherever the damage says it may differ.
  std::vector<Rect> Update(const pc98::Machine& machine,
                           const pc98::Damage& damage, bool everything);
  const Image& frame() const { return frame_; }

 private:
  // Renders one damaged rectangle; adds the box of what changed.
  void UpdateArea(const pc98::Machine& machine, const Rect& area,
                  std::vector<Rect>& changed);

  Image frame_;
  Image scratch_;  // the damaged areas drawn afresh
};

}  // namespace kazmap::host

#endif  // KAZMAP_PICTURES_WINDOW_FRAME_H_
