/*
 * Checks how ChangedRegions cuts the differences between two frames into rectangles. One test
 * plants single pixels in blank frames, so each expected box can be worked out by hand. The other
 * renders one machine twice with a pointer move in between, so the differences come from
 * RenderDisplay itself.
 */
#include "pictures/kept_picture.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc98/machine.h"
#include "pc98/registers.h"
#include "tests/support/picture_check.h"

namespace kazmap::host {
namespace {

using kazmap::testing::Blank;
using kazmap::testing::Paint;

TEST(ChangedRegionsTest, RunsOfChangedRowsAsWideAsTheirChanges) {
  const Image before = Blank();
  Image after = Blank();
  EXPECT_TRUE(ChangedRegions(before, after).empty());

  // Two separate places, and a third whose rows touch the second.
  Paint(after, 100, 50, 1, 0, 0);
  Paint(after, 110, 60, 1, 0, 0);
  Paint(after, 600, 200, 0, 1, 0);
  // Row 201 follows row 200 directly, so both pixels join one run although they lie 80 columns
  // apart: columns 520 to 600 give a box 81 wide and 2 high.
  Paint(after, 520, 201, 0, 0, 1);
  const std::vector<Rect> regions = ChangedRegions(before, after);
  ASSERT_EQ(regions.size(), 3u);
  EXPECT_EQ(regions[0], (Rect{100, 50, 1, 1}));
  EXPECT_EQ(regions[1], (Rect{110, 60, 1, 1}));
  EXPECT_EQ(regions[2], (Rect{520, 200, 81, 2}));

  // The corners of the frame.
  Image corners = Blank();
  Paint(corners, 0, 0, 9, 9, 9);
  Paint(corners, 639, 399, 9, 9, 9);
  const std::vector<Rect> edge = ChangedRegions(before, corners);
  ASSERT_EQ(edge.size(), 2u);
  EXPECT_EQ(edge[0], (Rect{0, 0, 1, 1}));
  EXPECT_EQ(edge[1], (Rect{639, 399, 1, 1}));

  // Nothing drawn yet: all of it.
  const Image empty(PixelFormat::kRgba8);
  // This image never got a size, so the sizes differ and the answer is the whole frame.
  const std::vector<Rect> all = ChangedRegions(empty, after);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], (Rect{0, 0, 640, 400}));
}

TEST(ChangedRegionsTest, MovingTheShownPointerChangesOnlyAroundIt) {
  pc98::Machine m;
  pc98::Registers show;
  show.ax = 1;
  m.Interrupt(0x33, show);
  m.graphics.Fill(1);  // so that the pointer's black outline shows too
  m.mouse.Move(100, 100);
  Image before, after;
  before.Reset(640, 400, PixelFormat::kRgba8);
  after.Reset(640, 400, PixelFormat::kRgba8);
  RenderDisplay(m, before);
  m.mouse.Move(300, 200);
  RenderDisplay(m, after);
  const std::vector<Rect> regions = ChangedRegions(before, after);
  ASSERT_EQ(regions.size(), 2u);
  // The rows at 100 and at 200 do not touch, so the place left and the place reached stay two
  // regions, the upper one first.
  EXPECT_EQ(regions[0], (Rect{100, 100, kPointerWidth, kPointerHeight}));
  EXPECT_EQ(regions[1], (Rect{300, 200, kPointerWidth, kPointerHeight}));
}

}  // namespace
}  // namespace kazmap::host
