// libpng's simplified API, opened at the first picture read or written, so
// that a run that needs none (the usage text, a headless run without dumps)
// neither loads the library nor pays for its relocations.
#ifndef KAZMAP_HOSTFS_PNG_LIBRARY_H_
#define KAZMAP_HOSTFS_PNG_LIBRARY_H_

#include <png.h>

#include <string>

namespace kazmap::host {

// The library's functions the pictures use.
struct PngLibrary {
  decltype(&png_image_begin_read_from_memory) begin_read_from_memory;
  decltype(&png_image_finish_read) finish_read;
  decltype(&png_image_free) free;
  decltype(&png_image_write_to_memory) write_to_memory;
  decltype(&png_image_write_to_stdio) write_to_stdio;
};

// The library, opened once and kept to the end; nullptr when it cannot be
// opened, and then *error says why ("libpng16.so.16: cannot open ...").
const PngLibrary* OpenPng(std::string* error);

}  // namespace kazmap::host

#endif  // KAZMAP_HOSTFS_PNG_LIBRARY_H_
