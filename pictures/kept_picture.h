// The picture a window shows, kept from the machine's damage instead of
// being drawn whole, and which parts of it changed: moving the pointer
// changes a few hundred pixels, and sending only those keeps a window
// cheap however large it is.
#ifndef KAZMAP_PICTURES_KEPT_PICTURE_H_
#define KAZMAP_PICTURES_KEPT_PICTURE_H_

#include <cstdint>
#include <vector>

#include "pc98/damage.h"
#include "pc98/machine.h"
#include "pictures/render.h"
#include "pictures/window_geometry.h"

namespace kazmap::host {

// The regions of the picture in which two screens of the same size and
// format differ: each a run of consecutive changed rows, as wide as the
// changes in those rows reach. Empty when the screens are equal; the whole
// screen when their sizes differ.
std::vector<Rect> ChangedRegions(const Image& before, const Image& after);

// The screen's picture a window shows (640 x 400, RGBA8), kept up to date
// from the machine's damage instead of being drawn whole: only the
// damaged places are rendered, and only the pixels that came out
// different are reported for sending. A pointer hidden and shown again
// over a new point that lies under it, for instance, is damage that
// changes no pixel.
class KeptPicture {
 public:
  // The kept picture's pixels: RGBA8, or BGRA8 (the bytes of a 32-bit X
  // window surface).
  explicit KeptPicture(PixelFormat format = PixelFormat::kRgba8)
      : image_(format) {}

  // Renders `damage` of the machine's screen (all of it when `everything`
  // or when nothing was rendered yet) into the kept picture. Returns the
  // parts whose pixels changed, each the tight box of its changes; empty
  // when none did. After it the kept picture equals RenderDisplay of the
  // machine wherever the damage says it may differ.
  std::vector<Rect> Update(const pc98::Machine& machine,
                           const pc98::Damage& damage, bool everything);
  const Image& image() const { return image_; }

 private:
  // Renders one damaged rectangle; adds the box of what changed.
  void UpdateArea(const pc98::Machine& machine, const Rect& area,
                  std::vector<Rect>& changed);

  Image image_;
  // A band of the damaged area's rows as they were before it was drawn
  // afresh straight into the picture, to tell which pixels changed: a few
  // rows, where a second whole picture would hold a megabyte for that.
  std::vector<std::uint8_t> before_;
};

}  // namespace kazmap::host

#endif  // KAZMAP_PICTURES_KEPT_PICTURE_H_
