/*
 * Takes an animated PNG apart and plays it back, keeping the whole canvas as it stands after each
 * frame. A first pass walks the chunks, checks their lengths, checksums and order, and gathers
 * each frame's rectangle, time and compressed data. A second pass wraps each frame as a still PNG,
 * has DecodePng read it and copies the pixels onto a canvas carried from frame to frame. The first
 * fault found ends the reading with its reason in error.
 */
#include "tests/support/apng_frames.h"

#include <zlib.h>

#include <cstdint>
#include <string_view>

#include "hostfs/png_reader.h"

namespace kazmap::testing {

namespace {

// Reads four bytes, the highest first: 00 00 01 02 gives 258. Each passes through uint8_t because
// a negative char would spread its sign over the higher bits.
std::uint32_t U32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1]))
             << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3]));
}

int U16(std::string_view b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) << 8 |
         static_cast<std::uint8_t>(b[at + 1]);
}

// The length written first counts the data alone, while the checksum covers type and data, so
// those two are joined in body before it is taken.
void Chunk(std::string& out, std::string_view type, std::string_view data) {
  auto put = [&out](std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>(v >> s));
  };
  put(static_cast<std::uint32_t>(data.size()));
  std::string body(type);
  body += data;
  out += body;
  put(static_cast<std::uint32_t>(
      ::crc32(0, reinterpret_cast<const Bytef*>(body.data()),
              static_cast<uInt>(body.size()))));
}

struct Frame {
  host::Rect rect;
  double seconds = 0;
  std::string data;
};

}  // namespace

AnimatedPng ReadAnimatedPng(const std::string& bytes) {
  AnimatedPng a;
  auto fail = [&a](const std::string& why) {
    a.error = why;
    return a;
  };
  if (bytes.substr(0, 8) != std::string("\x89PNG\r\n\x1a\n", 8)) {
    return fail("no PNG signature");
  }
  std::string header;
  std::vector<Frame> frames;
  std::uint32_t frame_count = 0, next_sequence = 0;
  bool idat_seen = false, ended = false;
  for (std::size_t at = 8; !ended;) {
    // A chunk takes at least twelve bytes: length, type and checksum, four each. Once they are
    // known to be there, the subtraction in the next check cannot wrap.
    if (at + 12 > bytes.size()) return fail("cut short");
    const std::uint32_t length = U32(bytes, at);
    if (length > bytes.size() - at - 12) return fail("a chunk passes the end");
    const std::string_view type = std::string_view(bytes).substr(at + 4, 4);
    const std::string_view data =
        std::string_view(bytes).substr(at + 8, length);
    const std::uint32_t crc = static_cast<std::uint32_t>(::crc32(
        0, reinterpret_cast<const Bytef*>(bytes.data() + at + 4), length + 4));
    if (crc != U32(bytes, at + 8 + length)) {
      return fail("checksum of " + std::string(type));
    }
    at += 12 + length;
    if (type == "IHDR") {
      header = data;
    } else if (type == "acTL") {
      if (idat_seen) return fail("acTL after IDAT");
      frame_count = U32(data, 0);
      a.plays = static_cast<int>(U32(data, 4));
    } else if (type == "fcTL") {
      // fcTL and fdAT share one count: with two frames the first fcTL is 0, the second 1 and the
      // fdAT after it 2.
      if (U32(data, 0) != next_sequence++) return fail("fcTL out of sequence");
      Frame f;
      f.rect = {static_cast<int>(U32(data, 12)),
                static_cast<int>(U32(data, 16)), static_cast<int>(U32(data, 4)),
                static_cast<int>(U32(data, 8))};
      f.seconds = static_cast<double>(U16(data, 20)) / U16(data, 22);
      // Only frames that stay in place and overwrite what lies beneath are taken, as the copying
      // below does just that.
      if (data[24] != 0 || data[25] != 0) return fail("dispose or blend");
      frames.push_back(f);
    } else if (type == "IDAT") {
      if (frames.size() != 1) return fail("IDAT without its fcTL");
      idat_seen = true;
      frames.back().data += data;
    } else if (type == "fdAT") {
      if (frames.size() < 2) return fail("fdAT before the second fcTL");
      if (U32(data, 0) != next_sequence++) return fail("fdAT out of sequence");
      // The first four bytes are the sequence number, not compressed pixels.
      frames.back().data += data.substr(4);
    } else if (type == "IEND") {
      ended = true;
    }
  }
  if (header.size() != 13 || frames.empty() || frames.size() != frame_count) {
    return fail("frames: " + std::to_string(frames.size()) + " of " +
                std::to_string(frame_count));
  }
  host::Image canvas;
  for (const Frame& f : frames) {
    // The frame as a PNG file of its own: the header with its size.
    std::string own("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    for (const int v : {f.rect.width, f.rect.height}) {
      for (int s = 24; s >= 0; s -= 8)
        ihdr.push_back(static_cast<char>(v >> s));
    }
    // The header's first eight bytes are the whole picture's width and height, replaced by the
    // frame's; the five kept give the pixel format, which all frames share.
    ihdr += header.substr(8);
    Chunk(own, "IHDR", ihdr);
    Chunk(own, "IDAT", f.data);
    Chunk(own, "IEND", "");
    host::Image image;
    std::string error;
    if (!host::DecodePng(own, "a frame", &image, &error)) return fail(error);
    // The first frame becomes the canvas, and its size bounds the later ones.
    if (canvas.width() == 0) {
      canvas = image;
    } else {
      if (f.rect.x + f.rect.width > canvas.width() ||
          f.rect.y + f.rect.height > canvas.height()) {
        return fail("a frame outside the canvas");
      }
      for (int y = 0; y < f.rect.height; ++y) {
        for (int x = 0; x < f.rect.width; ++x) {
          const pc98::Rgb c = image.At(x, y);
          std::uint8_t* p = canvas.data() + (f.rect.y + y) * canvas.stride() +
                            (f.rect.x + x) * canvas.bytes_per_pixel();
          p[0] = c.r;
          p[1] = c.g;
          p[2] = c.b;
        }
      }
    }
    // Stores a copy, so later frames leave the earlier canvases as they were.
    a.canvases.push_back(canvas);
    a.rects.push_back(f.rect);
    a.seconds.push_back(f.seconds);
  }
  return a;
}

}  // namespace kazmap::testing
