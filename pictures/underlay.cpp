/*
 * Fits a picture into the drawing area, dims it and shows it through the black pixels of a frame.
 * PrepareUnderlay does the averaging ahead of time: FitUnderlay picks the rectangle, ResampleArea
 * fills it with weights from Covers, and the result is an opaque image of the drawing area's size.
 * ComposeUnderlay then needs only copies and a test for black, and can be run on a small part of
 * the frame. It uses a prepared image only when that has the frame's own format.
 */
#include "pictures/underlay.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kazmap::host {

namespace {

// Which source pixels cover destination pixel i when src pixels are spread
// over dst, and how much of it each covers (the weights add up to 1).
struct Cover {
  // Source index that weights[0] belongs to; weights[k] belongs to source pixel first + k.
  int first = 0;
  std::vector<double> weights;
};

// Whole-number spans meet exactly, without gaps. For src 3 over dst 2, pixel 0 has the span [0, 3)
// and weights 2/3 and 1/3 from source pixel 0; pixel 1 has [3, 6) and weights 1/3 and 2/3 from
// source pixel 1.
std::vector<Cover> Covers(int src, int dst) {
  std::vector<Cover> covers(static_cast<std::size_t>(dst));
  for (int i = 0; i < dst; ++i) {
    // In units of 1/dst of a source pixel: [i * src, (i + 1) * src).
    const std::int64_t from = std::int64_t{i} * src;
    const std::int64_t to = from + src;
    Cover& c = covers[static_cast<std::size_t>(i)];
    c.first = static_cast<int>(from / dst);
    // The last span ends at src * dst, so s stays below src and no weight names a pixel past the
    // edge.
    for (std::int64_t s = c.first; s * dst < to; ++s) {
      const std::int64_t overlap =
          std::min(to, (s + 1) * dst) - std::max(from, s * dst);
      c.weights.push_back(static_cast<double>(overlap) / src);
    }
  }
  return covers;
}

}  // namespace

Placement FitUnderlay(int width, int height) {
  Placement p;
  if (width <= 0 || height <= 0) return p;
  const std::int64_t w = width, h = height;
  // Compares the shapes by cross-multiplying, without rounding: a picture at least as wide in
  // shape as the area fills the width, another one the height.
  if (w * kGridAreaHeight >= h * kGridAreaWidth) {
    p.width = kGridAreaWidth;
    // Adding half the divisor rounds to the nearest: 1000 x 100 gives (102400 + 1000) / 2000 = 51
    // rows for the exact 51.2.
    p.height = static_cast<int>((2 * h * kGridAreaWidth + w) / (2 * w));
  } else {
    p.height = kGridAreaHeight;
    p.width = static_cast<int>((2 * w * kGridAreaHeight + h) / (2 * h));
  }
  // A very long picture can round to nothing: 10000 x 1 comes to 0 rows before this.
  p.width = std::max(p.width, 1);
  p.height = std::max(p.height, 1);
  p.x = (kGridAreaWidth - p.width) / 2;
  p.y = (kGridAreaHeight - p.height) / 2;
  return p;
}

void ResampleArea(const Image& picture, int width, int height, Image& out) {
  // This happens before the picture is read, so `out` must not be the same image as `picture`.
  out.Reset(width, height, PixelFormat::kRgb8);
  const std::vector<Cover> xs = Covers(picture.width(), width);
  const std::vector<Cover> ys = Covers(picture.height(), height);
  for (int y = 0; y < height; ++y) {
    const Cover& cy = ys[static_cast<std::size_t>(y)];
    std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * out.stride();
    for (int x = 0; x < width; ++x) {
      const Cover& cx = xs[static_cast<std::size_t>(x)];
      double r = 0, g = 0, b = 0;
      for (std::size_t j = 0; j < cy.weights.size(); ++j) {
        for (std::size_t i = 0; i < cx.weights.size(); ++i) {
          const double weight = cy.weights[j] * cx.weights[i];
          const pc98::Rgb s = picture.At(cx.first + static_cast<int>(i),
                                         cy.first + static_cast<int>(j));
          r += weight * s.r;
          g += weight * s.g;
          b += weight * s.b;
        }
      }
      auto channel = [](double v) {
        // The cast truncates, so the added half rounds to the nearest and brings a sum such as
        // 199.9999 back to 200.
        return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
      };
      row[x * 3] = channel(r);
      row[x * 3 + 1] = channel(g);
      row[x * 3 + 2] = channel(b);
    }
  }
}

Image PrepareUnderlay(const Image& picture, int opacity, PixelFormat format) {
  Image out(format);
  out.Reset(kGridAreaWidth, kGridAreaHeight);
  std::memset(out.data(), 0,
              static_cast<std::size_t>(out.stride()) * kGridAreaHeight);
  const int bpp = out.bytes_per_pixel();
  for (int y = 0; y < kGridAreaHeight; ++y) {
    for (int x = 0; x < kGridAreaWidth; ++x) {
      // Zeroed bytes are black but have alpha 0, and the loop over the fitted picture writes only
      // colours, so the alpha of the whole image is set here. The index relies on rows without
      // padding.
      if (bpp == 4) out.data()[(y * kGridAreaWidth + x) * 4 + 3] = 255;
    }
  }
  if (picture.width() <= 0 || picture.height() <= 0) return out;
  const Placement p = FitUnderlay(picture.width(), picture.height());
  Image fitted;
  ResampleArea(picture, p.width, p.height, fitted);
  opacity = std::clamp(opacity, 0, 100);
  const bool bgr = format == PixelFormat::kBgra8;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const pc98::Rgb c = fitted.At(x, y);
      auto dim = [opacity](std::uint8_t v) {
        // Rounded percentage: 201 at opacity 50 gives (10050 + 50) / 100 = 101.
        return static_cast<std::uint8_t>((v * opacity + 50) / 100);
      };
      std::uint8_t* q = out.data() +
                        static_cast<std::size_t>(p.y + y) * out.stride() +
                        static_cast<std::size_t>(p.x + x) * bpp;
      q[0] = dim(bgr ? c.b : c.r);
      q[1] = dim(c.g);
      q[2] = dim(bgr ? c.r : c.b);
    }
  }
  return out;
}

void ComposeUnderlay(const Image& frame, const Image& underlay,
                     const Rect& area, Image& shown) {
  // Only `area` is filled below, so after a Reset the rest of `shown` holds the frame only once
  // later calls have covered it.
  if (shown.width() != frame.width() || shown.height() != frame.height() ||
      shown.format() != frame.format()) {
    shown.Reset(frame.width(), frame.height(), frame.format());
  }
  const int x0 = std::max(area.x, 0);
  const int y0 = std::max(area.y, 0);
  const int x1 = std::min(area.x + area.width, frame.width());
  const int y1 = std::min(area.y + area.height, frame.height());
  if (x1 <= x0 || y1 <= y0) return;
  const int bpp = frame.bytes_per_pixel();
  // Underlay pixels are copied byte for byte, so another size or format cannot be used; the frame
  // is then shown alone.
  const bool usable = underlay.width() == kGridAreaWidth &&
                      underlay.height() == kGridAreaHeight &&
                      underlay.format() == frame.format();
  for (int y = y0; y < y1; ++y) {
    const std::uint8_t* in = frame.row(y);
    std::uint8_t* out =
        shown.data() + static_cast<std::size_t>(y) * shown.stride();
    std::memcpy(out + x0 * bpp, in + x0 * bpp,
                static_cast<std::size_t>(x1 - x0) * bpp);
    if (!usable || y >= kGridAreaHeight) continue;
    const std::uint8_t* under = underlay.row(y);
    const int end = std::min(x1, kGridAreaWidth);
    for (int x = x0; x < end; ++x) {
      const std::uint8_t* p = in + x * bpp;
      // Black is the same in RGB and BGR order, so the first three bytes decide and alpha plays no
      // part.
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
        std::memcpy(out + x * bpp, under + x * bpp,
                    static_cast<std::size_t>(bpp));
      }
    }
  }
}

}  // namespace kazmap::host
