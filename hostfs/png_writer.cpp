#include "hostfs/png_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "hostfs/png_library.h"

namespace kazmap::host {
namespace {

bool Fail(std::string* error, const std::string& message) {
  if (error != nullptr) *error = message;
  return false;
}

// The image's rows as 8-bit RGB for libpng: its own pixels, or an RGB copy
// in *copy (the alpha channel is always opaque). Sets the stride.
const std::uint8_t* RgbRows(const Image& image, std::vector<std::uint8_t>* copy,
                            int* stride) {
  if (image.format() == PixelFormat::kRgb8) {
    *stride = image.stride();
    return image.data();
  }
  copy->resize(static_cast<std::size_t>(image.width()) * image.height() * 3);
  std::uint8_t* dst = copy->data();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const pc98::Rgb c = image.At(x, y);
      *dst++ = c.r;
      *dst++ = c.g;
      *dst++ = c.b;
    }
  }
  *stride = 0;
  return copy->data();
}

png_image PngHeader(const Image& image) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width());
  png.height = static_cast<png_uint_32>(image.height());
  png.format = PNG_FORMAT_RGB;
  return png;
}

}  // namespace

bool EncodePng(const Image& image, std::string* bytes, std::string* error) {
  if (image.width() <= 0 || image.height() <= 0) {
    return Fail(error, "the image is empty");
  }
  std::string why;
  const PngLibrary* lib = OpenPng(&why);
  if (lib == nullptr) return Fail(error, why);
  std::vector<std::uint8_t> copy;
  int stride = 0;
  const std::uint8_t* rows = RgbRows(image, &copy, &stride);
  // The simplified API keeps libpng's error handling inside the library:
  // first the size the file needs, then the file.
  png_image png = PngHeader(image);
  png_alloc_size_t size = 0;
  bool ok =
      lib->write_to_memory(&png, nullptr, &size, 0, rows, stride, nullptr) != 0;
  if (ok) {
    bytes->resize(size);
    ok = lib->write_to_memory(&png, bytes->data(), &size, 0, rows, stride,
                              nullptr) != 0;
    bytes->resize(size);
  }
  const std::string cause = ok ? "" : png.message;
  lib->free(&png);
  return ok || Fail(error, cause);
}

bool WritePng(const std::string& path, const Image& image, std::string* error) {
  if (image.width() <= 0 || image.height() <= 0) {
    return Fail(error, "cannot write " + path + ": the image is empty");
  }
  std::string why;
  const PngLibrary* lib = OpenPng(&why);
  if (lib == nullptr) return Fail(error, "cannot write " + path + ": " + why);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    return Fail(error, "cannot create " + path + ": " + std::strerror(errno));
  }

  // The simplified API keeps libpng's error handling (its longjmp) inside
  // the library and reports failures in png.message.
  png_image png = PngHeader(image);
  std::vector<std::uint8_t> copy;
  int stride = 0;
  const std::uint8_t* rows = RgbRows(image, &copy, &stride);
  std::string cause;
  bool ok = lib->write_to_stdio(&png, file, 0, rows, stride, nullptr) != 0;
  if (!ok) cause = png.message;
  lib->free(&png);
  if (std::fflush(file) != 0 || std::ferror(file) != 0) {
    if (ok) cause = std::strerror(errno);
    ok = false;
  }
  if (std::fclose(file) != 0 && ok) {
    cause = std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    // A half-written file is of no use; a device or other non-regular file
    // named as the target stays.
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
      std::filesystem::remove(path, ec);
    }
    return Fail(error, "cannot write " + path + ": " + cause);
  }
  return true;
}

}  // namespace kazmap::host
