// Pictures of flight-space files: exact pixels at scale 1 and at larger
// scales, the grid against the editing screen's own drawing, underlays,
// and the SVG form.
#include "kaztool/picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "pictures/playback.h"
#include "tests/support/apng_frames.h"
#include "tests/support/script_run.h"

namespace kazmap::kaztool {
namespace {

using editor::Point;

// A path from (40, 30) to (80, 30) passes through the third point (60, 30);
// the fourth lies on the crossing of two grid lines; the last segment runs
// down to the bottom right corner of the drawing area.
const std::vector<Point> kPoints = {
    {40, 30}, {80, 30}, {60, 30}, {64, 48}, {511, 383}};

struct PixelCase {
  const char* what;
  int x, y;
  pc98::Rgb color;
};
void PrintTo(const PixelCase& c, std::ostream* os) { *os << c.what; }

class PixelTest : public ::testing::TestWithParam<PixelCase> {
 protected:
  static const host::Image& Picture() {
    static const host::Image image = [] {
      host::Image i;
      DrawPicture(kPoints, PictureOptions{}, i);
      return i;
    }();
    return image;
  }
};

TEST_P(PixelTest, ExactColourAtScaleOne) {
  const PixelCase& c = GetParam();
  ASSERT_EQ(Picture().width(), 513);
  ASSERT_EQ(Picture().height(), 385);
  EXPECT_EQ(Picture().At(c.x, c.y), c.color);
}

INSTANTIATE_TEST_SUITE_P(
    ScaleOne, PixelTest,
    ::testing::Values(PixelCase{"GridLineLeftEdge", 0, 200, kGridBlue},
                      PixelCase{"GridLineVertical", 32, 100, kGridBlue},
                      PixelCase{"GridLineHorizontal", 100, 24, kGridBlue},
                      PixelCase{"GridRightBorder", 512, 200, kGridBlue},
                      PixelCase{"GridBottomBorder", 300, 384, kGridBlue},
                      PixelCase{"GridFarCorner", 512, 384, kGridBlue},
                      PixelCase{"BackgroundInACell", 10, 10, kBackground},
                      PixelCase{"BackgroundBesideALine", 33, 100, kBackground},
                      PixelCase{"PathBetweenPoints", 50, 30, kPathRed},
                      PixelCase{"PathOverTheGrid", 64, 30, kPathRed},
                      // Beside the line its outline, over the grid too.
                      PixelCase{"OutlineOverTheGrid", 64, 29, kOutline},
                      PixelCase{"OutlineBelowTheGrid", 64, 31, kOutline},
                      PixelCase{"GridPastTheOutline", 64, 32, kGridBlue},
                      PixelCase{"PointAtItsPixel", 40, 30, kPointYellow},
                      PixelCase{"PointWhereALaterPathEnds", 80, 30,
                                kPointYellow},
                      PixelCase{"PointOnAnEarlierPath", 60, 30, kPointYellow},
                      PixelCase{"PointOnTheGrid", 64, 48, kPointYellow},
                      PixelCase{"PointAtTheLastPixel", 511, 383, kPointYellow},
                      PixelCase{"NextToAPoint", 41, 31, kBackground}),
    [](const auto& p) { return std::string(p.param.what); });

int CountColor(const host::Image& image, pc98::Rgb color) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) n += image.At(x, y) == color;
  }
  return n;
}

TEST(PictureTest, NumbersStandBesideTheirPointsAndGoWithThePath) {
  host::Image with, without;
  DrawPicture(kPoints, PictureOptions{}, with);
  PictureOptions options;
  options.path = false;
  DrawPicture(kPoints, options, without);

  // The number 1 sits up and to the right of (40, 30), inside the cell.
  int white_near_first = 0;
  for (int y = 10; y < 30; ++y) {
    for (int x = 41; x < 52; ++x)
      white_near_first += with.At(x, y) == kNumberWhite;
  }
  EXPECT_GT(white_near_first, 0);
  // The last point's number is kept inside the picture, left of the point.
  int white_near_last = 0;
  for (int y = 360; y < 383; ++y) {
    for (int x = 480; x < 511; ++x)
      white_near_last += with.At(x, y) == kNumberWhite;
  }
  EXPECT_GT(white_near_last, 0);

  EXPECT_EQ(CountColor(without, kNumberWhite), 0);
  EXPECT_EQ(CountColor(without, kPathRed), 0);
  EXPECT_EQ(without.At(50, 30), kBackground);
  EXPECT_EQ(CountColor(without, kPointYellow), 5);
  EXPECT_EQ(CountColor(with, kPointYellow), 5);
}

TEST(PictureTest, AtScaleNEveryPixelIsAnNByNBlock) {
  host::Image one, three;
  PictureOptions options;
  options.scale = 3;
  options.path = false;
  DrawPicture(kPoints, options, three);
  ASSERT_EQ(three.width(), 513 * 3);
  ASSERT_EQ(three.height(), 385 * 3);
  // Without the path (which stays thin) the picture is the scale-1 one,
  // blown up.
  PictureOptions plain;
  plain.path = false;
  DrawPicture(kPoints, plain, one);
  for (int y = 0; y < three.height(); ++y) {
    for (int x = 0; x < three.width(); ++x) {
      ASSERT_EQ(three.At(x, y), one.At(x / 3, y / 3)) << x << "," << y;
    }
  }
}

TEST(PictureTest, AtScaleNThePathIsOnePixelWideThroughTheBlockCentres) {
  PictureOptions options;
  options.scale = 4;
  host::Image image;
  DrawPicture(std::vector<Point>{{40, 30}, {80, 30}}, options, image);
  // Centre row of the blocks: 30 * 4 + 2.
  EXPECT_EQ(image.At(50 * 4, 122), kPathRed);
  // Its outline beside it is one pixel of the picture, not a block.
  EXPECT_EQ(image.At(50 * 4, 121), kOutline);
  EXPECT_EQ(image.At(50 * 4, 123), kOutline);
  EXPECT_EQ(image.At(50 * 4, 120), kBackground);
  for (int d = 0; d < 16; ++d) {
    EXPECT_EQ(image.At(40 * 4 + d % 4, 30 * 4 + d / 4), kPointYellow);
  }
}

TEST(PictureTest, TheGridAndPointsAreWhatTheEditingScreenShows) {
  // The program's own graphics plane while it waits for more clicks.
  std::string script;
  for (const Point& p : kPoints) {
    script += "move " + std::to_string(p.x) + " " + std::to_string(p.y) +
              "\nclick left\n";
  }
  testing::ScriptRun run = testing::RunScript({"stage1"}, script);
  ASSERT_EQ(run.Ending(), "script-ended");
  host::Image screen;
  host::RenderGraphics(run.machine(), screen);

  PictureOptions options;
  options.path = false;
  host::Image picture;
  DrawPicture(kPoints, options, picture);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      ASSERT_EQ(picture.At(x, y), screen.At(x, y)) << x << "," << y;
    }
  }
}

struct FitCase {
  int width, height;
  Placement placement;
};

TEST(PictureTest, UnderlaysFitTheDrawingAreaKeepingTheirAspect) {
  const FitCase cases[] = {
      {512, 384, {0, 0, 512, 384}},   {1024, 768, {0, 0, 512, 384}},
      {256, 192, {0, 0, 512, 384}},   {100, 50, {0, 64, 512, 256}},
      {300, 600, {160, 0, 192, 384}}, {640, 400, {0, 32, 512, 320}},
      {5000, 1, {0, 191, 512, 1}},    {1, 1, {64, 0, 384, 384}},
  };
  for (const FitCase& c : cases) {
    EXPECT_EQ(FitUnderlay(c.width, c.height), c.placement)
        << c.width << " x " << c.height;
  }
}

host::Image Underlay(int width, int height, int block) {
  host::Image image;
  image.Reset(width, height, host::PixelFormat::kRgb8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = image.data() + y * image.stride() + x * 3;
      p[0] = static_cast<std::uint8_t>((x / block) * 7);
      p[1] = static_cast<std::uint8_t>((y / block) * 5);
      p[2] = 200;
    }
  }
  return image;
}

bool OnGrid(int x, int y) { return x % 32 == 0 || y % 24 == 0; }

TEST(PictureTest, AnUnderlayOfTheAreasSizeShowsOneToOneUnderTheGrid) {
  for (const int factor : {1, 2}) {
    // At twice the size each 2 x 2 block is one colour, so the reduction
    // gives that colour exactly.
    const host::Image underlay = Underlay(512 * factor, 384 * factor, factor);
    PictureOptions options;
    options.path = false;
    options.underlay = &underlay;
    host::Image picture;
    DrawPicture(std::vector<Point>{{100, 100}}, options, picture);
    for (int y = 0; y < 384; ++y) {
      for (int x = 0; x < 512; ++x) {
        if (OnGrid(x, y) || (x == 100 && y == 100)) continue;
        ASSERT_EQ(picture.At(x, y), underlay.At(x * factor, y * factor))
            << factor << ": " << x << "," << y;
      }
    }
    EXPECT_EQ(picture.At(32, 10), kGridBlue);
    EXPECT_EQ(picture.At(100, 100), kPointYellow);
    // The border lines lie outside the drawing area, over black.
    EXPECT_EQ(picture.At(512, 10), kGridBlue);
    EXPECT_EQ(picture.At(10, 384), kGridBlue);
  }
}

TEST(PictureTest, AWideUnderlayIsCentredWithBlackAboveAndBelow) {
  host::Image underlay;
  underlay.Reset(100, 50, host::PixelFormat::kRgb8);
  std::fill(underlay.data(), underlay.data() + 100 * 50 * 3, 128);
  PictureOptions options;
  options.scale = 2;
  options.underlay = &underlay;
  host::Image picture;
  DrawPicture({}, options, picture);
  const pc98::Rgb grey{128, 128, 128};
  EXPECT_EQ(picture.At(2 * 10, 2 * 63 + 1), kBackground);
  EXPECT_EQ(picture.At(2 * 10, 2 * 64), grey);
  EXPECT_EQ(picture.At(2 * 10, 2 * 319 + 1), grey);
  EXPECT_EQ(picture.At(2 * 10, 2 * 320), kBackground);
}

TEST(PictureSvgTest, PixelsAsRectanglesThePointsLast) {
  const std::string svg = PictureSvg(kPoints, 2, true, "A&B.KAZ", "", 0, 0);
  EXPECT_TRUE(svg.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));
  EXPECT_NE(svg.find("width=\"1026\" height=\"770\" viewBox=\"0 0 513 385\""),
            std::string::npos);
  EXPECT_NE(svg.find("<title>A&amp;B.KAZ</title>"), std::string::npos);
  // The right and bottom border lines, both ends included.
  EXPECT_NE(svg.find("<rect x=\"512\" y=\"0\" width=\"1\" height=\"385\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"384\" width=\"513\" height=\"1\"/>"),
            std::string::npos);
  const std::size_t path = svg.find(
      "points=\"40.5,30.5 80.5,30.5 60.5,30.5 "
      "64.5,48.5 511.5,383.5\"");
  const std::size_t number = svg.find(">5</text>");
  const std::size_t points = svg.find("<g fill=\"#ffff00\">");
  const std::size_t last_point =
      svg.find("<rect x=\"511\" y=\"383\" width=\"1\" height=\"1\"/>");
  ASSERT_NE(path, std::string::npos);
  ASSERT_NE(number, std::string::npos);
  ASSERT_NE(points, std::string::npos);
  EXPECT_LT(path, points);
  EXPECT_LT(number, points);
  // The dark outline: the line three pixels wide beneath the red one, and
  // the numbers stroked in dark under their fill.
  const std::size_t outline =
      svg.find("<polyline fill=\"none\" stroke=\"#000000\" stroke-width=\"3\"");
  const std::size_t red =
      svg.find("<polyline fill=\"none\" stroke=\"#ff0000\" stroke-width=\"1\"");
  ASSERT_NE(outline, std::string::npos);
  EXPECT_LT(outline, red);
  EXPECT_NE(svg.find("<g fill=\"#ffffff\" stroke=\"#000000\" "
                     "stroke-width=\"2\" stroke-linejoin=\"round\" "
                     "paint-order=\"stroke\""),
            std::string::npos);
  EXPECT_GT(last_point, points);
  EXPECT_TRUE(svg.ends_with("</g>\n</svg>\n"));

  const std::string plain = PictureSvg(kPoints, 1, false, "X.KAZ", "", 0, 0);
  EXPECT_EQ(plain.find("polyline"), std::string::npos);
  EXPECT_EQ(plain.find("<text"), std::string::npos);
  EXPECT_NE(plain.find("<rect x=\"60\" y=\"30\" width=\"1\" height=\"1\"/>"),
            std::string::npos);
}

TEST(PictureSvgTest, TheUnderlayIsEmbeddedInItsPlace) {
  const std::string svg = PictureSvg({}, 1, true, "X.KAZ", "abcd", 100, 50);
  EXPECT_NE(svg.find("<image x=\"0\" y=\"64\" width=\"512\" height=\"256\" "
                     "preserveAspectRatio=\"none\" "
                     "href=\"data:image/png;base64,YWJjZA==\"/>"),
            std::string::npos)
      << svg;
  // Under the grid.
  EXPECT_LT(svg.find("<image"), svg.find("<g fill=\"#0000ff\">"));
}

}  // namespace
}  // namespace kazmap::kaztool

namespace kazmap::kaztool {
namespace {

// Over a white underlay the numbers (2 and 5 among them) and the lines
// keep their dark outline: white digits ringed in dark, a red line with
// dark on both sides.
TEST(PictureTest, ThePathReadsOverALightUnderlay) {
  host::Image white;
  white.Reset(512, 384, host::PixelFormat::kRgb8);
  std::fill(white.data(), white.data() + 512 * 384 * 3, 255);
  PictureOptions options;
  options.underlay = &white;
  host::Image picture;
  const std::vector<Point> points = {
      {50, 100}, {120, 100}, {200, 150}, {260, 150}, {330, 200}};
  DrawPicture(points, options, picture);
  const host::Rect bounds{0, 0, kPictureWidth, kPictureHeight};
  for (int number : {2, 5}) {
    const Point& p = points[static_cast<std::size_t>(number - 1)];
    const host::Rect box = host::NumberBox(number, {p.x, p.y, 1, 1}, bounds);
    int ink = 0, ringed = 0;
    for (int y = box.y; y < box.y + box.height; ++y) {
      for (int x = box.x; x < box.x + box.width; ++x) {
        if (picture.At(x, y) != kNumberWhite) continue;
        ++ink;
        bool dark_beside = false;
        for (int d = -1; d <= 1; d += 2) {
          dark_beside |= picture.At(x + d, y) == kOutline ||
                         picture.At(x, y + d) == kOutline;
        }
        ringed += dark_beside;
      }
    }
    // Every white pixel of the digit is a digit's: each touches the dark.
    EXPECT_GT(ink, 10) << number;
    EXPECT_EQ(ringed, ink) << number;
  }
  EXPECT_EQ(picture.At(80, 100), kPathRed);
  EXPECT_EQ(picture.At(80, 99), kOutline);
  EXPECT_EQ(picture.At(80, 101), kOutline);
  EXPECT_EQ(picture.At(80, 102), kNumberWhite);  // the underlay beyond
}

}  // namespace
}  // namespace kazmap::kaztool

namespace kazmap::kaztool {
namespace {

// Every frame of the animation, as a viewer shows it, is the still
// picture with the marker where the playback puts it at the frame's
// start, and the frames last one loop.
TEST(AnimationTest, EachFrameIsThePictureWithTheMarkerInItsPlace) {
  const std::vector<Point> points = {
      {40, 30}, {200, 30}, {200, 300}, {200, 300}, {10, 383}};
  for (const int scale : {1, 2}) {
    for (const double speed : {4.0, 0.5, 25.0}) {
      PictureOptions options;
      options.scale = scale;
      host::Image still;
      DrawPicture(points, options, still);
      std::string bytes, error;
      ASSERT_TRUE(host::EncodeAnimatedPng(
          AnimationFrames(points, options, speed), 0, &bytes, &error))
          << error;
      const testing::AnimatedPng a = testing::ReadAnimatedPng(bytes);
      ASSERT_EQ(a.error, "");
      EXPECT_EQ(a.plays, 0);
      ASSERT_GT(a.canvases.size(), 4u);
      double start = 0;
      const int radius = PlaybackMarkerRadius(scale);
      for (std::size_t f = 0; f < a.canvases.size(); ++f) {
        // The frame shows the moment sampled when it begins (30 a second;
        // the times are whole milliseconds).
        const double sampled = static_cast<double>(std::llround(
                                   start * kAnimationFramesPerSecond)) /
                               kAnimationFramesPerSecond;
        const host::PlaybackSpot spot =
            *host::PlaybackAt(points, speed, sampled);
        const int cx =
            static_cast<int>(std::lround(spot.x * scale)) + scale / 2;
        const int cy =
            static_cast<int>(std::lround(spot.y * scale)) + scale / 2;
        host::Image want = still;
        host::DrawPlaybackMarker(host::Canvas::Of(want), cx, cy, radius);
        const host::Image& got = a.canvases[f];
        ASSERT_EQ(std::memcmp(
                      got.data(), want.data(),
                      static_cast<std::size_t>(want.stride()) * want.height()),
                  0)
            << "scale " << scale << ", speed " << speed << ", frame " << f
            << " at " << start << " s: marker at " << cx << "," << cy;
        start += a.seconds[f];
      }
      EXPECT_NEAR(start, static_cast<double>(points.size()) / speed, 0.0005)
          << speed;
    }
  }
}

TEST(AnimationTest, NoPointsIsTheStillPictureAlone) {
  const std::vector<host::AnimationFrame> frames =
      AnimationFrames({}, PictureOptions{}, 4);
  ASSERT_EQ(frames.size(), 1u);
  host::Image still;
  DrawPicture({}, PictureOptions{}, still);
  EXPECT_EQ(
      std::memcmp(frames[0].image.data(), still.data(),
                  static_cast<std::size_t>(still.stride()) * still.height()),
      0);
}

}  // namespace
}  // namespace kazmap::kaztool
