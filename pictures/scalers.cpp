/*
 * Maps rectangles of the 640 x 400 screen to window rectangles and fills the window's 32-bit
 * pixels, either with the nearest source pixel or with a box average. The free functions keep no
 * state: they work out the target rectangle, cut it to the surface, then convert row by row.
 * SharpScaler keeps state between calls: per-axis tables of weights, rebuilt when the picture's
 * size changes, and scaled rows that are reused only within one call. It scales a row across
 * first, blends rows down second, and converts to the surface's layout last.
 */
#include "pictures/scalers.h"

#include <algorithm>
#include <cstring>

namespace kazmap::host {

namespace {

// The first window offset whose screen pixel is p or beyond, along an axis
// of `extent` window pixels showing `plane` screen pixels.
int Edge(int p, int extent, int plane) {
  // This is p * extent / plane rounded up. With 1000 window pixels for 640 screen pixels, p = 3
  // gives 3639 / 640 = 5: window pixel 4 still shows screen pixel 2 (2560 / 1000), and pixel 5 is
  // the first to show 3. The product is widened to 64 bits before the division.
  return static_cast<int>((static_cast<long long>(p) * extent + plane - 1) /
                          plane);
}

}  // namespace

// Both ends go through Edge, so regions that touch on the screen touch in the window with neither
// gap nor overlap. Below scale 1 the result can be empty: in a picture 200 wide, screen column 1
// has both ends at 1, because no window pixel shows it.
Rect ScaledRegion(const Rect& region, const Rect& picture) {
  if (picture.width <= 0 || picture.height <= 0) return {};
  const int x0 = Edge(region.x, picture.width, pc98::kGraphicsWidth);
  const int x1 =
      Edge(region.x + region.width, picture.width, pc98::kGraphicsWidth);
  const int y0 = Edge(region.y, picture.height, pc98::kGraphicsHeight);
  const int y1 =
      Edge(region.y + region.height, picture.height, pc98::kGraphicsHeight);
  return {picture.x + x0, picture.y + y0, x1 - x0, y1 - y0};
}

namespace {

// One window row of a scaled screen row: window columns dst_x.. of `width`
// pixels, each showing screen column (its offset in the picture) * 640 /
// picture width, as a 32-bit pixel of `layout`.
template <bool kDirect>
void ScaleRow(const std::uint8_t* in, bool bgr, const PixelLayout& layout,
              long long offset, int picture_width, int width,
              std::uint8_t* out) {
  // Byte offsets of red and blue within a source pixel; green is at 1 in both formats.
  const int r = bgr ? 2 : 0;
  const int b = bgr ? 0 : 2;
  auto convert = [&](const std::uint8_t* p) {
    std::uint32_t v;
    if constexpr (kDirect) {
      // The screen's bytes are the surface's: B, G, R and a padding byte.
      std::memcpy(&v, p, 4);
      // The padding byte is masked off so that the top bits come from the layout alone.
      v = (v & 0x00FFFFFFu) | layout.fixed_bits;
    } else {
      v = std::uint32_t{p[r]} << layout.red_shift |
          std::uint32_t{p[1]} << layout.green_shift |
          std::uint32_t{p[b]} << layout.blue_shift | layout.fixed_bits;
    }
    return v;
  };
  if (picture_width == pc98::kGraphicsWidth) {
    // Scale 1: pixel for pixel.
    const std::uint8_t* p = in + offset * 4;
    for (int i = 0; i < width; ++i) {
      const std::uint32_t v = convert(p + i * 4);
      std::memcpy(out + i * 4, &v, 4);
    }
    return;
  }
  // Only the first run can be short, when the drawing starts inside a screen pixel. With k = 3 and
  // offset 4, source is 1 and run is 2, so window columns 4 and 5 show screen pixel 1 and full
  // runs of 3 follow.
  if (picture_width % pc98::kGraphicsWidth == 0) {
    // A whole scale k: each screen pixel fills k window pixels.
    const int k = picture_width / pc98::kGraphicsWidth;
    long long source = offset / k;
    int i = 0;
    int run = k - static_cast<int>(offset % k);
    while (i < width) {
      const std::uint32_t v = convert(in + source * 4);
      const int n = std::min(run, width - i);
      for (int j = 0; j < n; ++j) std::memcpy(out + (i + j) * 4, &v, 4);
      i += n;
      ++source;
      run = k;
    }
    return;
  }
  // Any other width: the screen column and how far into it, stepped along
  // without dividing.
  long long source = offset * pc98::kGraphicsWidth / picture_width;
  // Together source and rest hold offset * 640 / picture_width as quotient and remainder, which
  // the loop keeps exact, so a part drawn from any offset agrees with the whole.
  long long rest = offset * pc98::kGraphicsWidth % picture_width;
  for (int i = 0; i < width; ++i) {
    // The clamp keeps the read inside the row when the columns run past the picture's right edge.
    const std::uint32_t v =
        convert(in + std::min<long long>(source, pc98::kGraphicsWidth - 1) * 4);
    std::memcpy(out + i * 4, &v, 4);
    rest += pc98::kGraphicsWidth;
    // A loop and not a single test, because below scale 1 one step passes several screen columns.
    // In a picture 200 wide, 640 is taken down by 200 three times, which leaves source 3 and rest
    // 40.
    while (rest >= picture_width) {
      rest -= picture_width;
      ++source;
    }
  }
}

}  // namespace

Rect ScaleRegion(const Image& screen, const Rect& region, const Rect& picture,
                 const PixelLayout& layout, Size surface, std::uint8_t* pixels,
                 int pitch) {
  Rect dst = ScaledRegion(region, picture);
  // Cut to the surface.
  const int x0 = std::max(dst.x, 0);
  const int y0 = std::max(dst.y, 0);
  const int x1 = std::min(dst.x + dst.width, surface.width);
  const int y1 = std::min(dst.y + dst.height, surface.height);
  // For an empty picture ScaledRegion returns all zeros, which ends here, so the divisions by the
  // picture's size below do not meet a zero.
  if (x1 <= x0 || y1 <= y0 || screen.bytes_per_pixel() != 4) return {};
  dst = {x0, y0, x1 - x0, y1 - y0};

  const bool bgr = screen.format() == PixelFormat::kBgra8;
  // On a little-endian machine the bytes B, G, R load as blue at bit 0, green at 8 and red at 16,
  // so with these shifts a pixel needs no channel moved.
  const bool direct = bgr && layout.red_shift == 16 &&
                      layout.green_shift == 8 && layout.blue_shift == 0 &&
                      (layout.fixed_bits & 0x00FFFFFFu) == 0;
  // Measured from the picture's own left edge, not the cut one: with picture.x = -10 and dst.x = 0
  // the row starts 10 columns into the picture.
  const long long offset = dst.x - picture.x;
  const std::size_t row_bytes = static_cast<std::size_t>(dst.width) * 4;
  // No screen row is -1, so the first window row is always scaled.
  int last_source = -1;
  std::uint8_t* last_row = nullptr;
  for (int y = dst.y; y < dst.y + dst.height; ++y) {
    const long long e = y - picture.y;
    const int source = static_cast<int>(std::min<long long>(
        pc98::kGraphicsHeight - 1, e * pc98::kGraphicsHeight / picture.height));
    std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch +
                        static_cast<std::ptrdiff_t>(dst.x) * 4;
    // Stretched rows repeat: at a picture height of 800, window rows 0 and 1 both show screen row
    // 0. The repeat is copied from the surface row written just before, so the surface's memory
    // must be readable and the loop must go down row by row.
    if (source == last_source) {
      std::memcpy(out, last_row, row_bytes);
      continue;
    }
    if (direct) {
      ScaleRow<true>(screen.row(source), bgr, layout, offset, picture.width,
                     dst.width, out);
    } else {
      ScaleRow<false>(screen.row(source), bgr, layout, offset, picture.width,
                      dst.width, out);
    }
    last_source = source;
    last_row = out;
  }
  return dst;
}

// Source positions are counted from the uncut dst, so cutting at a surface edge hides pixels
// without shifting the rest. A dst of no width or height fails the x1 <= x0 or y1 <= y0 test,
// which keeps the divisors below positive.
Rect DrawStretched(const Image& image, const Rect& dst,
                   const PixelLayout& layout, Size surface,
                   std::uint8_t* pixels, int pitch) {
  const int x0 = std::max(dst.x, 0);
  const int y0 = std::max(dst.y, 0);
  const int x1 = std::min(dst.x + dst.width, surface.width);
  const int y1 = std::min(dst.y + dst.height, surface.height);
  if (x1 <= x0 || y1 <= y0 || image.bytes_per_pixel() != 4 ||
      image.width() <= 0 || image.height() <= 0) {
    return {};
  }
  const bool bgr = image.format() == PixelFormat::kBgra8;
  const int r = bgr ? 2 : 0;
  const int b = bgr ? 0 : 2;
  for (int y = y0; y < y1; ++y) {
    const int sy = static_cast<int>(static_cast<long long>(y - dst.y) *
                                    image.height() / dst.height);
    const std::uint8_t* in = image.row(sy);
    std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = x0; x < x1; ++x) {
      const int sx = static_cast<int>(static_cast<long long>(x - dst.x) *
                                      image.width() / dst.width);
      const std::uint8_t* p = in + static_cast<std::ptrdiff_t>(sx) * 4;
      const std::uint32_t v = std::uint32_t{p[r]} << layout.red_shift |
                              std::uint32_t{p[1]} << layout.green_shift |
                              std::uint32_t{p[b]} << layout.blue_shift |
                              layout.fixed_bits;
      std::memcpy(out + static_cast<std::ptrdiff_t>(x) * 4, &v, 4);
    }
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// The left and top ends round down where ScaledRegion rounds up, which adds window pixels that
// only partly cover the region. With a picture 1000 wide, screen column 1 reaches window pixels 1
// to 3, while ScaledRegion gives 2 and 3. A region with any area gets at least one pixel, even
// below scale 1.
Rect SharpScaler::AffectedRegion(const Rect& region, const Rect& picture) {
  if (picture.width <= 0 || picture.height <= 0 || region.width <= 0 ||
      region.height <= 0) {
    return {};
  }
  // Window pixel i covers screen [i * plane / extent, (i + 1) * plane /
  // extent): from the one that holds the region's first pixel to the one
  // that holds its last.
  auto first = [](int p, int extent, int plane) {
    return static_cast<int>(static_cast<long long>(p) * extent / plane);
  };
  const int x0 = first(region.x, picture.width, pc98::kGraphicsWidth);
  const int x1 =
      Edge(region.x + region.width, picture.width, pc98::kGraphicsWidth);
  const int y0 = first(region.y, picture.height, pc98::kGraphicsHeight);
  const int y1 =
      Edge(region.y + region.height, picture.height, pc98::kGraphicsHeight);
  return {picture.x + x0, picture.y + y0, x1 - x0, y1 - y0};
}

// Builds the table of weights for one axis. The rebuild test looks at the extent alone, so an Axis
// must be given the same plane each time: xs_ gets the screen's width, ys_ its height.
void SharpScaler::Axis::Prepare(int window_extent, int plane) {
  if (extent == window_extent) return;
  extent = window_extent;
  first.assign(static_cast<std::size_t>(extent), 0);
  taps.assign(static_cast<std::size_t>(extent), 0);
  offset.assign(static_cast<std::size_t>(extent), 0);
  // The shares are appended below, so old ones must go before the offsets are taken again.
  share.clear();
  for (int i = 0; i < extent; ++i) {
    // In units of 1/extent of a screen pixel: [i * plane, (i + 1) * plane).
    const long long from = static_cast<long long>(i) * plane;
    const long long to = from + plane;
    const auto at = static_cast<std::size_t>(i);
    first[at] = static_cast<int>(from / extent);
    offset[at] = static_cast<int>(share.size());
    // The shares rounded from their running sum, so that they add up to
    // kOne exactly and a pixel inside one screen pixel takes it whole.
    long long covered = 0;
    int given = 0;
    for (long long s = first[at]; s * extent < to && s < plane; ++s) {
      // With extent 1000 and plane 640, window pixel 1 spans 640 to 1280. It covers 360 units of
      // screen pixel 0 and 280 of pixel 1, so the running sums round to 2304 and 4096 and the
      // shares are 2304 and 1792.
      covered += std::min(to, (s + 1) * extent) - std::max(from, s * extent);
      const int upto = static_cast<int>((covered * kOne + plane / 2) / plane);
      share.push_back(static_cast<std::uint16_t>(upto - given));
      given = upto;
      ++taps[at];
    }
  }
}

// The buffer is laid out by x1 - x0, so each call within one ScaleRegion must pass the same
// columns, after both tables are prepared. The pointer holds until rows_ is resized by a later
// ScaleRegion.
const std::uint32_t* SharpScaler::ScaledRow(const Image& screen, int row,
                                            int x0, int x1, int picture_x) {
  const int width = x1 - x0;
  std::uint32_t* out = rows_.data() + static_cast<std::size_t>(row) *
                                          static_cast<std::size_t>(width);
  // An equal stamp means this row was already scaled during the current ScaleRegion call.
  if (row_stamp_[static_cast<std::size_t>(row)] == stamp_) return out;
  row_stamp_[static_cast<std::size_t>(row)] = stamp_;
  const std::uint8_t* in = screen.row(row);
  for (int x = x0; x < x1; ++x) {
    const auto at = static_cast<std::size_t>(x - picture_x);
    const std::uint8_t* p = in + static_cast<std::size_t>(xs_.first[at]) * 4;
    std::uint32_t v;
    if (xs_.taps[at] == 1) {
      // The fourth byte comes along unchanged here but is 0xFF in blended pixels; the final
      // conversion ignores it in both cases.
      std::memcpy(&v, p, 4);
    } else {
      const std::uint16_t* w = xs_.share.data() + xs_.offset[at];
      // Starting at half of kOne makes the shift by 12, which divides by kOne, round to nearest.
      // As the shares add up to kOne, the sum is at most 255 * 4096 + 2048, which still shifts
      // down to 255.
      std::uint32_t sum[3] = {kOne / 2, kOne / 2, kOne / 2};
      for (int t = 0; t < xs_.taps[at]; ++t, p += 4) {
        for (int c = 0; c < 3; ++c) sum[c] += std::uint32_t{w[t]} * p[c];
      }
      std::uint8_t bytes[4] = {static_cast<std::uint8_t>(sum[0] >> 12),
                               static_cast<std::uint8_t>(sum[1] >> 12),
                               static_cast<std::uint8_t>(sum[2] >> 12), 0xFF};
      std::memcpy(&v, bytes, 4);
    }
    out[x - x0] = v;
  }
  return out;
}

Rect SharpScaler::ScaleRegion(const Image& screen, const Rect& region,
                              const Rect& picture, const PixelLayout& layout,
                              Size surface, std::uint8_t* pixels, int pitch) {
  Rect dst = AffectedRegion(region, picture);
  const int x0 = std::max(dst.x, 0);
  const int y0 = std::max(dst.y, 0);
  const int x1 = std::min(dst.x + dst.width, surface.width);
  const int y1 = std::min(dst.y + dst.height, surface.height);
  // The tables hold screen columns and rows up to 639 and 399, so a screen of another size is
  // refused before they index into it.
  if (x1 <= x0 || y1 <= y0 || screen.bytes_per_pixel() != 4 ||
      screen.width() != pc98::kGraphicsWidth ||
      screen.height() != pc98::kGraphicsHeight) {
    return {};
  }
  dst = {x0, y0, x1 - x0, y1 - y0};
  xs_.Prepare(picture.width, pc98::kGraphicsWidth);
  ys_.Prepare(picture.height, pc98::kGraphicsHeight);
  const auto width = static_cast<std::size_t>(dst.width);
  // The width may differ from the last call's, which moves where each row begins; the stamps keep
  // rows from earlier calls from being taken for current ones.
  rows_.resize(width * pc98::kGraphicsHeight);
  row_stamp_.resize(pc98::kGraphicsHeight, 0);
  blend_.resize(width);
  if (++stamp_ == 0) {
    std::fill(row_stamp_.begin(), row_stamp_.end(), 0);
    stamp_ = 1;
  }
  const bool bgr = screen.format() == PixelFormat::kBgra8;
  const int r = bgr ? 2 : 0;
  const int b = bgr ? 0 : 2;
  const bool direct = bgr && layout.red_shift == 16 &&
                      layout.green_shift == 8 && layout.blue_shift == 0 &&
                      (layout.fixed_bits & 0x00FFFFFFu) == 0;
  for (int y = dst.y; y < dst.y + dst.height; ++y) {
    const auto at = static_cast<std::size_t>(y - picture.y);
    const int taps = ys_.taps[at];
    const std::uint32_t* line;
    if (taps == 1) {
      // A window row inside one screen row needs no blending and uses the scaled row directly.
      line =
          ScaledRow(screen, ys_.first[at], dst.x, dst.x + dst.width, picture.x);
    } else {
      // The rows it covers blended; each scaled once for the whole call.
      const std::uint16_t* w = ys_.share.data() + ys_.offset[at];
      tap_rows_.resize(static_cast<std::size_t>(taps));
      const std::uint32_t** rows = tap_rows_.data();
      const int n = taps;
      // Neighbouring window rows share screen rows. With 700 rows for 400, window row 1 covers
      // screen rows 0 and 1, and window row 2 lies inside row 1 and finds it scaled. The pointers
      // stay good because rows_ is not resized inside this loop.
      for (int t = 0; t < n; ++t) {
        rows[t] = ScaledRow(screen, ys_.first[at] + t, dst.x, dst.x + dst.width,
                            picture.x);
      }
      for (std::size_t i = 0; i < width; ++i) {
        std::uint32_t sum[3] = {kOne / 2, kOne / 2, kOne / 2};
        for (int t = 0; t < n; ++t) {
          std::uint8_t p[4];
          std::memcpy(p, rows[t] + i, 4);
          for (int c = 0; c < 3; ++c) sum[c] += std::uint32_t{w[t]} * p[c];
        }
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(sum[0] >> 12),
                                       static_cast<std::uint8_t>(sum[1] >> 12),
                                       static_cast<std::uint8_t>(sum[2] >> 12),
                                       0xFF};
        std::memcpy(&blend_[i], bytes, 4);
      }
      line = blend_.data();
    }
    std::uint8_t* out = pixels + static_cast<std::ptrdiff_t>(y) * pitch +
                        static_cast<std::ptrdiff_t>(dst.x) * 4;
    for (std::size_t i = 0; i < width; ++i) {
      std::uint32_t v;
      if (direct) {
        v = (line[i] & 0x00FFFFFFu) | layout.fixed_bits;
      } else {
        // Up to here the pixels are in the screen's byte order, so red and blue are picked out
        // only now.
        std::uint8_t p[4];
        std::memcpy(p, line + i, 4);
        v = std::uint32_t{p[r]} << layout.red_shift |
            std::uint32_t{p[1]} << layout.green_shift |
            std::uint32_t{p[b]} << layout.blue_shift | layout.fixed_bits;
      }
      std::memcpy(out + i * 4, &v, 4);
    }
  }
  return dst;
}

}  // namespace kazmap::host
