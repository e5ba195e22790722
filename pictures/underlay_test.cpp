/*
 * Tests placement, preparation and composition of the underlay one after the other. Filled and Set
 * build the images, writing the channels in the byte order of each format, while At reads them
 * back as RGB, so one expected colour serves for both window formats. The composition test takes
 * its underlay from PrepareUnderlay and so depends on that step as well.
 */
#include "pictures/underlay.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kazmap::host {
namespace {

// Steps through the pixels with one running index, which relies on rows without padding. Four-byte
// formats get an opaque alpha.
Image Filled(int w, int h, PixelFormat format, pc98::Rgb c) {
  Image image(format);
  image.Reset(w, h);
  const int bpp = image.bytes_per_pixel();
  const bool bgr = format == PixelFormat::kBgra8;
  for (int i = 0; i < w * h; ++i) {
    std::uint8_t* p = image.data() + static_cast<std::size_t>(i) * bpp;
    p[0] = bgr ? c.b : c.r;
    p[1] = c.g;
    p[2] = bgr ? c.r : c.b;
    if (bpp == 4) p[3] = 255;
  }
  return image;
}

// Changes the colour only; the alpha byte keeps what Filled or Reset left there.
void Set(Image& image, int x, int y, pc98::Rgb c) {
  const int bpp = image.bytes_per_pixel();
  const bool bgr = image.format() == PixelFormat::kBgra8;
  std::uint8_t* p = image.data() +
                    static_cast<std::size_t>(y) * image.stride() +
                    static_cast<std::size_t>(x) * bpp;
  p[0] = bgr ? c.b : c.r;
  p[1] = c.g;
  p[2] = bgr ? c.r : c.b;
}

// Covers both limiting sides, the rounding and the empty case. For 1000 x 100 the height is 51.2,
// rounded to 51, and the top bar is (384 - 51) / 2 = 166 rows; a width of 0 gives the default,
// empty placement.
TEST(FitUnderlayTest, LargestThatFitsCentred) {
  struct Case {
    int width, height;
    Placement placement;
  };
  const Case cases[] = {
      {512, 384, {0, 0, 512, 384}},   // pixel for pixel
      {1024, 768, {0, 0, 512, 384}},  // the same shape, reduced
      {100, 100, {64, 0, 384, 384}},  // square: bars left and right
      {1000, 100, {0, 166, 512, 51}}, {0, 5, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitUnderlay(c.width, c.height), c.placement)
        << c.width << "x" << c.height;
  }
}

TEST(PrepareUnderlayTest, FittedAtItsOpacityInThePicturesFormat) {
  // A 512 x 384 picture whose pixels tell where they are.
  Image picture(PixelFormat::kRgb8);
  picture.Reset(512, 384);
  for (int y = 0; y < 384; ++y) {
    for (int x = 0; x < 512; ++x) {
      // The casts wrap at 256, so column 511 is stored as 255 and row 383 as 127; the expected
      // values below use the same remainder.
      Set(picture, x, y,
          {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
           static_cast<std::uint8_t>(200)});
    }
  }
  struct Case {
    int opacity;
    PixelFormat format;
  };
  const Case cases[] = {{100, PixelFormat::kBgra8},
                        {100, PixelFormat::kRgba8},
                        {50, PixelFormat::kBgra8},
                        {0, PixelFormat::kRgba8}};
  for (const Case& c : cases) {
    const Image u = PrepareUnderlay(picture, c.opacity, c.format);
    ASSERT_EQ(u.width(), 512);
    ASSERT_EQ(u.height(), 384);
    EXPECT_EQ(u.format(), c.format);
    // Two opposite corners and one inner point: a shift, a swap of the axes or a wrong row length
    // would show in them.
    for (const auto& [x, y] : {std::pair{0, 0}, {511, 383}, {100, 300}}) {
      // At opacity 50 the corner (511, 383) should be (128, 64, 100), since 255 * 50 + 50 = 12800
      // and the division by 100 gives 128.
      const pc98::Rgb want{
          static_cast<std::uint8_t>((x % 256 * c.opacity + 50) / 100),
          static_cast<std::uint8_t>((y % 256 * c.opacity + 50) / 100),
          static_cast<std::uint8_t>((200 * c.opacity + 50) / 100)};
      EXPECT_EQ(u.At(x, y), want) << c.opacity << " at " << x << "," << y;
    }
  }
  // A square picture lies centred, black beside it.
  const Image square = PrepareUnderlay(
      Filled(10, 10, PixelFormat::kRgb8, {9, 9, 9}), 100, PixelFormat::kBgra8);
  // The square grows to 384 x 384 and starts at column (512 - 384) / 2 = 64, so 64 and 447 are its
  // outermost columns and 63 and 448 the first black ones.
  EXPECT_EQ(square.At(63, 100), (pc98::Rgb{0, 0, 0}));
  EXPECT_EQ(square.At(64, 100), (pc98::Rgb{9, 9, 9}));
  EXPECT_EQ(square.At(447, 100), (pc98::Rgb{9, 9, 9}));
  EXPECT_EQ(square.At(448, 100), (pc98::Rgb{0, 0, 0}));
}

// Runs in both byte orders, because the nearly black blue pixel has its 1 in the first byte of
// BGRA and in the third byte of RGBA; each of the three bytes has to count in the test for black.
TEST(ComposeUnderlayTest, OnlyTheBlackOfTheDrawingAreaShowsIt) {
  for (const PixelFormat format : {PixelFormat::kBgra8, PixelFormat::kRgba8}) {
    const pc98::Rgb under{200, 100, 50};
    const Image underlay = PrepareUnderlay(
        Filled(512, 384, PixelFormat::kRgb8, under), 100, format);
    Image frame = Filled(640, 400, format, {0, 0, 0});
    Set(frame, 10, 10, {0, 0, 255});    // a grid line
    Set(frame, 20, 10, {255, 255, 0});  // a point
    Set(frame, 30, 10, {0, 0, 1});      // nearly black is no black
    // Starts with a colour found in neither the frame nor the underlay, so a pixel that was not
    // written would be noticed.
    Image shown = Filled(640, 400, format, {7, 7, 7});
    ComposeUnderlay(frame, underlay, {0, 0, 640, 400}, shown);
    struct Case {
      int x, y;
      pc98::Rgb want;
    };
    const Case cases[] = {
        {0, 0, under},
        {511, 383, under},
        {10, 10, {0, 0, 255}},
        {20, 10, {255, 255, 0}},
        {30, 10, {0, 0, 1}},
        {512, 10, {0, 0, 0}},  // the side panel stays black
        {10, 384, {0, 0, 0}},
    };
    for (const Case& c : cases) {
      EXPECT_EQ(shown.At(c.x, c.y), c.want) << c.x << "," << c.y;
    }
    // Outside the area asked for nothing changes.
    Image part = Filled(640, 400, format, {7, 7, 7});
    // The area covers columns and rows 100 to 109; the checks lie just inside and just outside its
    // left and right edges.
    ComposeUnderlay(frame, underlay, {100, 100, 10, 10}, part);
    EXPECT_EQ(part.At(99, 100), (pc98::Rgb{7, 7, 7}));
    EXPECT_EQ(part.At(100, 100), under);
    EXPECT_EQ(part.At(109, 109), under);
    EXPECT_EQ(part.At(110, 109), (pc98::Rgb{7, 7, 7}));
  }
}

}  // namespace
}  // namespace kazmap::host
