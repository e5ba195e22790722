/*
 * Draws test frames and measures how far a scaled picture strays from the exact area average of
 * its source. The average splits by axis: Covers works out, once for columns and once for rows,
 * which frame pixels each shown pixel overlaps and by how much. AreaAverageDeviation multiplies
 * the two shares to weight each frame pixel, then compares the sums with the shown colours.
 */
#include "tests/support/picture_check.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace kazmap::testing {

host::Image Blank(host::PixelFormat format) {
  host::Image image(format);
  image.Reset(640, 400);
  // Clears whole strides, any padding included, and leaves alpha at 0 too.
  std::memset(image.data(), 0, static_cast<std::size_t>(image.stride()) * 400);
  return image;
}

void Paint(host::Image& image, int x, int y, std::uint8_t r, std::uint8_t g,
           std::uint8_t b) {
  // Takes four bytes a pixel and checks no bounds: x and y must lie inside the image.
  std::uint8_t* p = image.data() + y * image.stride() + x * 4;
  const bool bgr = image.format() == host::PixelFormat::kBgra8;
  p[0] = bgr ? b : r;
  p[1] = g;
  p[2] = bgr ? r : b;
  p[3] = 255;
}

namespace {

// The frame pixels window pixel i covers along an axis, with their shares.
struct Cover {
  int first = 0;
  std::vector<double> shares;
};

// Spreads plane frame pixels over extent window pixels. With plane 640 and extent 960, window
// pixel 1 runs from 0.667 to 1.333, so first is 0 and the shares are 0.5 and 0.5. The shares of
// one window pixel add up to 1, apart from rounding.
std::vector<Cover> Covers(int plane, int extent) {
  std::vector<Cover> covers(static_cast<std::size_t>(extent));
  for (int i = 0; i < extent; ++i) {
    const double from = static_cast<double>(i) * plane / extent;
    const double to = static_cast<double>(i + 1) * plane / extent;
    Cover& c = covers[static_cast<std::size_t>(i)];
    c.first = static_cast<int>(std::floor(from));
    for (int s = c.first; s < to && s < plane; ++s) {
      c.shares.push_back(
          (std::min<double>(to, s + 1) - std::max<double>(from, s)) /
          (to - from));
    }
  }
  return covers;
}

}  // namespace

Deviation AreaAverageDeviation(const host::Image& frame,
                               const host::Image& shown) {
  Deviation d;
  const std::vector<Cover> xs = Covers(frame.width(), shown.width());
  const std::vector<Cover> ys = Covers(frame.height(), shown.height());
  for (int y = 0; y < shown.height(); ++y) {
    const Cover& cy = ys[static_cast<std::size_t>(y)];
    for (int x = 0; x < shown.width(); ++x) {
      const Cover& cx = xs[static_cast<std::size_t>(x)];
      double sum[3] = {0, 0, 0};
      for (std::size_t j = 0; j < cy.shares.size(); ++j) {
        for (std::size_t i = 0; i < cx.shares.size(); ++i) {
          const pc98::Rgb c = frame.At(cx.first + static_cast<int>(i),
                                       cy.first + static_cast<int>(j));
          const double w = cy.shares[j] * cx.shares[i];
          sum[0] += w * c.r;
          sum[1] += w * c.g;
          sum[2] += w * c.b;
        }
      }
      const pc98::Rgb got = shown.At(x, y);
      const int channels[3] = {got.r, got.g, got.b};
      for (int c = 0; c < 3; ++c) {
        const int off =
            static_cast<int>(std::lround(std::abs(channels[c] - sum[c])));
        // Strictly greater, so among equal deviations the first in row order stays.
        if (off > d.worst) d = {off, x, y};
      }
    }
  }
  return d;
}

}  // namespace kazmap::testing
