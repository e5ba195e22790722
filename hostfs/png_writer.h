// PNG output of an Image: 8-bit RGB, whatever the image's own format; and
// animated PNG (APNG), each frame's pixels compressed by libpng and put in
// the animation's own chunks (acTL, fcTL, fdAT) here.
#ifndef KAZMAP_HOSTFS_PNG_WRITER_H_
#define KAZMAP_HOSTFS_PNG_WRITER_H_

#include <span>
#include <string>

#include "pictures/render.h"

namespace kazmap::host {

// Writes the image to path, replacing a file that is there. On failure
// returns false, puts a message naming the path and the cause into *error
// (when error is not null) and leaves no partial file behind.
bool WritePng(const std::string& path, const Image& image, std::string* error);

// The PNG file of the image, in memory, for a writer that puts it in place
// itself. On failure returns false with the cause in *error.
bool EncodePng(const Image& image, std::string* bytes, std::string* error);

// One frame of an animation: its pixels, where they go on the canvas, and
// how long the canvas shows it (0 to 65535 milliseconds).
struct AnimationFrame {
  Image image;
  int x = 0, y = 0;
  int milliseconds = 0;
};

// The APNG file of the frames. The first is the whole canvas at (0, 0),
// and the picture a viewer without animation shows; every further one
// replaces the pixels of its rectangle, which must lie within the canvas
// (blend "source", dispose "none"), so that a frame holds only what
// changed. plays: how often the animation runs, 0 for ever. On failure
// returns false with the cause in *error.
bool EncodeAnimatedPng(std::span<const AnimationFrame> frames, int plays,
                       std::string* bytes, std::string* error);

}  // namespace kazmap::host

#endif  // KAZMAP_HOSTFS_PNG_WRITER_H_
