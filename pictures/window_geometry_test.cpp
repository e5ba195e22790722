#include "pictures/window_geometry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kazmap::host {
namespace {

TEST(ChooseScaleTest, RequestedOrLargestThatFitsTheDesktop) {
  struct Case {
    int requested;
    Size desktop;
    bool aspect_4_3;
    int scale;
  };
  const Case cases[] = {
      // Asked for: kept when it fits, else the largest that does.
      {3, {2560, 1400}, false, 3},
      {3, {1920, 1080}, false, 2},  // 1200 rows do not fit 1080
      {3, {1920, 1240}, false, 3},  // exactly 1200 + 40
      {3, {1920, 1239}, false, 2},
      {3, {1919, 1400}, false, 2},  // one column short
      {3, {800, 600}, false, 1},
      {2, {1280, 990}, true, 1},  // 960 + 40 > 990 rows
      {8, {5120, 3240}, false, 8},
      {8, {5120, 3200}, false, 7},
      {1, {320, 200}, false, 1},    // never below 1
      {5, {0, 0}, false, 5},        // desktop unknown: as asked
      {0, {1920, 1050}, false, 2},  // 1200 rows would not fit
      {0, {1920, 1050}, true, 2},   // 960 rows fit, 1440 do not
      {0, {2560, 1400}, false, 3},  // 1280 + title bar fits
      {0, {1280, 1024}, false, 2},  // 800 + title bar fits
      {0, {1280, 840}, false, 2},   // exactly 800 + 40
      {0, {1280, 839}, false, 1},   // one short
      {0, {5120, 2880}, false, 7},  // width would allow 8, height 7
      {0, {800, 600}, false, 1},
      {0, {0, 0}, false, 1},  // desktop unknown
      {0, {100000, 100000}, false, kMaxScale},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseScale(c.requested, c.desktop, c.aspect_4_3), c.scale)
        << c.requested << " " << c.desktop.width << "x" << c.desktop.height
        << (c.aspect_4_3 ? " 4:3" : "");
  }
}

TEST(ChooseScaleTest, OneLineWhenTheRequestIsReduced) {
  EXPECT_EQ(ScaleReducedLine(3, 2, {1920, 1080}, false),
            "scale 3 (1920 x 1200) does not fit the desktop's usable "
            "1920 x 1080 with a title bar: the window opens at scale 2, the "
            "largest that fits");
  EXPECT_EQ(ScaleReducedLine(2, 1, {1280, 990}, true),
            "scale 2 (1280 x 960) does not fit the desktop's usable "
            "1280 x 990 with a title bar: the window opens at scale 1, the "
            "largest that fits");
  // Nothing to say when the request stands, or there was none.
  EXPECT_EQ(ScaleReducedLine(3, 3, {2560, 1400}, false), "");
  EXPECT_EQ(ScaleReducedLine(0, 2, {1920, 1080}, false), "");
}

TEST(PictureRectTest, FilledAtAnySizeWithTheShapeKept) {
  struct Case {
    Size window;
    bool aspect_4_3;
    Rect picture;
  };
  const Case cases[] = {
      {{640, 400}, false, {0, 0, 640, 400}},
      {{1280, 800}, false, {0, 0, 1280, 800}},
      {{1000, 700}, false, {0, 37, 1000, 625}},  // wider than 640 x 400
      {{1920, 1080}, false, {96, 0, 1728, 1080}},
      {{1920, 1080}, true, {240, 0, 1440, 1080}},
      {{1920, 1200}, false, {0, 0, 1920, 1200}},
      {{500, 333}, false, {0, 10, 500, 312}},
      {{0, 10}, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rect r = PictureRect(c.window, c.aspect_4_3, true);
    EXPECT_EQ(r, c.picture)
        << c.window.width << "x" << c.window.height << " gave " << r.x << ","
        << r.y << " " << r.width << "x" << r.height;
  }
}

TEST(PictureRectTest, WholeMultiplesCentredWithBars) {
  struct Case {
    Size window;
    bool aspect_4_3;
    Rect picture;
  };
  const Case cases[] = {
      {{640, 400}, false, {0, 0, 640, 400}},
      {{1280, 800}, false, {0, 0, 1280, 800}},
      {{1000, 700}, false, {180, 150, 640, 400}},   // scale 1 with bars
      {{1300, 900}, false, {10, 50, 1280, 800}},    // scale 2 with bars
      {{1279, 1000}, false, {319, 300, 640, 400}},  // one short of scale 2
      {{640, 480}, true, {0, 0, 640, 480}},
      {{1400, 1000}, true, {60, 20, 1280, 960}},
      // Smaller than the plane: the same shape, as large as fits.
      {{320, 400}, false, {0, 100, 320, 200}},
      {{640, 100}, false, {240, 0, 160, 100}},
      {{100, 10}, false, {42, 0, 16, 10}},
      {{1, 1}, false, {0, 0, 1, 1}},
      {{0, 0}, false, {0, 0, 0, 0}},
      {{-5, 300}, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rect r = PictureRect(c.window, c.aspect_4_3);
    EXPECT_EQ(r, c.picture)
        << c.window.width << "x" << c.window.height << " gave " << r.x << ","
        << r.y << " " << r.width << "x" << r.height;
  }
}

TEST(WindowToPlaneTest, MapsAndClampsAtScaleOneTwoAndTiny) {
  struct Case {
    Rect picture;
    int wx, wy;
    PlanePoint plane;
  };
  const Rect one{0, 0, 640, 400};
  const Rect two{10, 50, 1280, 800};  // 1300 x 900 window
  const Rect tiny{42, 0, 16, 10};     // 100 x 10 window
  const Case cases[] = {
      {one, 0, 0, {0, 0, true}},
      {one, 639, 399, {639, 399, true}},
      {one, 240, 173, {240, 173, true}},
      {one, 640, 400, {639, 399, false}},
      {one, -5, -5, {0, 0, false}},
      {one, 700, 100, {639, 100, false}},
      {two, 10, 50, {0, 0, true}},
      {two, 11, 51, {0, 0, true}},
      {two, 12, 52, {1, 1, true}},
      {two, 490, 396, {240, 173, true}},
      {two, 1289, 849, {639, 399, true}},
      {two, 1290, 849, {639, 399, false}},   // right bar
      {two, 5, 20, {0, 0, false}},           // top-left bars
      {two, 500, 20, {245, 0, false}},       // top bar keeps x
      {two, 2000, 5000, {639, 399, false}},  // far outside
      {tiny, 42, 0, {0, 0, true}},
      {tiny, 57, 9, {600, 360, true}},
      {tiny, 0, 5, {0, 200, false}},
      {Rect{}, 10, 10, {0, 0, false}},  // no picture at all
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowToPlane(c.picture, c.wx, c.wy), c.plane)
        << c.picture.width << "x" << c.picture.height << " at " << c.wx << ","
        << c.wy;
  }
}

TEST(PlaneToWindowTest, EveryPlanePixelComesBackThroughWindowToPlane) {
  const Rect pictures[] = {
      {0, 0, 640, 400},     // scale 1
      {10, 50, 1280, 800},  // scale 2 with bars
      {0, 0, 1920, 1200},   // scale 3
      {60, 20, 1280, 960},  // 4:3 at scale 2: rows stretched 6/5
      {0, 0, 640, 480},     // 4:3 at scale 1
  };
  for (const Rect& p : pictures) {
    for (int x = 0; x < 640; ++x) {
      const WindowPoint w = PlaneToWindow(p, x, 0);
      ASSERT_EQ(WindowToPlane(p, w.x, w.y).x, x) << p.width << " x " << x;
    }
    for (int y = 0; y < 400; ++y) {
      const WindowPoint w = PlaneToWindow(p, 0, y);
      ASSERT_EQ(WindowToPlane(p, w.x, w.y).y, y) << p.height << " y " << y;
      ASSERT_TRUE(WindowToPlane(p, w.x, w.y).inside);
    }
  }
  // At scale 2 the pixel (240, 173) starts at window (480, 346) + offset.
  EXPECT_EQ(PlaneToWindow({10, 50, 1280, 800}, 240, 173),
            (WindowPoint{490, 396}));
}

TEST(ChooseScaleTest, TheWindowManagersFrameCounts) {
  struct Case {
    int requested;
    Size desktop;
    FrameExtents frame;
    int scale;
  } cases[] = {
      // 1280 wide with a frame of a pixel each side: 1282 do not fit.
      {0, {1280, 1024}, {true, 1, 1, 20, 1}, 1},
      {0, {1282, 1024}, {true, 1, 1, 20, 1}, 2},
      {0, {1282, 820}, {true, 1, 1, 20, 1}, 1},
      {0, {1282, 821}, {true, 1, 1, 20, 1}, 2},
      // A known frame of nothing: no title bar's room either.
      {0, {1280, 800}, {true, 0, 0, 0, 0}, 2},
      {3, {1920, 1230}, {true, 0, 0, 30, 0}, 3},
      // Unknown: the title bar's room below, as before.
      {0, {1280, 839}, {}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseScale(c.requested, c.desktop, false, c.frame), c.scale)
        << c.desktop.width << "x" << c.desktop.height;
  }
  EXPECT_EQ(ScaleReducedLine(2, 1, {1280, 1024}, false, {true, 1, 1, 20, 1}),
            "scale 2 (1280 x 800) does not fit the desktop's usable 1280 x "
            "1024 with the window's frame: the window opens at scale 1, the "
            "largest that fits");
}

TEST(CellsTest, TheHostsGridOverThePicture) {
  const Rect scale2{0, 0, 1280, 800};
  EXPECT_EQ(CellsRect(scale2, 12, 8, 56, 8), (Rect{192, 256, 896, 256}));
  EXPECT_EQ(CellAt(scale2, 192, 256), (GridCell{12, 8, true}));
  EXPECT_EQ(CellAt(scale2, 191, 255), (GridCell{11, 7, true}));
  EXPECT_FALSE(CellAt(scale2, 1280, 10).inside);
  // Any size: every cell in the picture, each window pixel in one cell.
  const Rect odd{5, 38, 1001, 625};
  const Rect all = CellsRect(odd, 0, 0, kGridColumns, kGridRows);
  EXPECT_EQ(all, odd);
  for (int x = odd.x; x < odd.x + odd.width; x += 7) {
    const GridCell c = CellAt(odd, x, odd.y);
    const Rect r = CellsRect(odd, c.column, c.row, 1, 1);
    EXPECT_TRUE(x >= r.x && x < r.x + r.width) << x;
  }
}

TEST(LayOutWithStripTest, ThePictureAndTheStripAsOneBlock) {
  struct Case {
    Size window;
    bool fill;
    int rows;
    StripLayout layout;
  } cases[] = {
      {{1280, 800}, false, 0, {{0, 0, 1280, 800}, {}}},
      // Two rows of 16 pixels at scale 2 under the picture.
      {{1280, 864}, false, 2, {{0, 0, 1280, 800}, {0, 800, 1280, 64}}},
      // No room for scale 2 with the strip: scale 1, centred.
      {{1280, 800}, false, 2, {{320, 184, 640, 400}, {320, 584, 640, 32}}},
      // Filled (sharp): the block fills the height.
      {{1280, 864}, true, 2, {{0, 0, 1280, 800}, {0, 800, 1280, 64}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LayOutWithStrip(c.window, false, c.fill, c.rows), c.layout)
        << c.window.width << "x" << c.window.height << " " << c.rows;
  }
}

}  // namespace
}  // namespace kazmap::host
