/*
 * Turns the bytes of a PNG file into an RGB image: it reads the header, checks the size, decodes
 * to RGBA and then blends. The caller's image is first touched after the decode has succeeded, so
 * a failure leaves it as it was.
 */
#include "hostfs/png_reader.h"

#include <cstring>
#include <vector>

#include "hostfs/png_library.h"

namespace kazmap::host {

bool DecodePng(const std::string& bytes, const std::string& name, Image* image,
               std::string* error) {
  // The simplified API keeps libpng's error handling (its longjmp) inside
  // the library and reports failures in png.message.
  std::string why;
  const PngLibrary* lib = OpenPng(&why);
  if (lib == nullptr) {
    *error = "cannot read " + name + ": " + why;
    return false;
  }
  png_image png;
  // libpng needs the struct zeroed and its version set before the first call.
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (lib->begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
    *error = "cannot read " + name + ": " + png.message;
    lib->free(&png);
    return false;
  }
  // Refused from the header alone: its pixels would take too much memory.
  constexpr auto kMaxSide = static_cast<png_uint_32>(kMaxPictureSide);
  if (png.width > kMaxSide || png.height > kMaxSide) {
    *error = "cannot read " + name + ": " + std::to_string(png.width) + " x " +
             std::to_string(png.height) + " pixels is larger than " +
             std::to_string(kMaxSide) + " x " + std::to_string(kMaxSide);
    lib->free(&png);
    return false;
  }
  // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on the format: four bytes a
  // pixel, at most 8192 x 8192 x 4 = 256 MiB.
  png.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba(PNG_IMAGE_SIZE(png));
  if (lib->finish_read(&png, nullptr, rgba.data(), 0, nullptr) == 0) {
    *error = "cannot read " + name + ": " + png.message;
    lib->free(&png);
    return false;
  }
  const int width = static_cast<int>(png.width);
  const int height = static_cast<int>(png.height);
  lib->free(&png);
  image->Reset(width, height, PixelFormat::kRgb8);
  const png_byte* src = rgba.data();
  std::uint8_t* dst = image->data();
  // Writes the rows back to back, so it needs an image without padding between rows.
  for (std::size_t i = 0; i < static_cast<std::size_t>(width) * height; ++i) {
    // Adding 127 rounds to the nearest value: 10 at alpha 200 gives 2127 / 255 = 8, where plain
    // division gives 7. Alpha 255 leaves a colour unchanged and alpha 0 gives 0.
    const unsigned alpha = src[3];
    for (int c = 0; c < 3; ++c) {
      *dst++ = static_cast<std::uint8_t>((src[c] * alpha + 127) / 255);
    }
    src += 4;
  }
  return true;
}

}  // namespace kazmap::host
