/*
 * Checks the path overlay from its geometry up to whole drawings. Block, Marker and NumberBox are
 * compared with places worked out by hand, then Draw and DrawNumber are run on plain images and
 * single pixels are read back. The last test ties the two together: what a point adds must stay
 * inside its PartBox, and drawing through small clips must give the same bytes as drawing at once.
 */
#include "pictures/path_overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace kazmap::host {
namespace {

using editor::Point;

// A picture of one grey, neither the path's colours nor its outline's, so
// that every part drawn shows.
constexpr pc98::Rgb kGrey{128, 128, 128};
Image Blank(int w, int h) {
  Image image(PixelFormat::kBgra8);
  image.Reset(w, h);
  // Fills all four bytes of each pixel, and any bytes at the end of a row, with the same value, so
  // two blank images match under memcmp as well as under At.
  std::memset(image.data(), 128, static_cast<std::size_t>(image.stride()) * h);
  return image;
}

TEST(PathOverlayTest, BlocksAndRingsAtEachScale) {
  struct Case {
    Rect picture;
    Point point;
    Rect block;
  };
  // A block runs from the scaled edge of its pixel, rounded up, to that of the next. At 1728 wide
  // the scale is 2.7, so column 511 starts at 1380 (1379.7) and column 512 at 1383 (1382.4), which
  // makes it 3 wide. At 320 x 200 both edges of pixel 1 round to 1, and the width of 0 is raised
  // to 1.
  const Case cases[] = {
      {{0, 0, 640, 400}, {240, 173}, {240, 173, 1, 1}},
      {{10, 50, 1280, 800}, {240, 173}, {490, 396, 2, 2}},  // scale 2, bars
      {{0, 0, 640, 480}, {0, 1}, {0, 2, 1, 1}},  // 4:3: rows 1 or 2 high
      {{0, 0, 640, 480}, {0, 0}, {0, 0, 1, 2}},
      {{0, 0, 1728, 1080}, {511, 383}, {1380, 1035, 3, 2}},
      {{0, 0, 320, 200}, {1, 1}, {1, 1, 1, 1}},  // reduced: still a pixel
  };
  for (const Case& c : cases) {
    const PathOverlay overlay(c.picture);
    EXPECT_EQ(overlay.Block(c.point.x, c.point.y), c.block)
        << c.picture.width << " " << c.point.x << "," << c.point.y;
    const Rect ring = overlay.Marker(c.point);
    // Two pixels of gap and one of ring on each side move the corner by 3 and add 6 to each size.
    EXPECT_EQ(ring, (Rect{c.block.x - 3, c.block.y - 3, c.block.width + 6,
                          c.block.height + 6}));
  }
}

TEST(PathOverlayTest, NumbersUpAndRightUnlessAtAnEdge) {
  const Rect bounds{0, 0, 513, 385};
  const Rect middle = NumberBox(7, {100, 100, 5, 5}, bounds);
  // The anchor ends before column 105 and one column stays free, so the digits start at 106; above
  // it, row 99 is the free one.
  EXPECT_EQ(middle.x, 106);
  EXPECT_EQ(middle.y + middle.height, 99);
  // At the right edge to the left; at the top below.
  const Rect right = NumberBox(123, {508, 100, 5, 5}, bounds);
  // Placed to the right it would start at 514, past the bounds' end at 513, so it flips and ends
  // before column 507, leaving that one free.
  EXPECT_EQ(right.x + right.width, 507);
  const Rect top = NumberBox(5, {100, 0, 5, 5}, bounds);
  EXPECT_EQ(top.y, 6);
  // Two digits are wider than one.
  EXPECT_GT(NumberBox(10, {100, 100, 5, 5}, bounds).width, middle.width);
}

TEST(PathOverlayTest, LinesJoinTheRingsAndLeaveThePointsAlone) {
  const std::vector<Point> points = {{100, 50}, {300, 50}};
  Image image = Blank(640, 400);
  PathOverlay({0, 0, 640, 400}).Draw(points, Canvas::Of(image));
  const pc98::Rgb grey = kGrey, dark = kOutlineDark, red = kPathRed,
                  white = kMarkerWhite;
  struct Case {
    int x, y;
    pc98::Rgb want;
  };
  // At scale 1 the rings cover columns 97 to 103 and 297 to 303, so the red line is left from 104
  // to 296. Column 104 also belongs to the first ring's dark outline and is red only because lines
  // are drawn after the outlines. The numbers stand above and to the right, clear of these
  // samples.
  const Case cases[] = {
      {200, 50, red},   {104, 50, red},  {296, 50, red},
      {200, 49, dark},  {200, 51, dark}, {150, 49, dark},   // beside the line
      {200, 48, grey},  {200, 52, grey},                    // and no more
      {103, 50, white}, {97, 47, white}, {297, 53, white},  // the rings
      {96, 47, dark},   {98, 46, dark},  {304, 53, dark},   // round them
      {95, 47, grey},   {305, 53, grey}, {100, 50, grey},
      {101, 50, grey},  {102, 50, grey},  // inside them
      {98, 48, grey},   {299, 50, grey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image.At(c.x, c.y), c.want) << c.x << "," << c.y;
  }
}

// Over white, every digit pixel stays white and every pixel round it turns
// dark: the numbers read over any picture.
TEST(PathOverlayTest, NumbersKeepADarkOutline) {
  const Rect bounds{0, 0, 200, 100};
  const Rect anchor{50, 50, 1, 1};
  Image ink = Blank(200, 100);
  // On grey only the digits are white, so this image serves as the map of ink pixels for judging
  // the one drawn over white.
  DrawNumber(Canvas::Of(ink), 25, anchor, bounds, kNumberWhite);
  Image over_white(PixelFormat::kBgra8);
  over_white.Reset(200, 100);
  std::memset(over_white.data(), 255,
              static_cast<std::size_t>(over_white.stride()) * 100);
  DrawNumber(Canvas::Of(over_white), 25, anchor, bounds, kNumberWhite);
  const Rect box = NumberBox(25, anchor, bounds);
  int digits = 0, outline = 0;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      const bool is_ink = ink.At(x, y) == kNumberWhite;
      bool near_ink = false;
      for (int oy = -1; oy <= 1; ++oy) {
        for (int ox = -1; ox <= 1; ++ox) {
          near_ink |= x + ox >= 0 && y + oy >= 0 && x + ox < 200 &&
                      y + oy < 100 && ink.At(x + ox, y + oy) == kNumberWhite;
        }
      }
      const pc98::Rgb want = is_ink || !near_ink ? kNumberWhite : kOutlineDark;
      ASSERT_EQ(over_white.At(x, y), want) << x << "," << y;
      digits += is_ink;
      outline += near_ink && !is_ink;
      if (near_ink) {
        // One pixel beyond the ink box is allowed on each side, for the outline; hence <= at the
        // far edges.
        EXPECT_TRUE(x >= box.x - 1 && y >= box.y - 1 &&
                    x <= box.x + box.width && y <= box.y + box.height);
      }
    }
  }
  // Without these counts the loop would also pass if no digit had been drawn.
  EXPECT_GT(digits, 10);
  EXPECT_GT(outline, digits);
}

TEST(PathOverlayTest, EachPartStaysInItsBoxAndPartsDrawAsTheWhole) {
  // The points include corners of the grid area, where numbers must flip sides, a place visited
  // twice, and two neighbours whose rings overlap.
  const std::vector<Point> points = {{5, 3},     {300, 200}, {511, 383},
                                     {511, 0},   {0, 383},   {300, 200},
                                     {250, 100}, {251, 101}};
  const Rect pictures[] = {
      {0, 0, 640, 400}, {7, 3, 1280, 800}, {0, 0, 1000, 625}};
  for (const Rect& picture : pictures) {
    const int w = picture.x + picture.width, h = picture.y + picture.height;
    const PathOverlay overlay(picture);
    // What point i adds lies within PartBox(i).
    Image before = Blank(w, h);
    for (std::size_t i = 0; i < points.size(); ++i) {
      Image after = Blank(w, h);
      overlay.Draw(std::span(points).first(i + 1), Canvas::Of(after));
      const Rect box = overlay.PartBox(points, i);
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          if (after.At(x, y) == before.At(x, y)) continue;
          ASSERT_TRUE(x >= box.x && y >= box.y && x < box.x + box.width &&
                      y < box.y + box.height)
              << picture.width << ": point " << i << " changed " << x << ","
              << y;
        }
      }
      // Each round compares with the path one point shorter; after the last one this holds the
      // whole path, which the tiles are checked against.
      before = after;
    }
    // Drawn tile by tile, each clipped, the path is the same.
    Image tiled = Blank(w, h);
    for (int ty = 0; ty < h; ty += 97) {
      for (int tx = 0; tx < w; tx += 131) {
        Canvas c = Canvas::Of(tiled);
        // The clip limits drawing but does not move the origin, so each tile uses the same
        // coordinates. Tiles in the last column and row are cut to the image: at 640 wide the
        // fifth starts at 524 and is 116 wide.
        c.clip = {tx, ty, std::min(131, w - tx), std::min(97, h - ty)};
        overlay.Draw(points, c);
      }
    }
    // A part that Draw wrongly skipped for a tile it reaches into would show up here as a
    // difference.
    EXPECT_TRUE(std::memcmp(tiled.data(), before.data(),
                            static_cast<std::size_t>(before.stride()) * h) == 0)
        << picture.width;
  }
}

}  // namespace
}  // namespace kazmap::host
