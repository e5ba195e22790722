#include "pc98/graphics_plane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace kazmap::pc98 {
namespace {

struct Pixel {
  int x, y, color;
};

struct FillCase {
  const char* what;
  int first_fill;          // -1: none, the plane as made
  std::vector<Pixel> set;  // set after it, in order
  int second_fill;         // then filled with this colour
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.what; }

class GraphicsFillTest : public testing::TestWithParam<FillCase> {};

// A fill leaves every pixel of the plane in its colour, however the pixels
// set before it leave the plane: the plane passes over the pixels it knows
// to hold the colour already.
TEST_P(GraphicsFillTest, LeavesEveryPixelInItsColour) {
  const FillCase& c = GetParam();
  GraphicsPlane g;
  if (c.first_fill >= 0) g.Fill(c.first_fill);
  for (const Pixel& p : c.set) g.Set(p.x, p.y, p.color);
  const std::uint64_t before = g.generation();
  g.Fill(c.second_fill);
  EXPECT_GT(g.generation(), before);
  const auto pixels = g.pixels();
  const std::uint8_t want = g.Stored(c.second_fill);
  const auto wrong = std::find_if(pixels.begin(), pixels.end(),
                                  [&](std::uint8_t v) { return v != want; });
  EXPECT_EQ(wrong, pixels.end())
      << "pixel " << (wrong - pixels.begin()) << " holds " << int{*wrong};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GraphicsFillTest,
    testing::Values(
        FillCase{"as made, filled alike", -1, {}, 0},
        FillCase{"as made, another colour", -1, {}, 4},
        FillCase{"one pixel off", -1, {{0, 0, 15}}, 0},
        FillCase{"one pixel off and back", -1, {{0, 0, 15}, {0, 0, 0}}, 0},
        FillCase{"one pixel twice", 3, {{5, 7, 1}, {5, 7, 2}}, 3},
        FillCase{"one pixel back, another off",
                 -1,
                 {{0, 0, 15}, {0, 0, 0}, {639, 399, 2}},
                 0},
        FillCase{"two pixels off", 2, {{1, 1, 5}, {638, 398, 6}}, 2},
        FillCase{"two pixels off, one back",
                 -1,
                 {{1, 1, 5}, {2, 1, 6}, {1, 1, 0}},
                 0},
        FillCase{"filled, a pixel off, another fill", 6, {{9, 9, 1}}, 1}),
    [](const testing::TestParamInfo<FillCase>& param) {
      std::string name;
      for (const char* p = param.param.what; *p != '\0'; ++p) {
        name += (*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9') ? *p : '_';
      }
      return name;
    });

}  // namespace
}  // namespace kazmap::pc98
