// PNG output of an Image: 8-bit RGB, whatever the image's own format.
#ifndef KAZMAP_HOSTFS_PNG_WRITER_H_
#define KAZMAP_HOSTFS_PNG_WRITER_H_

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

}  // namespace kazmap::host

#endif  // KAZMAP_HOSTFS_PNG_WRITER_H_
