#include "frontend/pointer_gate.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kazmap::host {
namespace {

TEST(PointerGateTest, OnlyARealMotionCounts) {
  struct Case {
    const char* what;
    bool anchored;
    std::vector<std::pair<int, int>> places;  // the pointer at each event
    std::vector<bool> counts;
  } cases[] = {
      // The window appears under the still pointer; it enters; a click.
      {"a still pointer",
       true,
       {{640, 512}, {640, 512}, {640, 512}},
       {false, false, false}},
      // Moved once: that place and every one after it counts.
      {"a motion",
       true,
       {{640, 512}, {641, 512}, {641, 512}, {640, 512}},
       {false, true, true, true}},
      // Without an anchor the first place seen is it.
      {"no anchor",
       false,
       {{10, 20}, {10, 20}, {10, 21}},
       {false, false, true}},
  };
  for (const Case& c : cases) {
    PointerGate gate;
    if (c.anchored) gate.Anchor(640, 512);
    for (std::size_t i = 0; i < c.places.size(); ++i) {
      EXPECT_EQ(gate.Moved(c.places[i].first, c.places[i].second), c.counts[i])
          << c.what << " " << i;
    }
  }
}

TEST(PointerGateTest, AnAnchorMovesWithTheProgramsPointerUntilTheGateOpens) {
  PointerGate gate;
  gate.Anchor(100, 100);
  // The host pointer was put at the program's place: no motion.
  gate.Anchor(300, 200);
  EXPECT_FALSE(gate.Moved(300, 200));
  EXPECT_TRUE(gate.Moved(100, 100));
  // Once open it stays open.
  gate.Anchor(5, 5);
  EXPECT_TRUE(gate.Moved(5, 5));
  EXPECT_TRUE(gate.open());

  PointerGate unknown;
  unknown.Open();
  EXPECT_TRUE(unknown.Moved(7, 7));
}

}  // namespace
}  // namespace kazmap::host
