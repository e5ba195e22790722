// An animated PNG read back for tests, independently of its writer: every
// chunk's checksum (zlib's CRC-32), the order the format asks for (acTL
// and the first fcTL before the image data, sequence numbers from 0 with
// no gap), and each frame decoded by libpng and laid on the canvas as a
// viewer lays it (blend source, dispose none).
#ifndef KAZMAP_TESTS_SUPPORT_APNG_FRAMES_H_
#define KAZMAP_TESTS_SUPPORT_APNG_FRAMES_H_

#include <string>
#include <vector>

#include "pictures/render.h"
#include "pictures/window_geometry.h"

namespace kazmap::testing {

struct AnimatedPng {
  std::string error;  // empty when the file reads as a whole
  int plays = -1;     // 0: for ever
  // The canvas as shown while each frame lasts, the frame's rectangle and
  // its time.
  std::vector<host::Image> canvases;
  std::vector<host::Rect> rects;
  std::vector<double> seconds;
};

AnimatedPng ReadAnimatedPng(const std::string& bytes);

}  // namespace kazmap::testing

#endif  // KAZMAP_TESTS_SUPPORT_APNG_FRAMES_H_
