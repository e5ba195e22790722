// PNG input for kaztool's underlays, through libpng.
#ifndef KAZMAP_KAZTOOL_PNG_READER_H_
#define KAZMAP_KAZTOOL_PNG_READER_H_

#include <string>

#include "host/render.h"

namespace kazmap::kaztool {

// Decodes a PNG file's bytes into an RGB image; transparent parts are laid
// over black. On failure returns false and puts "cannot read NAME: cause"
// into *error (name is only used in the message).
bool DecodePng(const std::string& bytes, const std::string& name,
               host::Image* image, std::string* error);

}  // namespace kazmap::kaztool

#endif  // KAZMAP_KAZTOOL_PNG_READER_H_
