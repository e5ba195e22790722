/*
 * Checks the playback marker's timing and its look separately. PlaybackAt is asked for moments
 * within, beyond and before a loop, and for inputs that have no answer. DrawPlaybackMarker is then
 * run on a small grey image, where chosen pixels are compared with the disc's circle formula and
 * the rest must stay grey outside PlaybackMarkerBox.
 */
#include "pictures/playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace kazmap::host {
namespace {

using editor::Point;

TEST(PlaybackTest, TheMarkerMovesFromPointToPointAndLoops) {
  // Two points a second: half a second a line, half a second's rest at
  // the last point, a loop of 1.5 s.
  const std::vector<Point> points = {{0, 0}, {10, 0}, {10, 20}};
  EXPECT_DOUBLE_EQ(PlaybackLoopSeconds(points.size(), 2), 1.5);
  struct Case {
    double seconds;
    PlaybackSpot spot;
  };
  // Time is reduced to one loop, then multiplied by the speed: 0.9 s gives 1.8, so the marker is
  // 0.8 of the way from point 1 to point 2, at y = 16. A time of -0.25 s wraps to 1.25 s, in the
  // rest at the last point, and 301.5 s is exactly 201 loops.
  const Case cases[] = {
      {0, {0, 0, 0}},       {0.25, {5, 0, 0}},  {0.5, {10, 0, 1}},
      {0.75, {10, 10, 1}},  {0.9, {10, 16, 1}}, {1.0, {10, 20, 2}},
      {1.4, {10, 20, 2}},   {1.5, {0, 0, 0}},   {1.75, {5, 0, 0}},
      {-0.25, {10, 20, 2}}, {-1.25, {5, 0, 0}}, {301.5, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::optional<PlaybackSpot> got = PlaybackAt(points, 2, c.seconds);
    ASSERT_TRUE(got.has_value()) << c.seconds;
    EXPECT_NEAR(got->x, c.spot.x, 1e-9) << c.seconds;
    EXPECT_NEAR(got->y, c.spot.y, 1e-9) << c.seconds;
    EXPECT_EQ(got->from, c.spot.from) << c.seconds;
  }
}

TEST(PlaybackTest, FewPointsOrNoSpeed) {
  const std::vector<Point> one = {{7, 9}};
  for (double t : {0.0, 0.1, 0.3, 100.0}) {
    // A single point is also the last one, so every moment falls in its rest.
    EXPECT_EQ(PlaybackAt(one, 4, t), (PlaybackSpot{7, 9, 0})) << t;
  }
  // A point repeated is a rest there.
  const std::vector<Point> same = {{3, 3}, {3, 3}, {8, 3}};
  EXPECT_EQ(PlaybackAt(same, 1, 0.5), (PlaybackSpot{3, 3, 0}));
  EXPECT_EQ(PlaybackAt(same, 1, 1.5), (PlaybackSpot{5.5, 3, 1}));
  EXPECT_FALSE(PlaybackAt({}, 4, 0));
  EXPECT_FALSE(PlaybackAt(one, 0, 0));
  EXPECT_FALSE(PlaybackAt(one, -1, 0));
  // NaN has no place in a loop, so it gives nothing, like a speed of 0.
  EXPECT_FALSE(PlaybackAt(one, 4, std::nan("")));
  EXPECT_EQ(PlaybackLoopSeconds(0, 4), 0);
  EXPECT_EQ(PlaybackLoopSeconds(500, 4), 125);
}

TEST(PlaybackTest, TheMarkerIsAGreenDiscRingedInDark) {
  struct Case {
    int radius;
    int x, y;
    pc98::Rgb want;
  };
  const pc98::Rgb grey{128, 128, 128};
  // For radius 3 the squared distance limits are 12 for green and 20 for dark: (22, 22) has 8,
  // (23, 23) has 18, and (24, 23) has 25 and stays grey.
  const Case cases[] = {
      {3, 20, 20, kPlaybackGreen},
      {3, 23, 20, kPlaybackGreen},
      {3, 20, 17, kPlaybackGreen},
      {3, 24, 20, kOutlineDark},
      {3, 20, 24, kOutlineDark},
      {3, 25, 20, grey},
      {3, 22, 22, kPlaybackGreen},
      {3, 23, 23, kOutlineDark},
      {3, 24, 23, grey},
      {1, 21, 20, kPlaybackGreen},
      {1, 22, 20, kOutlineDark},
      {1, 21, 21, kPlaybackGreen},  // r² + r: the small disc is a square
      {0, 21, 20, kPlaybackGreen},  // a radius below 1 is 1
  };
  for (const Case& c : cases) {
    // Three bytes a pixel takes the other branch of Canvas::Put than the 32-bit images do.
    Image image(PixelFormat::kRgb8);
    image.Reset(40, 40);
    std::memset(image.data(), 128,
                static_cast<std::size_t>(image.stride()) * 40);
    DrawPlaybackMarker(Canvas::Of(image), 20, 20, c.radius);
    EXPECT_EQ(image.At(c.x, c.y), c.want)
        << "radius " << c.radius << " at " << c.x << "," << c.y;
    // Nothing drawn outside its box.
    const Rect box = PlaybackMarkerBox(20, 20, c.radius);
    // The box includes the outline: for radius 3 it is 9 x 9, from 16 to 24 both ways.
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= box.x && y >= box.y && x < box.x + box.width &&
                            y < box.y + box.height;
        if (!inside) {
          ASSERT_EQ(image.At(x, y), grey) << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kazmap::host
