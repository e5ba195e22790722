/*
 * Checks the reference paths by painting them on small grey images and reading single pixels back,
 * so a pixel that is still grey shows that nothing was drawn there. The tests cover the palette,
 * the lines and points, the legend's pixels and the choice of its corner. Expected colours come
 * from ReferenceColour, so the table can change without edits here while its colours stay distinct
 * and faint.
 */
#include "pictures/reference_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>
#include <vector>

#include "pictures/playback.h"

namespace kazmap::host {
namespace {

using editor::Point;

constexpr pc98::Rgb kGrey{60, 60, 60};

Image Grey(int w, int h) {
  Image image(PixelFormat::kRgb8);
  image.Reset(w, h);
  // One byte value can fill the whole buffer because kGrey has three equal channels and this
  // format has no alpha. The 60 must match kGrey.
  std::memset(image.data(), 60, static_cast<std::size_t>(image.stride()) * h);
  return image;
}

TEST(ReferencePathsTest, EightColoursUnlikeEachOtherAndThePath) {
  std::set<std::tuple<int, int, int>> seen;
  for (const pc98::Rgb c :
       {kPathRed, kNumberWhite, kOutlineDark, kPlaybackGreen,
        pc98::Rgb{255, 255, 0}, pc98::Rgb{0, 0, 255}}) {
    seen.insert({c.r, c.g, c.b});
  }
  for (int i = 0; i < kMaxReferencePaths; ++i) {
    const pc98::Rgb c = ReferenceColour(i);
    // insert reports false for a colour already in the set, so this catches a clash with the fixed
    // colours above as well as with an earlier path.
    EXPECT_TRUE(seen.insert({c.r, c.g, c.b}).second) << i;
    // Faint: no channel at full strength.
    EXPECT_LT(std::max({c.r, c.g, c.b}), 255) << i;
  }
}

TEST(ReferencePathsTest, LinesAndPointsInTheirColoursTheFirstLowest) {
  const std::vector<ReferencePath> paths = {
      {"A.KAZ", {{10, 10}, {50, 10}}},
      {"B.KAZ", {{30, 0}, {30, 20}, {40, 20}}},
  };
  // At scale 2, as kaztool's picture and a window twice the plane's size
  // map the plane.
  Image image = Grey(200, 100);
  DrawReferencePaths(paths, PathOverlay({0, 0, 1280, 800}), Canvas::Of(image));
  const pc98::Rgb a = ReferenceColour(0), b = ReferenceColour(1);
  struct Case {
    int x, y;
    pc98::Rgb want;
  };
  // Point (10, 10) becomes the block from (20, 20) to (21, 21), and its centre is (21, 21). So a's
  // line runs along y = 21 and b's first line down x = 61. The grey cases lie just below a's line,
  // just past its end, and past the end of b.
  const Case cases[] = {
      {41, 21, a},     {20, 20, a},      {21, 21, a},  // a point's 2 x 2 block
      {61, 5, b},      {61, 41, b},      {70, 41, b},  // b's lines
      {61, 21, b},  // b over a where they cross
      {41, 22, kGrey}, {102, 21, kGrey}, {90, 41, kGrey},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image.At(c.x, c.y), c.want) << c.x << "," << c.y;
  }
}

TEST(ReferencePathsTest, TheLegendNamesEachPathInItsColour) {
  const std::vector<ReferencePath> paths = {
      {"STAGE2.KAZ", {}}, {"ＫＡＺ.KAZ", {}}, {"A.KAZ", {}}};
  // The paths have no points and still get a row, since the height counts paths.
  const Rect size = LegendSize(paths);
  EXPECT_EQ(size, (Rect{0, 0, 19 * 8 + 4, 3 * 16 + 4}));
  EXPECT_EQ(LegendSize({}), Rect{});
  Image image = Grey(300, 100);
  DrawLegend(paths, 10, 20, Canvas::Of(image));
  EXPECT_EQ(image.At(10, 20), (pc98::Rgb{128, 128, 128}));  // the frame
  EXPECT_EQ(image.At(10 + size.width - 1, 20 + size.height - 1),
            (pc98::Rgb{128, 128, 128}));
  EXPECT_EQ(image.At(9, 20), kGrey);  // nothing outside it
  EXPECT_EQ(image.At(10 + size.width, 20), kGrey);
  for (int row = 0; row < 3; ++row) {
    const pc98::Rgb colour = ReferenceColour(row);
    const int top = 20 + 2 + row * 16;
    // The swatch (two cells) and the name (from the fourth cell) hold
    // only the row's colour on black.
    int swatch = 0, name = 0;
    for (int y = top; y < top + 16; ++y) {
      for (int x = 12; x < 12 + 19 * 8; ++x) {
        const pc98::Rgb c = image.At(x, y);
        ASSERT_TRUE(c == colour || c == (pc98::Rgb{0, 0, 0})) << x << "," << y;
        if (c != colour) continue;
        (x < 12 + 16 ? swatch : name) += 1;
        EXPECT_FALSE(x >= 12 + 16 && x < 12 + 24) << "the gap, row " << row;
      }
    }
    EXPECT_GT(swatch, 40) << row;
    EXPECT_GT(name, 20) << row;
  }
}

TEST(ReferencePathsTest, TheLegendTakesTheCornerWithFewestPoints) {
  const PathOverlay overlay({0, 0, 640, 400});
  const Rect area{0, 0, 513, 385};
  const std::vector<ReferencePath> one = {{"B.KAZ", {{500, 370}}}};
  const Rect size = LegendSize(one);
  const int right = 513 - 2 - size.width, bottom = 385 - 2 - size.height;
  struct Case {
    std::vector<Point> path;
    int x, y;
  };
  // Here right is 355 and bottom 363, so the reference point (500, 370) lies under the bottom
  // right corner in all four cases. The last case counts 2, 1, 2, 1, and the tie goes to the top
  // right.
  const Case cases[] = {
      {{}, 2, 2},                       // all free: top left
      {{{5, 5}}, right, 2},             // top left taken
      {{{5, 5}, {505, 5}}, 2, bottom},  // both top corners
      {{{5, 5}, {6, 6}, {505, 5}, {5, 380}, {6, 380}}, right, 2},  // fewest
  };
  for (const Case& c : cases) {
    const Rect r = PlaceLegend(one, c.path, overlay, area);
    EXPECT_EQ(r, (Rect{c.x, c.y, size.width, size.height})) << c.path.size();
  }
}

}  // namespace
}  // namespace kazmap::host
