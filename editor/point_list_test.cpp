/*
 * Tests the point list on real run-time services, because a bad index ends the program instead of
 * returning an error. Each test passes its steps to Run, which gives back the ending, and list_
 * can still be inspected afterwards. Walked collects what the walk to the end mark visits, as a
 * check on the mark that is independent of the count.
 */
#include "editor/point_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/call_sites.h"
#include "pc98/machine.h"
#include "platform/services.h"
#include "tests/support/case_name.h"

namespace kazmap::editor {
namespace {

constexpr platform::CallSite kSite = kCapturePointsSite;

// The members are declared in the order they depend on each other: the services are built from the
// machine, and the list from the services' runtime.
class PointListTest : public ::testing::Test {
 protected:
  // Runs body on the run-time services and returns how the program ended.
  platform::Ending Run(const std::function<void(PointList&)>& body) {
    // A body that returns is ended by EndProgram; one that raises an error does not get that far,
    // and Run reports the error as the ending.
    return services_.Run([&] {
      body(list_);
      services_.runtime.EndProgram();
    });
  }
  // Reads list_, the same object a body receives as l, so it can be called in the middle of one.
  std::vector<Point> Walked() {
    std::vector<Point> out;
    list_.Walk([&](Point p) { out.push_back(p); }, kSite);
    return out;
  }

  // Console output to a sink: an error then makes no key prompt.
  void SetUp() override {
    machine_.console.RedirectOutput([](std::uint8_t) {});
  }

  pc98::Machine machine_;
  platform::Services services_{machine_};
  PointList list_{services_.runtime};
};

TEST_F(PointListTest, AppendRemoveAndWalkKeepTheEndMark) {
  Run([&](PointList& l) {
    l.ClearPoints(kSite);
    EXPECT_EQ(l.point_x()[0], -1);
    EXPECT_TRUE(Walked().empty());
    l.AppendPoint(240, 173, kSite);
    l.AppendPoint(10, 20, kSite);
    EXPECT_EQ(l.point_count(), 2.0f);
    EXPECT_EQ(l.point_x()[0], 240);
    EXPECT_EQ(l.point_x()[1], 10);
    EXPECT_EQ(l.point_x()[2], -1);
    EXPECT_EQ(l.point_y()[1], 20);
    EXPECT_EQ(l.RemoveLastPoint(kSite), (Point{10, 20}));
    EXPECT_EQ(l.point_count(), 1.0f);
    EXPECT_EQ(l.point_x()[1], -1);
    EXPECT_EQ(Walked(), (std::vector<Point>{{240, 173}}));
    EXPECT_EQ(l.RemoveLastPoint(kSite), (Point{240, 173}));
    EXPECT_EQ(l.point_x()[0], -1);
    EXPECT_TRUE(Walked().empty());
  });
}

// 500 points fill entries 0 to 499 and leave entry 500, the last of 501, for the end mark. A
// refused point must change neither the mark nor the count.
TEST_F(PointListTest, FullListRefusesTheNextPointAndStaysIntact) {
  Run([&](PointList& l) {
    l.ClearPoints(kSite);
    for (int i = 0; i < 500; ++i) {
      ASSERT_TRUE(l.AppendPoint(static_cast<std::int16_t>(i),
                                static_cast<std::int16_t>(i % 384), kSite));
    }
    EXPECT_EQ(l.point_x()[500], -1);
    EXPECT_FALSE(l.AppendPoint(7, 7, kSite));
    EXPECT_EQ(l.point_count(), 500.0f);
    EXPECT_EQ(l.point_x()[500], -1);
    const auto walked = Walked();
    ASSERT_EQ(walked.size(), 500u);
    EXPECT_EQ(walked[499], (Point{499, 499 % 384}));
    EXPECT_EQ(l.PointAt(250, kSite), (Point{250, 250}));
  });
}

// 1.5 and 2.5 both give 2, which rounding half up would not. The last two cases are the ends of
// the 16-bit range and must still pass.
TEST_F(PointListTest, IndexRoundsHalfToEven) {
  Run([&](PointList& l) {
    const platform::CallSite site = kSite;
    const struct {
      float value;
      std::int16_t index;
    } cases[] = {{0.5f, 0},   {1.5f, 2},         {2.5f, 2},
                 {2.4f, 2},   {2.6f, 3},         {-0.5f, 0},
                 {-1.5f, -2}, {32767.0f, 32767}, {-32768.0f, -32768}};
    for (const auto& c : cases) {
      EXPECT_EQ(l.ToIndex(c.value, site), c.index) << c.value;
    }
  });
}

// 32768 is the first whole number past the range, and the failure line is reached only if ToIndex
// returns.
TEST_F(PointListTest, IndexOutsideSixteenBitsIsError6) {
  const platform::Ending e = Run([&](PointList& l) {
    l.ToIndex(32768.0f, kSite);
    ADD_FAILURE() << "no error raised";
  });
  EXPECT_EQ(e, (platform::Ending{platform::Ending::Kind::kError, 6}));
}

// Takes the parameter interface alone, because TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class BadIndexTest : public PointListTest,
                     public ::testing::WithParamInterface<float> {};

TEST_P(BadIndexTest, IndexOutsideTheTablesIsError9BeforeAnyAccess) {
  const platform::Ending e = Run([&](PointList& l) {
    l.ClearPoints(kSite);
    l.AppendPoint(1, 2, kSite);
    l.PointAt(GetParam(), kSite);
    ADD_FAILURE() << "no error raised";
  });
  EXPECT_EQ(e, (platform::Ending{platform::Ending::Kind::kError, 9}));
  // The one point and the mark behind it must have survived the failed access.
  EXPECT_EQ(list_.point_x()[0], 1);
  EXPECT_EQ(list_.point_x()[1], -1);
}

// The index is checked after rounding: 501.5 becomes 502 and -0.6 becomes -1, both outside the
// tables, whereas -0.5 would round to 0 and be accepted.
INSTANTIATE_TEST_SUITE_P(Indices, BadIndexTest,
                         ::testing::Values(501.0f, -1.0f, 500.5f + 1.0f, -0.6f),
                         ::kazmap::testing::NamedAfterValue());

}  // namespace
}  // namespace kazmap::editor
