// PNG input for underlays (the window's and kaztool's), through libpng.
#ifndef KAZMAP_HOSTFS_PNG_READER_H_
#define KAZMAP_HOSTFS_PNG_READER_H_

#include <string>

#include "hostfs/file_read.h"
#include "pictures/render.h"

namespace kazmap::host {

// The largest picture taken: a file of at most 64 MiB whose header gives at
// most 8192 pixels a side. The header is checked before anything is
// decoded, so that a small file that unpacks into gigabytes is refused at
// once.
inline constexpr FileKind kPictureFile{64 * 1024 * 1024, "a picture file"};
inline constexpr int kMaxPictureSide = 8192;

// Decodes a PNG file's bytes into an RGB image; transparent parts are laid
// over black. On failure returns false and puts "cannot read NAME: cause"
// into *error (name is only used in the message, as it stands).
bool DecodePng(const std::string& bytes, const std::string& name, Image* image,
               std::string* error);

}  // namespace kazmap::host

#endif  // KAZMAP_HOSTFS_PNG_READER_H_
