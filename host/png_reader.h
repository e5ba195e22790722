// PNG input for underlays (the window's and kaztool's), through libpng.
#ifndef KAZMAP_HOST_PNG_READER_H_
#define KAZMAP_HOST_PNG_READER_H_

#include <string>

#include "host/render.h"

namespace kazmap::host {

// Decodes a PNG file's bytes into an RGB image; transparent parts are laid
// over black. On failure returns false and puts "cannot read NAME: cause"
// into *error (name is only used in the message).
bool DecodePng(const std::string& bytes, const std::string& name, Image* image,
               std::string* error);

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_PNG_READER_H_
