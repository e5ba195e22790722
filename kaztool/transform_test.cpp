// The geometry of kaztool transform: the operations as the command line
// gives them, over small paths whose results are worked out by hand; the
// round trips; the ends and counts of resampling and smoothing; and every
// refusal.
#include "kaztool/transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"

namespace kazmap::kaztool {

// GoogleTest finds PrintTo by argument-dependent lookup, so this one stands outside the unnamed
// namespace below. With it a failed path comparison lists its points as (x, y).
void PrintTo(const Spot& s, std::ostream* os) {
  *os << "(" << s.x << ", " << s.y << ")";
}

namespace {

using Words = std::vector<std::pair<std::string, std::string>>;

// The operations as the command line names them, read and run in order.
Path RunWords(const Path& path, const Words& words) {
  // The operations are collected first and applied together at the end, so a word that refines an
  // earlier one can still change it.
  std::vector<Operation> ops;
  for (const auto& [name, value] : words) {
    std::string error;
    // An "about" is no operation of its own: it sets the fixed point of the operation read just
    // before it. It must therefore follow its scale in the list; as the first word it would call
    // back() on an empty vector, which is undefined.
    if (name == "about") {
      EXPECT_TRUE(ParseAbout(value, &ops.back(), &error)) << error;
      continue;
    }
    std::optional<Operation> op = ParseOperation(name, value, &error);
    EXPECT_TRUE(op) << error;
    // EXPECT_TRUE records the failure but does not leave the function, so this return keeps the
    // empty optional from being dereferenced below.
    if (!op) return {};
    ops.push_back(std::move(*op));
  }
  std::string refusal;
  // A refusal is reported as a failure with its text, and the caller then gets an empty path, so
  // its own comparison normally fails as well.
  const std::optional<Path> out = Apply(path, ops, &refusal);
  EXPECT_TRUE(out) << refusal;
  return out.value_or(Path{});
}

TEST(TransformTest, RoundingTakesHalvesAwayFromZero) {
  // The pairs 2.4999 and 2.5001 sit close on either side of a half. Whatever allowance the
  // rounding makes for products a hair short of a half, it has to be smaller than 0.0001, or
  // 2.4999 would become 3.
  const std::pair<double, double> cases[] = {
      {2.5, 3},
      {-2.5, -3},
      {0.5, 1},
      {-0.5, -1},
      {2.4999, 2},
      {2.5001, 3},
      {-0.4, 0},
      {7, 7},
      {-7.6, -8},
      // 0.7 x 45 and 0.7 x -365 in double precision: the halves 31.5 and
      // -255.5 a hair short.
      {0.7 * 45, 32},
      {0.7 * -365, -256},
  };
  for (const auto& [value, want] : cases) {
    EXPECT_EQ(RoundHalfAway(value), want) << value;
  }
}

// One row of the table: the words are run over the path "in", and the outcome must equal "want"
// point for point, in order and in number. The label is what a failure prints.
struct Case {
  const char* label;
  Path in;
  Words words;
  Path want;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class OperationTest : public ::testing::TestWithParam<Case> {};

// The comparison is exact because paths hold whole pixels. Where a scale, a resampling or a curve
// gives fractions, the rounding is part of what the row pins down.
TEST_P(OperationTest, GivesThePointsWorkedOutByHand) {
  const Case& c = GetParam();
  EXPECT_EQ(RunWords(c.in, c.words), c.want);
}

// Two opposite corners of the 512 x 384 area and a point between. Mirroring swaps 0 with 511
// across and 0 with 383 down, so a slip of one pixel shows at the corners.
const Path kEdges = {{0, 0}, {10, 20}, {511, 383}};
const Path kThree = {{100, 100}, {200, 150}, {300, 120}};
const Path kEll = {{0, 0}, {30, 0}, {30, 40}};  // 70 long
// Heights 2 and 8 over a flat base, so the tolerances 1, 3, 8 and 10 used below each fall on a
// chosen side of a bump or exactly on it.
const Path kBumps = {{0, 0}, {10, 2}, {20, 0}, {30, 8}, {40, 0}};
const Path kPeak = {{0, 0}, {100, 100}, {200, 0}};

// The wants follow from short sums. Mirror x is 511 - x, so 100 mirrored and moved by 10 gives
// 421, while moved first it gives 511 - 110 = 401. Halving about 255.5 takes 100 to 177.75, kept
// as 178. Eight points over 70 pixels lie 70 / 7 = 10 apart. A tolerance of 8 drops a point
// exactly 8 away. The turn back at x 100 stays because it is 50 from the end of the stretch 0 to
// 50, though it lies on the same line.
INSTANTIATE_TEST_SUITE_P(
    Paths, OperationTest,
    ::testing::Values(
        Case{"reverse",
             kEdges,
             {{"reverse", ""}},
             {{511, 383}, {10, 20}, {0, 0}}},
        Case{"mirror x",
             kEdges,
             {{"mirror", "x"}},
             {{511, 0}, {501, 20}, {0, 383}}},
        Case{"mirror y",
             kEdges,
             {{"mirror", "y"}},
             {{0, 383}, {10, 363}, {511, 0}}},
        Case{"move",
             kThree,
             {{"move", "5,-3"}},
             {{105, 97}, {205, 147}, {305, 117}}},
        // In the order given: mirrored then moved, or moved then mirrored.
        Case{"mirror then move",
             kThree,
             {{"mirror", "x"}, {"move", "10,0"}},
             {{421, 100}, {321, 150}, {221, 120}}},
        Case{"move then mirror",
             kThree,
             {{"move", "10,0"}, {"mirror", "x"}},
             {{401, 100}, {301, 150}, {201, 120}}},
        Case{"out and back",
             kEdges,
             {{"move", "600,-900"}, {"move", "-600,900"}},
             kEdges},
        // About (255.5, 191.5): 255 -> 254.5 -> 255, 256 -> 256.5 -> 257,
        // 0 -> -255.5 -> -256.
        Case{"scale about the middle",
             {{255, 191}, {256, 192}, {0, 0}},
             {{"scale", "2"}},
             {{255, 191}, {257, 193}, {-256, -192}}},
        Case{"scale down about the middle",
             kThree,
             {{"scale", "0.5"}},
             {{178, 146}, {228, 171}, {278, 156}}},
        Case{"scale -1,1 is mirror x",
             kEdges,
             {{"scale", "-1,1"}},
             {{511, 0}, {501, 20}, {0, 383}}},
        Case{"scale about a point",
             kThree,
             {{"scale", "2"}, {"about", "100,100"}},
             {{100, 100}, {300, 200}, {500, 140}}},
        Case{"scale each way",
             {{110, 60}},
             {{"scale", "3,0"}, {"about", "100,50"}},
             {{130, 50}}},
        Case{"scale halves",
             {{1, 3}, {5, 7}, {-5, 0}},
             {{"scale", "1.5"}, {"about", "0,0"}},
             {{2, 5}, {8, 11}, {-8, 0}}},
        Case{"scale a decimal half",
             {{45, 5}, {-365, 0}},
             {{"scale", "0.7"}, {"about", "0,0"}},
             {{32, 4}, {-256, 0}}},
        Case{"resample every 10",
             kEll,
             {{"resample", "8"}},
             {{0, 0},
              {10, 0},
              {20, 0},
              {30, 0},
              {30, 10},
              {30, 20},
              {30, 30},
              {30, 40}}},
        Case{"resample at the middle",
             kEll,
             {{"resample", "3"}},
             {{0, 0}, {30, 5}, {30, 40}}},
        Case{"resample the ends alone",
             kEll,
             {{"resample", "2"}},
             {{0, 0}, {30, 40}}},
        Case{"resample rounds",
             {{0, 0}, {10, 0}},
             {{"resample", "4"}},
             {{0, 0}, {3, 0}, {7, 0}, {10, 0}}},
        Case{"resample over a repeated point",
             {{0, 0}, {0, 0}, {20, 0}},
             {{"resample", "3"}},
             {{0, 0}, {10, 0}, {20, 0}}},
        Case{"resample one point",
             {{7, 9}},
             {{"resample", "3"}},
             {{7, 9}, {7, 9}, {7, 9}}},
        // B lies 2 from A-C; C 5.15 from A-D; D 8 from A-E.
        Case{"simplify keeps the far points",
             kBumps,
             {{"simplify", "3"}},
             {{0, 0}, {20, 0}, {30, 8}, {40, 0}}},
        Case{"simplify finely", kBumps, {{"simplify", "1"}}, kBumps},
        Case{"simplify exactly the distance",
             kBumps,
             {{"simplify", "8"}},
             {{0, 0}, {40, 0}}},
        Case{"simplify keeps a turn back",
             {{0, 0}, {100, 0}, {50, 0}},
             {{"simplify", "10"}},
             {{0, 0}, {100, 0}, {50, 0}}},
        Case{"simplify 0 drops repeats and straight runs",
             {{0, 0}, {5, 0}, {10, 0}, {10, 0}, {10, 7}},
             {{"simplify", "0"}},
             {{0, 0}, {10, 0}, {10, 7}}},
        Case{"simplify two points",
             {{0, 0}, {9, 9}},
             {{"simplify", "50"}},
             {{0, 0}, {9, 9}}},
        // Along a straight, evenly spaced path the curve is the line.
        Case{"smooth a line",
             {{0, 0}, {100, 0}, {200, 0}},
             {{"smooth", "5"}},
             {{0, 0}, {50, 0}, {100, 0}, {150, 0}, {200, 0}}},
        Case{"smooth two points",
             {{0, 0}, {90, 0}},
             {{"smooth", "4"}},
             {{0, 0}, {30, 0}, {60, 0}, {90, 0}}},
        Case{"smooth over a repeated point",
             {{0, 0}, {0, 0}, {90, 0}},
             {{"smooth", "4"}},
             {{0, 0}, {30, 0}, {60, 0}, {90, 0}}},
        // The curve is symmetric about x = 100: half its length is the peak.
        Case{"smooth through the peak", kPeak, {{"smooth", "3"}}, kPeak},
        Case{"smooth one place",
             {{5, 5}, {5, 5}},
             {{"smooth", "3"}},
             {{5, 5}, {5, 5}, {5, 5}}},
        Case{"simplify then resample",
             kBumps,
             {{"simplify", "10"}, {"resample", "5"}},
             {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}}}),
    ::kazmap::testing::NamedAfterValue());

// Parsing gives the join operation, and the test supplies the points of the other path itself, so
// B.KAZ is only a name here.
TEST(TransformTest, JoinPutsTheOtherPointsAfter) {
  std::string error;
  Operation join = *ParseOperation("join", "B.KAZ", &error);
  join.other = {{2, 2}, {3, 3}};
  std::string refusal;
  // The braces make a span of one operation. The point (2, 2) ends one path and starts the other,
  // and both copies must remain: joining removes no repeats.
  EXPECT_EQ(Apply({{1, 1}, {2, 2}}, {&join, 1}, &refusal),
            (Path{{1, 1}, {2, 2}, {2, 2}, {3, 3}}));
  // An empty first path is no error for Join; the result is just the other path.
  EXPECT_EQ(Join({}, {{4, 4}}), (Path{{4, 4}}));
}

TEST(TransformTest, EachTwiceGivesThePathBack) {
  const Path path = {{0, 0}, {511, 383}, {17, 300}, {256, 1}, {511, 0}};
  // Equality can be exact because these operations map whole pixels to whole pixels. Scaling by -1
  // about the middle gives 511 - x and 383 - y, so 17 goes to 494 and back to 17 with nothing lost
  // to rounding.
  for (const Words& words : {Words{{"reverse", ""}, {"reverse", ""}},
                             Words{{"mirror", "x"}, {"mirror", "x"}},
                             Words{{"mirror", "y"}, {"mirror", "y"}},
                             Words{{"scale", "-1"}, {"scale", "-1"}}}) {
    EXPECT_EQ(RunWords(path, words), path) << words[0].first;
  }
}

// The first and last points and the count, over paths of many shapes.
TEST(TransformTest, ResampleAndSmoothKeepTheEndsAndGiveTheCount) {
  // The third path repeats points in place, which gives steps of length zero, and it ends where it
  // began, as the loop does. Code that divided by a step's length, or measured from first to last
  // point, would go wrong on these.
  const Path paths[] = {
      {{3, 7}, {400, 20}, {20, 370}, {500, 380}},
      {{0, 0}, {511, 383}},
      {{10, 10}, {10, 10}, {200, 10}, {200, 10}, {10, 10}},  // out and back
      {{100, 100}, {300, 100}, {300, 300}, {100, 300}, {100, 100}},  // a loop
  };
  for (const Path& path : paths) {
    // 2 and 500 are the smallest and largest counts the options take; 3 and 17 lie between and
    // rarely divide a length evenly.
    for (const int count : {2, 3, 17, 500}) {
      for (const char* name : {"resample", "smooth"}) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(count));
        const Path out = RunWords(path, {{name, std::to_string(count)}});
        // This has to be an ASSERT: on an empty result front() and back() would be undefined.
        ASSERT_EQ(out.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(out.front(), path.front());
        EXPECT_EQ(out.back(), path.back());
      }
    }
  }
}

// Measures to the points of the path, not to the lines between them, so it says how near a curve
// passes only when the curve is sampled finely. An empty path gives the starting value 1e9.
double NearestTo(const Path& path, Spot s) {
  double nearest = 1e9;
  for (const Spot p : path) {
    nearest = std::min(nearest, std::hypot(p.x - s.x, p.y - s.y));
  }
  return nearest;
}

// The curve goes through every point (sampled finely, a sample lies near
// each), and rounds a corner where resampling keeps it straight.
TEST(TransformTest, SmoothPassesThroughThePointsAndRoundsTheCorners) {
  const Path path = {{0, 0}, {100, 50}, {200, 0}, {300, 100}, {250, 300}};
  // The straight legs add up to about 571 pixels, so 500 samples spread evenly lie a little over 1
  // pixel apart. Half a step plus at most 0.71 for rounding to whole pixels stays under the 1.5
  // allowed below.
  const Path fine = Smooth(path, 500);
  for (const Spot p : path) EXPECT_LT(NearestTo(fine, p), 1.5) << p.x;

  // Between (0, 0) and the peak (100, 100) the curve bulges above the
  // chord y = x, and its two halves mirror each other.
  const Path five = Smooth(kPeak, 5);
  // The lines below index up to five[3], so a wrong size has to end the test here.
  ASSERT_EQ(five.size(), 5u);
  // Of five samples the middle one falls at half the length, which by symmetry is the peak itself.
  // Samples 1 and 3 then lie equally far from it, so x turns into 200 - x and y is the same.
  EXPECT_EQ(five[2], (Spot{100, 100}));
  EXPECT_GT(five[1].y, five[1].x + 5);
  EXPECT_EQ(five[3], (Spot{200 - five[1].x, five[1].y}));
  // Resampling follows the chord instead: a quarter of the whole length is the middle of the first
  // leg, exactly (50, 50), with no bulge.
  EXPECT_EQ(Resample(kPeak, 5)[1], (Spot{50, 50}));

  // A sharp turn after a long straight: the centripetal curve swings less
  // than 2 pixels beyond the turn (x 102), where the uniform one (alpha 0)
  // swings 6 and the chordal one (alpha 1) 14.
  const Path turn = Smooth({{0, 0}, {100, 0}, {102, 0}, {102, 100}}, 500);
  int widest = 0;
  for (const Spot p : turn) widest = std::max(widest, p.x);
  // The lower bound shows that the curve does swing past x 102, the upper one that it keeps to the
  // centripetal spacing. The other two would reach about 108 and 116, well outside this range.
  EXPECT_GE(widest, 103);
  EXPECT_LE(widest, 104);
}

// An option, a value it must not take, and the full text of the error expected for it.
struct Refusal {
  std::string name;
  std::string value;
  std::string error;
};
void PrintTo(const Refusal& c, std::ostream* os) {
  *os << c.name << " " << c.value;
}

class ValueRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(ValueRefusalTest, IsOneLineNamingTheOption) {
  const Refusal& c = GetParam();
  std::string error;
  // ParseAbout writes into an operation that already exists, so a valid scale is made first. The
  // copy taken before the call shows whether a refused value has still altered it.
  if (c.name == "about") {
    Operation scale = *ParseOperation("scale", "2", &error);
    const Operation before = scale;
    EXPECT_FALSE(ParseAbout(c.value, &scale, &error));
    EXPECT_EQ(scale.about_x, before.about_x);
  } else {
    EXPECT_FALSE(ParseOperation(c.name, c.value, &error));
  }
  // The whole message is compared, so the wording, the limits and the quoted value are all fixed
  // by the table.
  EXPECT_EQ(error, c.error);
}

// These beginnings stop just after the opening quote; each row adds the refused value and the
// closing quote.
const std::string kMoveTakes =
    "--move takes DX,DY, two whole numbers from -1000000 to 1000000, not '";
const std::string kScaleTakes =
    "--scale takes F or F,G, numbers from -1000 to 1000, not '";
// Resample and smooth share this text, so it starts after the option's name, and the rows put the
// name in front.
const std::string kCountTakes = " takes a whole number from 2 to 500, not '";

// The rows cover a missing or extra number, a value one past its limit (1000001, 1001, 501) or one
// short of it (1), and an empty value. Others are spellings that a general number reader such as
// strtod accepts: 1e3, inf, nan, 0x10 and "2.". Passing values straight to such a reader would let
// them through.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueRefusalTest,
    ::testing::Values(
        Refusal{"mirror", "z", "--mirror takes x or y, not 'z'"},
        Refusal{"mirror", "X", "--mirror takes x or y, not 'X'"},
        Refusal{"move", "10", kMoveTakes + "10'"},
        Refusal{"move", "1,2,3", kMoveTakes + "1,2,3'"},
        Refusal{"move", "1.5,2", kMoveTakes + "1.5,2'"},
        Refusal{"move", "1e3,0", kMoveTakes + "1e3,0'"},
        Refusal{"move", "0,1000001", kMoveTakes + "0,1000001'"},
        Refusal{"move", ",5", kMoveTakes + ",5'"},
        Refusal{"scale", "two", kScaleTakes + "two'"},
        Refusal{"scale", "1,", kScaleTakes + "1,'"},
        Refusal{"scale", "1001", kScaleTakes + "1001'"},
        Refusal{"scale", "inf", kScaleTakes + "inf'"},
        Refusal{"scale", "0x10", kScaleTakes + "0x10'"},
        Refusal{"scale", "2.", kScaleTakes + "2.'"},
        Refusal{"scale", "+-2", kScaleTakes + "+-2'"},
        Refusal{"about", "1",
                "--about takes X,Y, two numbers from -1000000 "
                "to 1000000, not '1'"},
        Refusal{"resample", "1", "--resample" + kCountTakes + "1'"},
        Refusal{"resample", "501", "--resample" + kCountTakes + "501'"},
        Refusal{"resample", "3.0", "--resample" + kCountTakes + "3.0'"},
        Refusal{"smooth", "", "--smooth" + kCountTakes + "'"},
        Refusal{"simplify", "-1",
                "--simplify takes a distance in pixels from 0 to 1000000, "
                "not '-1'"},
        Refusal{"simplify", "nan",
                "--simplify takes a distance in pixels from 0 to 1000000, "
                "not 'nan'"}),
    ::kazmap::testing::NamedAfterValue());

TEST(TransformTest, NumbersTakeASignAndAPoint) {
  std::string error;
  const struct {
    const char* value;
    // A single number serves both directions, so "2" gives 2 and 2. Leading zeros do not change
    // the base, digits before the point may be left out, and -0 passes as 0 because the two
    // compare equal as doubles.
    double f, g;
  } cases[] = {{"2", 2, 2}, {"+1.5,-.25", 1.5, -0.25}, {"007,-0", 7, 0}};
  for (const auto& c : cases) {
    const std::optional<Operation> op =
        ParseOperation("scale", c.value, &error);
    ASSERT_TRUE(op) << error;
    EXPECT_EQ(op->a, c.f);
    EXPECT_EQ(op->b, c.g);
  }
}

TEST(TransformTest, APointSentTooFarOrAnEmptyPathIsRefused) {
  std::string error, refusal;
  const Operation far = *ParseOperation("move", "1000000,0", &error);
  const Operation twice[] = {far, far};
  // The limit itself is allowed: 0 + 1000000 is accepted. In the next call the point at 5 lands on
  // 1000005 and is refused, and the message counts points from 1.
  EXPECT_TRUE(Apply({{0, 0}}, {twice, 1}, &refusal));
  EXPECT_FALSE(Apply({{5, 5}, {0, 0}}, twice, &refusal));
  EXPECT_EQ(refusal,
            "--move 1000000,0 puts point 1 more than 1000000 pixels away");
  Operation scale = *ParseOperation("scale", "1000", &error);
  ASSERT_TRUE(ParseAbout("0,0", &scale, &error));
  // Scaling about (0, 0) leaves the first point where it is, while 1001 x 1000 = 1001000 goes over
  // the limit, so point 2 is named. The refusal repeats both the scale and its --about as they
  // were given.
  EXPECT_FALSE(Apply({{0, 0}, {0, 1001}}, {&scale, 1}, &refusal));
  EXPECT_EQ(refusal,
            "--scale 1000 --about 0,0 puts point 2 more than 1000000 pixels "
            "away");
  // With no points there is no place to take ten samples from, so both operations refuse an empty
  // path.
  for (const char* name : {"resample", "smooth"}) {
    const Operation op = *ParseOperation(name, "10", &error);
    EXPECT_FALSE(Apply({}, {&op, 1}, &refusal));
    EXPECT_EQ(refusal,
              "--" + std::string(name) + " 10: the path has no points");
  }
}

TEST(TransformTest, TheResultMustFitAFile) {
  std::string refusal;
  // Two corners that just fit, then one point a single pixel past the right edge and one outside
  // both ways. Only the first misfit, point 3, is reported.
  const Path outside = {{0, 0}, {511, 383}, {512, 10}, {-1, -1}};
  EXPECT_FALSE(FilePoints(outside, false, &refusal));
  EXPECT_EQ(refusal,
            "point 3 at (512, 10) is outside 0-511 x 0-383 (--clamp puts it "
            "on the edge)");
  EXPECT_FALSE(FilePoints({{3, 384}}, false, &refusal));
  EXPECT_EQ(refusal,
            "point 1 at (3, 384) is outside 0-511 x 0-383 (--clamp puts it "
            "on the edge)");
  // Clamping moves each coordinate separately to the nearest edge: (512, 10) keeps its 10, and
  // (-1, -1) becomes (0, 0).
  EXPECT_EQ(
      FilePoints(outside, true, &refusal),
      (std::vector<editor::Point>{{0, 0}, {511, 383}, {511, 10}, {0, 0}}));

  EXPECT_EQ(FilePoints(Path(500, {1, 1}), false, &refusal)->size(), 500u);
  // Clamping is on here to show that it helps only with positions; a path with too many points is
  // refused all the same.
  EXPECT_FALSE(FilePoints(Path(501, {1, 1}), true, &refusal));
  EXPECT_EQ(refusal, "the result has 501 points; a file holds at most 500");
  // An empty path is a valid result. The comparison needs an optional holding an empty vector, so
  // a refusal, which holds nothing, would fail it.
  EXPECT_EQ(FilePoints({}, false, &refusal), std::vector<editor::Point>{});
}

}  // namespace
}  // namespace kazmap::kaztool
