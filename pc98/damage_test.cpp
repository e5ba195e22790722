#include "pc98/damage.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "pc98/machine.h"

namespace kazmap::pc98 {

void PrintTo(const DamageRect& r, std::ostream* os) {
  *os << "{" << r.x << ", " << r.y << ", " << r.width << ", " << r.height
      << "}";
}

namespace {

std::vector<DamageRect> Rects(const Damage& d) { return {d.begin(), d.end()}; }

// Whether the rectangles of d cover every pixel of r.
bool Covers(const Damage& d, const DamageRect& r) {
  if (d.all()) return true;
  for (int y = r.y; y < r.y + r.height; ++y) {
    for (int x = r.x; x < r.x + r.width; ++x) {
      bool in = false;
      for (const DamageRect& k : d) {
        in = in ||
             (x >= k.x && x < k.x + k.width && y >= k.y && y < k.y + k.height);
      }
      if (!in) return false;
    }
  }
  return true;
}

struct AddCase {
  const char* what;
  std::vector<DamageRect> added;
  std::vector<DamageRect> kept;
};

class DamageAddTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(DamageAddTest, KeepsWhatChangedCutToTheScreen) {
  Damage d;
  for (const DamageRect& r : GetParam().added) {
    d.Add(r.x, r.y, r.width, r.height);
  }
  EXPECT_FALSE(d.all());
  EXPECT_EQ(Rects(d), GetParam().kept);
  EXPECT_EQ(d.empty(), GetParam().kept.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamageAddTest,
    ::testing::Values(
        AddCase{"empty", {{5, 5, 0, 3}, {5, 5, 3, -1}}, {}},
        AddCase{
            "outside", {{-20, 10, 20, 5}, {640, 0, 5, 5}, {0, 400, 9, 9}}, {}},
        AddCase{"cut", {{-5, -6, 12, 19}}, {{0, 0, 7, 13}}},
        AddCase{"cut far",
                {{2000000000, 0, 2000000000, 10}, {630, 395, 99, 99}},
                {{630, 395, 10, 5}}},
        AddCase{"a line's pixels",
                {{7, 3, 1, 1}, {7, 4, 1, 1}, {7, 5, 1, 1}},
                {{7, 3, 1, 3}}},
        AddCase{"inside another",
                {{0, 0, 80, 16}, {8, 0, 8, 16}},
                {{0, 0, 80, 16}}},
        AddCase{"far apart",
                {{100, 50, 1, 1}, {300, 200, 1, 1}},
                {{100, 50, 1, 1}, {300, 200, 1, 1}}},
        // The pointer's boxes before and after a small move.
        AddCase{"close",
                {{100, 100, 12, 19}, {104, 103, 12, 19}},
                {{100, 100, 16, 22}}}),
    [](const ::testing::TestParamInfo<AddCase>& param_info) {
      std::string name = param_info.param.what;
      for (char& c : name) {
        if (c == ' ' || c == '\'') c = '_';
      }
      return name;
    });

TEST(DamageTest, StaysSmallAndStillCoversEverythingAdded) {
  Damage d;
  std::vector<DamageRect> added;
  for (int i = 0; i < 100; ++i) {
    const DamageRect r{(i * 97) % 630, (i * 61) % 390, 1 + i % 9, 1 + i % 7};
    d.Add(r.x, r.y, r.width, r.height);
    added.push_back(r);
    ASSERT_LE(d.count(), Damage::kMaxRects);
  }
  for (const DamageRect& r : added) EXPECT_TRUE(Covers(d, r));
}

TEST(DamageTest, AllCoversEverythingUntilCleared) {
  Damage d;
  d.Add(1, 1, 2, 2);
  d.AddAll();
  d.Add(3, 3, 2, 2);
  EXPECT_TRUE(d.all());
  EXPECT_FALSE(d.empty());
  EXPECT_EQ(d.count(), 0);
  d.Clear();
  EXPECT_TRUE(d.empty());
  EXPECT_FALSE(d.all());
  d.Add(3, 3, 2, 2);
  EXPECT_EQ(Rects(d), (std::vector<DamageRect>{{3, 3, 2, 2}}));
}

// What the machine's parts record as they change, and that writing what
// they hold records nothing and leaves their generation alone.
class MachineDamageTest : public ::testing::Test {
 protected:
  void Expect(const std::vector<DamageRect>& want) {
    EXPECT_FALSE(m_.damage.all());
    EXPECT_EQ(Rects(m_.damage), want);
    m_.damage.Clear();
  }
  void ExpectAll() {
    EXPECT_TRUE(m_.damage.all());
    m_.damage.Clear();
  }
  void Driver(std::uint16_t function) {
    Registers r;
    r.ax = function;
    m_.Interrupt(0x33, r);
  }

  Machine m_;
};

TEST_F(MachineDamageTest, TextCellsAtTheirScreenPlace) {
  m_.damage.Clear();
  // Row 2, column 3: x 16..23, y 16..31 in 25-line mode.
  m_.text.WriteSingle(2, 3, 'A', 7);
  Expect({{16, 16, 8, 16}});
  const std::uint8_t run[] = {'A', 'B', 'C'};
  const std::uint64_t g = m_.text.generation();
  m_.text.WriteSingle(2, 3, 'A', 7);  // the same again
  m_.text.WriteRun(2, 3, run, 1, 7);
  Expect({});
  EXPECT_EQ(m_.text.generation(), g);
  // Only from the first cell that differs.
  m_.text.WriteRun(2, 3, run, 3, 7);
  Expect({{24, 16, 16, 16}});
  m_.text.WriteRun(2, 3, run, 3, 7);
  Expect({});
  EXPECT_EQ(m_.text.generation(), g + 1);
  m_.text.WriteRun(2, 3, run, 3, 6);  // a new colour is a change
  Expect({{16, 16, 24, 16}});

  m_.text.WriteDouble(5, 10, 0x88, 0xEA, 7);
  Expect({{72, 64, 16, 16}});
  m_.text.WriteDouble(5, 10, 0x88, 0xEA, 7);
  Expect({});
  // Writing over the right half breaks the left one too.
  m_.text.WriteSingle(5, 11, 'x', 7);
  Expect({{72, 64, 16, 16}});
  EXPECT_EQ(m_.text.at(5, 10), (Cell{0x20, CellHalf::kSingle, 7}));

  m_.text.BlankRow(2);
  Expect({{0, 16, 640, 16}});
  m_.text.BlankRow(2);
  Expect({});
}

TEST_F(MachineDamageTest, ARunAtTheCursorRecordsItsFirstToItsLastChange) {
  // The coordinates row as the capture loop writes it from column 67.
  struct Step {
    const char* text;
    std::vector<DamageRect> want;
  };
  const Step steps[] = {
      // Columns 67 to 78: the blank at the end was there.
      {"X= 103 Y= 52 ", {{528, 112, 96, 16}}},
      {"X= 103 Y= 52 ", {}},                    // the same: nothing
      {"X= 106 Y= 52 ", {{568, 112, 8, 16}}},   // one digit, column 72
      {"X= 109 Y= 54 ", {{568, 112, 56, 16}}},  // columns 72 to 78
      {"X= 9 Y= 54 ", {{552, 112, 64, 16}}},    // shorter: columns 70 to 77
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    m_.text.SetCursor(8, 67);
    const std::uint64_t g = m_.text.generation();
    ASSERT_TRUE(m_.text.PutKnownPlainRun(s.text, 7));
    Expect(s.want);
    EXPECT_EQ(m_.text.generation(), s.want.empty() ? g : g + 1);
  }
}

TEST_F(MachineDamageTest, TwentyLineCellsAndScrolling) {
  Machine m({.lines = 20});
  m.damage.Clear();
  m.text.WriteSingle(20, 80, 'Z', 7);
  EXPECT_EQ(Rects(m.damage), (std::vector<DamageRect>{{632, 380, 8, 20}}));
  m.text.WriteSingle(19, 1, 'Y', 7);
  m.damage.Clear();
  m.text.ScrollTextArea();
  // Rows 1 to 18 take the rows below them, row 19 becomes blank; the
  // bottom line stays.
  EXPECT_TRUE(Covers(m.damage, {0, 0, 640, 380}));
  EXPECT_FALSE(Covers(m.damage, {0, 380, 640, 20}));
}

TEST_F(MachineDamageTest, GraphicsPixelsAndWholeScreenChanges) {
  m_.damage.Clear();
  m_.graphics.Set(10, 20, 6);
  Expect({{10, 20, 1, 1}});
  const std::uint64_t g = m_.graphics.generation();
  m_.graphics.Set(10, 20, 6);
  Expect({});
  EXPECT_EQ(m_.graphics.generation(), g);
  m_.graphics.SetPalette(3, m_.graphics.palette()[3]);
  Expect({});
  m_.graphics.SetPalette(3, {1, 2, 3});
  ExpectAll();
  m_.graphics.Fill(0);
  ExpectAll();
  m_.graphics.SetDisplay(true);  // already on
  Expect({});
  m_.graphics.SetDisplay(false);
  ExpectAll();
}

TEST_F(MachineDamageTest, ThePointersBoxesWhileItShows) {
  m_.damage.Clear();
  m_.mouse.Move(100, 50);  // hidden: nothing shows
  Expect({});
  Driver(1);
  Expect({{100, 50, 12, 19}});
  m_.mouse.Move(300, 200);
  Expect({{100, 50, 12, 19}, {300, 200, 12, 19}});
  m_.mouse.Move(300, 200);
  Expect({});
  m_.mouse.Move(639, 399);  // cut at the edge
  Expect({{300, 200, 12, 19}, {639, 399, 1, 1}});
  Driver(2);
  Expect({{639, 399, 1, 1}});
  Driver(2);  // hidden deeper: still hidden
  Expect({});
}

}  // namespace
}  // namespace kazmap::pc98
