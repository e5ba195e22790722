#include "hostfs/png_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "hostfs/png_library.h"
#include "session/crc32.h"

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

void PutU32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
}

void PutU16(std::string& out, int v) {
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    v = v << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  }
  return v;
}

void PutChunk(std::string& out, std::string_view type, std::string_view data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out += type;
  out += data;
  PutU32(out, Crc32(std::string_view(out).substr(start)));
}

// What a frame's own PNG file (as libpng wrote it) holds: its header, the
// chunks before its image data, and the image data (the zlib stream of
// its filtered rows, joined from every IDAT chunk).
struct PngParts {
  std::string header;                                       // IHDR's data
  std::vector<std::pair<std::string, std::string>> before;  // type, data
  std::string data;
};

bool SplitPng(std::string_view png, PngParts* parts) {
  static constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
  if (png.substr(0, 8) != kSignature) return false;
  std::size_t at = 8;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = GetU32(png, at);
    if (length > png.size() - at - 12) return false;
    const std::string_view type = png.substr(at + 4, 4);
    const std::string_view data = png.substr(at + 8, length);
    at += 12 + length;
    if (type == "IHDR") {
      parts->header = data;
    } else if (type == "IDAT") {
      parts->data += data;
    } else if (type == "IEND") {
      return parts->header.size() == 13 && !parts->data.empty();
    } else if (parts->data.empty()) {
      parts->before.emplace_back(type, data);
    }
  }
  return false;
}

// fcTL: the frame's place and time; its sequence number is the caller's.
std::string FrameControl(std::uint32_t sequence, const AnimationFrame& f) {
  std::string d;
  PutU32(d, sequence);
  PutU32(d, static_cast<std::uint32_t>(f.image.width()));
  PutU32(d, static_cast<std::uint32_t>(f.image.height()));
  PutU32(d, static_cast<std::uint32_t>(f.x));
  PutU32(d, static_cast<std::uint32_t>(f.y));
  PutU16(d, f.milliseconds);
  PutU16(d, 1000);
  d.push_back(0);  // dispose: none, the canvas keeps the frame
  d.push_back(0);  // blend: source, the frame's pixels replace the canvas's
  return d;
}

}  // namespace

bool EncodeAnimatedPng(std::span<const AnimationFrame> frames, int plays,
                       std::string* bytes, std::string* error) {
  if (frames.empty()) return Fail(error, "an animation needs a frame");
  const Image& canvas = frames[0].image;
  if (frames[0].x != 0 || frames[0].y != 0) {
    return Fail(error, "the first frame must be the whole canvas");
  }
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::uint32_t sequence = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const AnimationFrame& f = frames[i];
    if (f.x < 0 || f.y < 0 || f.image.width() <= 0 || f.image.height() <= 0 ||
        f.x + f.image.width() > canvas.width() ||
        f.y + f.image.height() > canvas.height()) {
      return Fail(error, "frame " + std::to_string(i + 1) +
                             " does not lie within the canvas");
    }
    if (f.milliseconds < 0 || f.milliseconds > 65535) {
      return Fail(error, "frame " + std::to_string(i + 1) +
                             " shows for longer than 65535 ms");
    }
    std::string png;
    if (!EncodePng(f.image, &png, error)) return false;
    PngParts parts;
    // Every frame shares the first's form: 8-bit RGB, not interlaced.
    if (!SplitPng(png, &parts) ||
        parts.header.substr(8, 5) != std::string("\x08\x02\x00\x00\x00", 5)) {
      return Fail(error, "libpng wrote a frame in an unexpected form");
    }
    if (i == 0) {
      PutChunk(out, "IHDR", parts.header);
      for (const auto& [type, data] : parts.before) PutChunk(out, type, data);
      std::string control;
      PutU32(control, static_cast<std::uint32_t>(frames.size()));
      PutU32(control, static_cast<std::uint32_t>(std::max(0, plays)));
      PutChunk(out, "acTL", control);
      PutChunk(out, "fcTL", FrameControl(sequence++, f));
      PutChunk(out, "IDAT", parts.data);
      continue;
    }
    PutChunk(out, "fcTL", FrameControl(sequence++, f));
    std::string data;
    PutU32(data, sequence++);
    data += parts.data;
    PutChunk(out, "fdAT", data);
  }
  PutChunk(out, "IEND", "");
  *bytes = std::move(out);
  return true;
}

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
