// Checks of a picture the window showed against the 640 x 400 frame it
// shows, for tests of the scaling filters: the unit tests and the window's
// end-to-end probe hold the window's pixels to the same measure. Also the
// small frames those tests draw.
#ifndef KAZMAP_TESTS_SUPPORT_PICTURE_CHECK_H_
#define KAZMAP_TESTS_SUPPORT_PICTURE_CHECK_H_

#include <cstdint>

#include "pictures/render.h"

namespace kazmap::testing {

// A 640 x 400 frame of the format, black and clear.
host::Image Blank(host::PixelFormat format = host::PixelFormat::kRgba8);
// Sets the pixel at (x, y) to the colour, opaque, in the image's byte order.
void Paint(host::Image& image, int x, int y, std::uint8_t r, std::uint8_t g,
           std::uint8_t b);

// The largest difference, in one channel, between a pixel of `shown` and
// the average of the frame pixels its area covers when `frame` is spread
// over all of `shown`, and the first pixel where it is that large. The
// sharp filter keeps it at 1 or 2 (rounding) at every size; a picture that
// drops or doubles rows or columns strays by whole colour steps.
struct Deviation {
  int worst = 0;
  int x = 0, y = 0;
};
Deviation AreaAverageDeviation(const host::Image& frame,
                               const host::Image& shown);

}  // namespace kazmap::testing

#endif  // KAZMAP_TESTS_SUPPORT_PICTURE_CHECK_H_
