/*
 * Draws made-up screens into surfaces in memory and compares the result pixel by pixel. Screens
 * whose colours encode their coordinates check the nearest-neighbour mapping against
 * WindowToPlane; screens of hard stripes check the sharp filter against an area average. Each
 * surface starts filled with a marker, so a write outside the reported rectangle shows as a
 * changed pixel. Drawing a part is checked against the same pixels of a whole drawing.
 */
#include "pictures/scalers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/picture_check.h"

namespace kazmap::host {
namespace {

using kazmap::testing::Blank;
using kazmap::testing::Paint;

// A 32-bit surface in memory, filled with a marker the scaler must not
// touch outside what it reports.
struct Surface {
  // Each row has 8 bytes more than its pixels need, so code that took width * 4 for the pitch
  // would land on wrong pixels from the second row on.
  Surface(int w, int h)
      : size{w, h},
        pitch(w * 4 + 8),
        pixels(static_cast<std::size_t>(pitch) * h, 0xEE) {}
  // Copies the bytes out in the machine's own order, the same way the scalers store a pixel.
  std::uint32_t At(int x, int y) const {
    std::uint32_t v;
    std::memcpy(&v, pixels.data() + y * pitch + x * 4, 4);
    return v;
  }
  // Members are initialized in the order they are declared, and the size of pixels is computed
  // from pitch, so pitch must stay before it.
  Size size;
  int pitch;
  std::vector<std::uint8_t> pixels;
};

// Four marker bytes read as one pixel. The layouts used here set the top byte to 0x00 or 0xFF, so
// no drawn pixel can equal it.
constexpr std::uint32_t kUntouched = 0xEEEEEEEE;

// A screen in which every pixel tells where it is.
Image Numbered(PixelFormat format = PixelFormat::kRgba8) {
  Image image = Blank(format);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Red is the low byte of x, green its high bits, blue the low byte of y. Column 600 becomes
      // red 88 and green 2; row 300 becomes blue 44, the same as row 44.
      Paint(image, x, y, static_cast<std::uint8_t>(x),
            static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(y));
    }
  }
  return image;
}

// Packs the colour that Numbered paints at (x, y), so the two must change together. With red at
// 16, green at 8, blue at 0 and an opaque alpha, (300, 5) gives 0xFF2C0105.
std::uint32_t Expected(const PixelLayout& l, int x, int y) {
  return std::uint32_t{static_cast<std::uint8_t>(x)} << l.red_shift |
         std::uint32_t{static_cast<std::uint8_t>(x >> 8)} << l.green_shift |
         std::uint32_t{static_cast<std::uint8_t>(y)} << l.blue_shift |
         l.fixed_bits;
}

// The expected source pixel comes from WindowToPlane, a separate route to the mapping, so the
// scaler's stepping and run lengths are not checked against themselves.
TEST(ScaleRegionTest, EveryWindowPixelShowsTheScreenPixelItMapsTo) {
  const PixelLayout argb{16, 8, 0, 0xFF000000u};
  const PixelLayout xrgb{16, 8, 0, 0};  // a BGRA8 screen's own bytes
  const PixelLayout abgr{0, 8, 16, 0xFF000000u};
  struct Case {
    Size window;
    bool aspect_4_3;
    PixelLayout layout;
    PixelFormat format;
  };
  const PixelFormat rgba = PixelFormat::kRgba8, bgra = PixelFormat::kBgra8;
  // Between them the cases reach the three ways a row is scaled (one to one, whole multiples,
  // other widths) and both ways a pixel is made. BGRA8 with argb or xrgb keeps the screen's bytes
  // and sets only the top one; RGBA8, or the abgr layout, moves the channels.
  const Case cases[] = {
      {{640, 400}, false, argb, rgba},   // scale 1
      {{1300, 900}, false, argb, rgba},  // scale 2 with bars
      {{640, 480}, true, abgr, rgba},    // 4:3, rows stretched
      {{200, 90}, false, argb, rgba},    // smaller than the plane
      {{640, 400}, false, xrgb, bgra},   // copied as they are
      {{1920, 1200}, false, xrgb, bgra},
      {{1300, 900}, false, argb, bgra},
      {{700, 500}, true, xrgb, bgra},
      {{1920, 1200}, false, abgr, bgra},  // converted
  };
  for (const Case& c : cases) {
    const Image screen = Numbered(c.format);
    const Rect picture = PictureRect(c.window, c.aspect_4_3);
    Surface s(c.window.width, c.window.height);
    const Rect drawn = ScaleRegion(screen, {0, 0, 640, 400}, picture, c.layout,
                                   s.size, s.pixels.data(), s.pitch);
    // The picture lies wholly inside the window here, so nothing is cut and the whole of it is
    // reported.
    EXPECT_EQ(drawn, picture);
    for (int y = 0; y < s.size.height; ++y) {
      for (int x = 0; x < s.size.width; ++x) {
        const PlanePoint p = WindowToPlane(picture, x, y);
        // The bars around the picture must keep the marker.
        const std::uint32_t want =
            p.inside ? Expected(c.layout, p.x, p.y) : kUntouched;
        ASSERT_EQ(s.At(x, y), want)
            << c.window.width << "x" << c.window.height << " format "
            << static_cast<int>(c.format) << " at " << x << "," << y;
      }
    }
  }
}

// Redrawing only a changed part relies on this: a part's pixels must equal those of a full
// drawing, and nothing beside them may change.
TEST(ScaleRegionTest, APartDrawsExactlyWhatTheWholeWouldThere) {
  const PixelLayout xrgb{16, 8, 0, 0};
  struct Case {
    Size window;
    bool aspect_4_3;
    PixelFormat format;
  };
  // 4:3 at scale 2: neither axis maps evenly for every part; scale 3 from
  // the screen's own bytes: parts that start inside a pixel's run.
  const Case cases[] = {{{1280, 960}, true, PixelFormat::kRgba8},
                        {{1920, 1200}, false, PixelFormat::kBgra8}};
  for (const Case& c : cases) {
    const Image screen = Numbered(c.format);
    const Rect picture = PictureRect(c.window, c.aspect_4_3);
    const int w = c.window.width, h = c.window.height;
    Surface whole(w, h);
    ScaleRegion(screen, {0, 0, 640, 400}, picture, xrgb, whole.size,
                whole.pixels.data(), whole.pitch);
    // An odd-sized block inside the screen, the last pixel, the first pixel and a wide, flat
    // strip. The last pixel tests the far ends of both axes.
    const Rect parts[] = {
        {3, 7, 5, 11}, {639, 399, 1, 1}, {0, 0, 1, 1}, {100, 101, 200, 3}};
    for (const Rect& part : parts) {
      Surface s(w, h);
      const Rect drawn = ScaleRegion(screen, part, picture, xrgb, s.size,
                                     s.pixels.data(), s.pitch);
      // The surface holds the whole picture, so cutting takes nothing away and the two rectangles
      // must be equal.
      EXPECT_EQ(drawn, ScaledRegion(part, picture));
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const bool in = x >= drawn.x && x < drawn.x + drawn.width &&
                          y >= drawn.y && y < drawn.y + drawn.height;
          ASSERT_EQ(s.At(x, y), in ? whole.At(x, y) : kUntouched)
              << part.x << "," << part.y << " at " << x << "," << y;
        }
      }
    }
  }
  // At scale 2 a pixel is a 2 x 2 block.
  EXPECT_EQ(ScaledRegion({240, 173, 1, 1}, {10, 50, 1280, 800}),
            (Rect{490, 396, 2, 2}));
}

// At scale 1 the surface shows only the picture's top left corner, and the reported rectangle must
// be the cut one.
TEST(ScaleRegionTest, CutToASurfaceSmallerThanThePicture) {
  const Image screen = Numbered();
  Surface s(100, 50);
  const Rect drawn =
      ScaleRegion(screen, {0, 0, 640, 400}, {0, 0, 640, 400}, {16, 8, 0, 0},
                  s.size, s.pixels.data(), s.pitch);
  EXPECT_EQ(drawn, (Rect{0, 0, 100, 50}));
  // The last pixel of the surface still shows the screen pixel at its own place, so cutting moves
  // nothing.
  EXPECT_EQ(s.At(99, 49), Expected({16, 8, 0, 0}, 99, 49));
  // A picture of no size draws nothing and reports an empty rectangle.
  EXPECT_TRUE(ScaleRegion(screen, {0, 0, 640, 400}, {}, {16, 8, 0, 0}, s.size,
                          s.pixels.data(), s.pitch) == Rect{});
}

TEST(DrawStretchedTest, EachWindowPixelShowsThePicturePixelUnderIt) {
  // A 4 x 2 picture, each pixel its own colour.
  Image small(PixelFormat::kBgra8);
  small.Reset(4, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      Paint(small, x, y, static_cast<std::uint8_t>(x * 10),
            static_cast<std::uint8_t>(y * 10), 7);
    }
  }
  const PixelLayout layout{16, 8, 0, 0xFF000000u};
  Surface s(20, 10);
  // Stretched over 12 x 6 from (2, 3), cut at the surface's bottom edge.
  const Rect drawn = DrawStretched(small, {2, 5, 12, 6}, layout, s.size,
                                   s.pixels.data(), s.pitch);
  // The target runs from row 5 to row 11 but the surface ends at 10, so five of its six rows are
  // drawn.
  EXPECT_EQ(drawn, (Rect{2, 5, 12, 5}));
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool in = x >= 2 && x < 14 && y >= 5;
      // 12 columns for 4 pixels and 6 rows for 2 make each picture pixel a 3 x 3 block, counted
      // from the uncut corner. Window pixel (13, 9) shows picture pixel (3, 1), which is
      // 0xFF1E0A07. Outside the target these values are not used.
      const int px = (x - 2) / 3, py = (y - 5) / 3;
      const std::uint32_t want = in ? 0xFF000000u |
                                          std::uint32_t(px * 10) << 16 |
                                          std::uint32_t(py * 10) << 8 | 7u
                                    : kUntouched;
      EXPECT_EQ(s.At(x, y), want) << x << "," << y;
    }
  }
}

// A screen of hard edges: stripes a pixel wide across and down, and
// blocks, so that a row or column dropped, doubled or shown at the wrong
// width strays from the average by whole colour steps.
Image Striped(PixelFormat format) {
  Image image = Blank(format);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Red alternates by column, green by row, and blue in blocks 3 wide and 5 high, so an error
      // along either axis shows in its own channel. Pixel (3, 0) has red and blue full and green
      // at 0.
      Paint(image, x, y, (x & 1) ? 255 : 0, (y & 1) ? 255 : 0,
            ((x / 3 + y / 5) & 1) ? 255 : 0);
    }
  }
  return image;
}

// The picture's pixels of a surface drawn with the (16, 8, 0) layout, as
// a BGRA8 image.
Image PictureOf(const Surface& s, const Rect& picture) {
  // With red at 16, green at 8 and blue at 0, a pixel stored by a little-endian machine has the
  // bytes B, G, R and alpha, which is BGRA8, so rows can be copied unchanged.
  Image image(PixelFormat::kBgra8);
  image.Reset(picture.width, picture.height);
  // Row by row, because the image's stride and the surface's pitch need not match. The picture
  // must lie wholly inside the surface.
  for (int y = 0; y < picture.height; ++y) {
    std::memcpy(image.data() + static_cast<std::size_t>(y) * image.stride(),
                s.pixels.data() + (picture.y + y) * s.pitch + picture.x * 4,
                static_cast<std::size_t>(picture.width) * 4);
  }
  return image;
}

// At a whole scale each window pixel lies inside one screen pixel and takes it with the full
// weight, so averaging must change nothing. At scale 2, window pixel 1 covers the second half of
// screen pixel 0.
TEST(SharpScalerTest, WholeScalesAreExactlyTheNearestPicture) {
  const PixelLayout argb{16, 8, 0, 0xFF000000u};
  const PixelLayout xrgb{16, 8, 0, 0};
  const PixelLayout abgr{0, 8, 16, 0xFF000000u};
  struct Case {
    Size window;
    PixelLayout layout;
    PixelFormat format;
  };
  const Case cases[] = {
      {{640, 400}, argb, PixelFormat::kRgba8},
      {{1280, 800}, xrgb, PixelFormat::kBgra8},
      {{1920, 1200}, abgr, PixelFormat::kBgra8},
  };
  for (const Case& c : cases) {
    const Image screen = Numbered(c.format);
    const Rect picture = PictureRect(c.window, false, true);
    Surface nearest(c.window.width, c.window.height);
    Surface sharp(c.window.width, c.window.height);
    ScaleRegion(screen, {0, 0, 640, 400}, picture, c.layout, nearest.size,
                nearest.pixels.data(), nearest.pitch);
    SharpScaler scaler;
    EXPECT_EQ(scaler.ScaleRegion(screen, {0, 0, 640, 400}, picture, c.layout,
                                 sharp.size, sharp.pixels.data(), sharp.pitch),
              picture);
    // Compares the whole buffers, including bars and row padding, so a stray write by either
    // scaler fails too. As a plain truth check it prints the width on failure and not the buffers.
    EXPECT_TRUE(sharp.pixels == nearest.pixels) << c.window.width;
  }
}

TEST(SharpScalerTest, EveryRowAndColumnShowsAtAnySize) {
  const PixelLayout argb{16, 8, 0, 0xFF000000u};
  struct Case {
    Size window;
    bool aspect_4_3;
  };
  const Case cases[] = {
      {{1000, 700}, false},                        // between scales 1 and 2
      {{1920, 1080}, false},                       // full screen, 2.7 times
      {{640, 480}, true},                          // the 400 rows on 480
      {{1920, 1080}, true},  {{500, 333}, false},  // smaller than the plane
      {{213, 133}, false},
  };
  // Both byte orders go through the same sizes, as the filter averages in the screen's order and
  // sorts out red and blue afterwards.
  for (const PixelFormat format : {PixelFormat::kRgba8, PixelFormat::kBgra8}) {
    const Image screen = Striped(format);
    for (const Case& c : cases) {
      const Rect picture = PictureRect(c.window, c.aspect_4_3, true);
      Surface sharp(c.window.width, c.window.height);
      SharpScaler scaler;
      scaler.ScaleRegion(screen, {0, 0, 640, 400}, picture, argb, sharp.size,
                         sharp.pixels.data(), sharp.pitch);
      // Inside kazmap::host, testing names kazmap::testing, which is found before GoogleTest's own
      // namespace.
      const testing::Deviation d =
          testing::AreaAverageDeviation(screen, PictureOf(sharp, picture));
      // The filter rounds once across and once down, and its weights are rounded to 1/4096, so a
      // small difference from the average is expected.
      EXPECT_LE(d.worst, 2) << c.window.width << "x" << c.window.height
                            << " at " << d.x << "," << d.y;
      // The whole-pixel scaling at the same size strays: the measure sees
      // the uneven rows and the lost ones.
      Surface nearest(c.window.width, c.window.height);
      ScaleRegion(screen, {0, 0, 640, 400}, picture, argb, nearest.size,
                  nearest.pixels.data(), nearest.pitch);
      // Without this lower bound, a measure that reported small deviations for everything would
      // let the check above pass.
      EXPECT_GT(
          testing::AreaAverageDeviation(screen, PictureOf(nearest, picture))
              .worst,
          60)
          << c.window.width << "x" << c.window.height;
    }
  }
}

TEST(SharpScalerTest, APartDrawsExactlyWhatTheWholeWouldThere) {
  const PixelLayout xrgb{16, 8, 0, 0};
  const Size sizes[] = {{1000, 700}, {500, 333}, {1920, 1080}};
  for (const Size& size : sizes) {
    const Image screen = Striped(PixelFormat::kBgra8);
    const Rect picture = PictureRect(size, false, true);
    Surface whole(size.width, size.height);
    // One scaler draws the whole and then the parts, whose widths differ. The weights are kept, as
    // the picture's size is the same, while scaled rows left from an earlier call must not show up
    // in a later one.
    SharpScaler scaler;
    scaler.ScaleRegion(screen, {0, 0, 640, 400}, picture, xrgb, whole.size,
                       whole.pixels.data(), whole.pitch);
    const Rect parts[] = {
        {3, 7, 5, 11}, {639, 399, 1, 1}, {0, 0, 1, 1}, {100, 101, 200, 3}};
    for (const Rect& part : parts) {
      Surface s(size.width, size.height);
      const Rect drawn = scaler.ScaleRegion(screen, part, picture, xrgb, s.size,
                                            s.pixels.data(), s.pitch);
      EXPECT_EQ(drawn, SharpScaler::AffectedRegion(part, picture));
      // Every window pixel the part's pixels reach is drawn.
      const Rect reach = ScaledRegion(part, picture);
      // The sharp filter may start further left than the nearest mapping, since it rounds its
      // first pixel down, but it must not start later or end sooner.
      EXPECT_LE(drawn.x, reach.x);
      EXPECT_GE(drawn.x + drawn.width, reach.x + reach.width);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          const bool in = x >= drawn.x && x < drawn.x + drawn.width &&
                          y >= drawn.y && y < drawn.y + drawn.height;
          // Inside the part the pixels must be identical, with no tolerance: the weights depend on
          // a pixel's place in the picture and not on where the drawing starts.
          ASSERT_EQ(s.At(x, y), in ? whole.At(x, y) : kUntouched)
              << size.width << " part " << part.x << "," << part.y << " at "
              << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kazmap::host
