/*
 * Checks the screen surface against a simulated machine: cursor placement, character output and
 * scrolling, pixels and lines, palettes, and the console bytes of set-up and restore. Tests built
 * on SurfaceTest share a fixture that is already set up and cleared, while the table-driven ones
 * build a Rig of their own for each case, so that no state passes between cases. Text output is
 * checked by running the same text through the whole-string and the byte-by-byte path and
 * comparing the planes, since the fast path must not be told from the slow one by its result.
 */
#include "platform/surface.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "pc98/graphics_plane.h"
#include "pc98/machine.h"
#include "pc98/sjis.h"
#include "pc98/text_plane.h"
#include "platform/keyboard.h"
#include "platform/services.h"
#include "platform/services_test_support.h"
#include "tests/support/case_name.h"

namespace kazmap::platform {
namespace {

using services_testing::CellRow;
using services_testing::CharKey;
using services_testing::EndingOf;
using services_testing::ErrorEnding;
using services_testing::kSite;
using services_testing::Padded;
using services_testing::Rig;

// Lets expected text stand readable in the source while comparisons are made on the Shift-JIS
// bytes that the text plane holds.
std::string Sjis(std::string_view utf8) { return pc98::Utf8ToSjis(utf8); }

pc98::MachineConfig Lines(int lines, int colors = 16) {
  pc98::MachineConfig c;
  c.lines = lines;
  c.colors = colors;
  return c;
}

// A surface set up and cleared, as the editor finds it after its first
// screen clear.
class SurfaceTest : public ::testing::Test {
 protected:
  // InitSurface has to come first, as ClearScreen blanks the number of rows found there.
  // ClearScreen also counts as the first use, so tests on this fixture start with the inline paths
  // of the surface already open.
  explicit SurfaceTest(int lines = 25) : rig_(Lines(lines)) {
    surface_.InitSurface();
    surface_.ClearScreen();
  }

  // Every row of the text plane, cell by cell.
  std::vector<std::string> Screen() const {
    std::vector<std::string> rows;
    // Goes by the plane's own row count rather than the surface's, so the comparison does not
    // depend on the line mode that the surface detected.
    for (int r = 1; r <= rig_.machine->text.rows(); ++r) {
      rows.push_back(CellRow(rig_.machine->text, r));
    }
    return rows;
  }
  // Writes "row N" at the start of every row, the bottom line included.
  void LabelRows() {
    // The labels are at most six characters long, so none reaches column 80 and writing the bottom
    // row scrolls nothing. The cursor is left on the bottom row; tests place it anew before they
    // act.
    for (int r = 1; r <= surface_.rows(); ++r) {
      surface_.LocateCursor(static_cast<std::int16_t>(r), 1, kSite);
      surface_.PutString("row " + std::to_string(r));
    }
  }
  // The picture LabelRows should leave behind. Scroll tests edit this copy by hand, with row r at
  // index r - 1, and compare it with Screen().
  std::vector<std::string> LabelledScreen() const {
    std::vector<std::string> rows;
    for (int r = 1; r <= surface_.rows(); ++r) {
      rows.push_back(Padded("row " + std::to_string(r)));
    }
    return rows;
  }
  void ExpectCursor(int row, int col) const {
    EXPECT_EQ(surface_.cursor_row(), row);
    EXPECT_EQ(surface_.cursor_col(), col);
  }
  void Locate(int row, int col) {
    surface_.LocateCursor(static_cast<std::int16_t>(row),
                          static_cast<std::int16_t>(col), kSite);
  }
  void PutBytes(std::string_view bytes) {
    for (char c : bytes) surface_.PutChar(static_cast<std::uint8_t>(c));
  }

  Rig rig_;
  // Refers into rig_, so it must stay declared after it: members are initialised in the order of
  // their declaration.
  Surface& surface_ = rig_.services->surface;
};

// The same fixture on a 20-line machine, where the text area is rows 1 to 19 and the bottom line
// is row 20.
class Surface20Test : public SurfaceTest {
 protected:
  Surface20Test() : SurfaceTest(20) {}
};

// --- LocateCursor ---------------------------------------------------------

struct LocateCase {
  int lines;
  // Held as int and narrowed to 16 bits at the call, so the values must stay within -32768 to
  // 32767 to arrive as written.
  int row, col;
  bool accepted;
};
// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so it has
// to stay in the namespace of the struct.
void PrintTo(const LocateCase& c, std::ostream* os) {
  *os << c.lines << " lines, row " << c.row << " col " << c.col;
}

class LocateCursorTest : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateCursorTest, AcceptsTheRangeAndRaisesErrorFiveOutsideIt) {
  const LocateCase& c = GetParam();
  Rig rig(Lines(c.lines));
  // Console output to a sink: the report does not move the text cursor and
  // no key prompt is made, so the cursor after the error is the one the
  // failing placement found.
  std::string out;
  rig.m().console.RedirectOutput(
      [&out](std::uint8_t b) { out += static_cast<char>(b); });
  Surface& s = rig.f().surface;
  s.InitSurface();
  s.ClearScreen();
  // A known place that no case in the table asks for: a refused placement must leave the cursor at
  // 3, 7, and an accepted one must move it away.
  s.LocateCursor(3, 7, kSite);
  // EndingOf runs the lambda and hands back how it ended. The error leaves the lambda before the
  // throw is reached, so the two outcomes give different endings.
  const Ending e = EndingOf([&] {
    s.LocateCursor(static_cast<std::int16_t>(c.row),
                   static_cast<std::int16_t>(c.col), kSite);
    throw ProgramEnded{};  // accepted: a normal ending stands for "no error"
  });
  if (c.accepted) {
    EXPECT_EQ(e, Ending{});
    EXPECT_EQ(s.cursor_row(), c.row);
    EXPECT_EQ(s.cursor_col(), c.col);
  } else {
    EXPECT_EQ(e, ErrorEnding(5));
    EXPECT_EQ(s.cursor_row(), 3);
    EXPECT_EQ(s.cursor_col(), 7);
    // The message is looked for as Shift-JIS within all the console output, since the report holds
    // more than this one line.
    EXPECT_NE(out.find(Sjis("引数が許される範囲ではありません(ERR=5)")),
              std::string::npos);
  }
}

// Each limit is tried on both sides. With 25 lines, row 25 is accepted and row 26 refused; with 20
// lines, row 20 is accepted and row 21 refused. The largest values sit at the ends of the 16-bit
// range.
INSTANTIATE_TEST_SUITE_P(
    Ranges, LocateCursorTest,
    ::testing::Values(
        LocateCase{25, 1, 1, true}, LocateCase{25, 1, 80, true},
        LocateCase{25, 24, 80, true}, LocateCase{25, 25, 1, true},
        LocateCase{25, 25, 80, true}, LocateCase{25, 26, 1, false},
        LocateCase{25, 0, 1, false}, LocateCase{25, 1, 0, false},
        LocateCase{25, 1, 81, false}, LocateCase{25, -1, 1, false},
        LocateCase{25, 1, -1, false}, LocateCase{25, 4096, 1, false},
        LocateCase{25, 1, 4096, false}, LocateCase{25, -32768, 1, false},
        LocateCase{25, 32767, 32767, false}, LocateCase{20, 19, 80, true},
        LocateCase{20, 20, 1, true}, LocateCase{20, 21, 1, false},
        LocateCase{20, 22, 1, false}, LocateCase{20, 25, 1, false},
        LocateCase{20, 0, 0, false}),
    ::kazmap::testing::NamedAfterValue());

TEST_F(SurfaceTest, FailedPlacementReportsWhereTheCursorWas) {
  // Console output shows at the surface's cursor: the report starts with a
  // line end from the place the cursor kept, not from the refused one.
  Locate(5, 10);
  // The key is queued before the error is raised because here, with the output not redirected, the
  // report prompts for one.
  rig_.host.ThenKey(CharKey(' '));
  EXPECT_EQ(EndingOf([&] { Locate(26, 1); }), ErrorEnding(5));
  EXPECT_EQ(CellRow(rig_.m().text, 5), Padded(""));
  EXPECT_EQ(CellRow(rig_.m().text, 6),
            Padded(Sjis("引数が許される範囲ではありません(ERR=5)")));
  // MatchesRegex has to match the whole row: the text up to the end of the address takes 59
  // columns, and the 21 blanks fill it to 80.
  EXPECT_THAT(CellRow(rig_.m().text, 7),
              ::testing::MatchesRegex("line=\\[No line number\\]  "
                                      "module=KAZMAP   at address "
                                      "[0-9A-F]{4}:[0-9A-F]{4} {21}"));
}

// --- Line ends, scrolling and the bottom line -----------------------------

TEST_F(SurfaceTest, LineEndOnRow24ScrollsTheTextAreaOnly) {
  for (std::uint8_t end : {std::uint8_t{0x0D}, std::uint8_t{0x0A}}) {
    SCOPED_TRACE(int{end});
    // Puts the screen back to the same start for the second byte, since the first pass has already
    // scrolled it.
    surface_.ClearScreen();
    LabelRows();
    Locate(24, 12);
    surface_.PutChar(end);
    // Erasing the first entry moves the rest up by one, which leaves the old row 25 at index 23.
    // The insertion at index 23 makes row 24 blank and pushes the bottom line back to index 24,
    // where it was.
    std::vector<std::string> want = LabelledScreen();
    want.erase(want.begin());                    // row 1 is lost
    want.insert(want.begin() + 23, Padded(""));  // row 24 blank
    EXPECT_EQ(Screen(), want);
    ExpectCursor(24, 1);
  }
}

TEST_F(SurfaceTest, LineEndOnTheBottomLineScrollsAndGoesToRow24) {
  LabelRows();
  // From the bottom line the cursor goes up to row 24, the last row of the text area, so the
  // result is the same as for a line end on row 24.
  Locate(25, 30);
  surface_.PutChar(0x0D);
  std::vector<std::string> want = LabelledScreen();
  want.erase(want.begin());
  want.insert(want.begin() + 23, Padded(""));
  EXPECT_EQ(Screen(), want);
  ExpectCursor(24, 1);
}

TEST_F(SurfaceTest, LineEndAboveRow24MovesDownAndErasesNothing) {
  LabelRows();
  Locate(10, 3);
  surface_.PutChar(0x0D);
  // Rows 10 and 11 both hold labels, so a line end that erased the rest of its row or the row it
  // enters would show here.
  EXPECT_EQ(Screen(), LabelledScreen());
  ExpectCursor(11, 1);
}

TEST_F(Surface20Test, TwentyLinesScrollRows1To19AndKeepRow20) {
  LabelRows();
  EXPECT_EQ(surface_.rows(), 20);
  Locate(20, 5);
  surface_.PutChar(0x0D);
  std::vector<std::string> want = LabelledScreen();
  want.erase(want.begin());
  // Index 18 is row 19, the last row that scrolls in this mode; the old row 20 moves back to index
  // 19 and so keeps its place.
  want.insert(want.begin() + 18, Padded(""));
  EXPECT_EQ(Screen(), want);
  ExpectCursor(19, 1);
}

// A case of the character output: text written from a place, where the
// cursor ends and what the rows touched hold then.
struct OutputCase {
  const char* name;
  int row, col;
  std::string before;  // written first from (row, col) on, Shift-JIS
  int row2, col2;      // then the cursor goes here (0: stays)
  std::string text;    // and this is written
  // The column may be 81: after a character in column 80 the cursor waits past the edge, and the
  // wrap happens only when another character comes.
  int end_row, end_col;
  // Rows from `first_row` on, cell by cell.
  int first_row;
  // Neighbouring rows may be listed too, to show that they stayed as they were or that a scroll
  // moved them.
  std::vector<std::string> rows;
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class CharacterOutputTest : public ::testing::TestWithParam<OutputCase> {};

// The wrap cases turn on how many cells are left. A double-byte character needs two, so at column
// 80 it moves whole to columns 1 and 2 of the next row and leaves the cursor at column 3; at
// column 79 it fits and the cursor waits at 81.
std::vector<OutputCase> OutputCases() {
  const std::string a = Sjis("あ"), i = Sjis("い"), u = Sjis("う");
  const std::string full80(80, 'x');
  // The overwriting cases never leave half a double-byte character standing. With two of them in
  // columns 1 to 4, an x put at column 2 replaces a right half, so column 1 turns blank while
  // columns 3 and 4 keep theirs. In the bottom line case the full row 25 stays, and the z that
  // would follow it lands on row 24.
  return {
      {"ExactlyToColumn80ThenLineEnd",
       5,
       1,
       "",
       0,
       0,
       full80 + "\r",
       6,
       1,
       5,
       {full80, Padded("")}},
      {"ExactlyToColumn80WaitsPastTheEdge",
       5,
       1,
       "",
       0,
       0,
       full80,
       5,
       81,
       5,
       {full80, Padded("")}},
      {"WrapOnlyWhenTheNextCharacterComes",
       5,
       1,
       "",
       0,
       0,
       full80 + "yz",
       6,
       3,
       5,
       {full80, Padded("yz")}},
      {"PanelTextFromColumn66OfRow24",
       24,
       66,
       "",
       0,
       0,
       "Next No. 1    ",
       24,
       80,
       23,
       {Padded(""), Padded("Next No. 1    ", 66), Padded("")}},
      {"DoubleByteAtColumn80GoesToTheNextRow",
       3,
       80,
       "Q",
       3,
       80,
       a,
       4,
       3,
       3,
       {Padded("Q", 80), Padded(a)}},
      {"DoubleByteAtColumn81GoesToTheNextRow",
       3,
       1,
       full80,
       0,
       0,
       a,
       4,
       3,
       3,
       {full80, Padded(a)}},
      {"DoubleByteAtColumn79Fits",
       3,
       79,
       "",
       0,
       0,
       a,
       3,
       81,
       3,
       {Padded(a, 79), Padded("")}},
      {"SingleOverRightHalfBlanksTheLeftHalf",
       2,
       1,
       a + i,
       2,
       2,
       "x",
       2,
       3,
       2,
       {Padded(" x" + i)}},
      {"SingleOverLeftHalfBlanksTheRightHalf",
       2,
       1,
       a + i,
       2,
       3,
       "y",
       2,
       4,
       2,
       {Padded(a + "y ")}},
      {"DoubleOverTwoHalvesBlanksBothOthers",
       2,
       1,
       a + i,
       2,
       2,
       u,
       2,
       4,
       2,
       {Padded(" " + u + " ")}},
      {"DoubleOverItselfShiftedByOne",
       2,
       1,
       a,
       2,
       2,
       i,
       2,
       4,
       2,
       {Padded(" " + i)}},
      {"ShorterTextLeavesTheOldEndStanding",
       7,
       1,
       "ABCDEFGH",
       7,
       1,
       "12",
       7,
       3,
       7,
       {Padded("12CDEFGH")}},
      {"SixteenBytesFromColumn65FillTheRow",
       9,
       65,
       "",
       0,
       0,
       "[" + Sjis("ＫＡＺくん空間") + "]",
       9,
       81,
       9,
       {Padded("[" + Sjis("ＫＡＺくん空間") + "]", 65), Padded("")}},
      {"HalfWidthKanaAreSingleCells",
       1,
       1,
       "",
       0,
       0,
       Sjis("ｶﾅ"),
       1,
       3,
       1,
       {Padded(Sjis("ｶﾅ"))}},
      {"PastTheEdgeOnTheBottomLineScrolls",
       25,
       1,
       "",
       0,
       0,
       full80 + "z",
       24,
       2,
       23,
       {Padded(""), Padded("z"), full80}},
  };
}

// Writes `text` either byte by byte or as one string; both must agree.
void RunOutputCase(const OutputCase& c, bool whole) {
  Rig rig;
  Surface& s = rig.f().surface;
  s.InitSurface();
  s.ClearScreen();
  s.LocateCursor(static_cast<std::int16_t>(c.row),
                 static_cast<std::int16_t>(c.col), kSite);
  s.PutString(c.before);
  // Without a second place the text goes on from where `before` ended, which is how the case at
  // column 81 gets its start.
  if (c.row2 != 0) {
    s.LocateCursor(static_cast<std::int16_t>(c.row2),
                   static_cast<std::int16_t>(c.col2), kSite);
  }
  if (whole) {
    s.PutString(c.text);
  } else {
    for (char ch : c.text) s.PutChar(static_cast<std::uint8_t>(ch));
  }
  EXPECT_EQ(s.cursor_row(), c.end_row);
  EXPECT_EQ(s.cursor_col(), c.end_col);
  std::vector<std::string> got;
  for (std::size_t k = 0; k < c.rows.size(); ++k) {
    got.push_back(CellRow(rig.m().text, c.first_row + static_cast<int>(k)));
  }
  EXPECT_EQ(got, c.rows);
}

// Both tests run the same table with the same expected rows, so a difference between the two
// output paths fails one of them.
TEST_P(CharacterOutputTest, ByteByByte) { RunOutputCase(GetParam(), false); }
TEST_P(CharacterOutputTest, AsOneString) { RunOutputCase(GetParam(), true); }

// GoogleTest needs these names to be unique and made of letters, digits and underscores, so each
// `name` in the table must keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, CharacterOutputTest,
                         ::testing::ValuesIn(OutputCases()),
                         [](const auto& p) { return p.param.name; });

TEST_F(SurfaceTest, StringAndBytesGiveTheSameScreenEverywhere) {
  // The one-store path of PutString against the byte-by-byte path, over
  // strings and places that take each side of its test.
  const std::vector<std::string> texts = {"Next No. 1    ",
                                          "X= 240 Y= 173 ",
                                          std::string(81, 'w'),
                                          "\x7f\x80",
                                          Sjis("ｱｲｳ漢字abc"),
                                          "ab\rcd",
                                          "",
                                          "x\xa0y"};
  // The 14-character strings fit at 24,66, where they end in column 79, but not at 25,70, where
  // only 11 cells are left. The same string thus takes the fast path at one place and the slow one
  // at another.
  const int places[][2] = {{1, 1}, {24, 66}, {24, 80}, {25, 70}, {12, 79}};
  for (const std::string& t : texts) {
    for (const auto& p : places) {
      SCOPED_TRACE(t + " at " + std::to_string(p[0]) + "," +
                   std::to_string(p[1]));
      Rig one, two;
      // Both machines get the same old contents, so that damage to them shows. For example, 81
      // letters from 1,1 put the last one on the left half of the first double-byte character in
      // row 2.
      for (Rig* r : {&one, &two}) {
        r->f().surface.InitSurface();
        r->f().surface.ClearScreen();
        r->f().surface.LocateCursor(2, 1, kSite);
        r->f().surface.PutString(Sjis("あいうえお"));
        r->f().surface.LocateCursor(24, 1, kSite);
        r->f().surface.PutString(std::string(80, '-'));
        r->f().surface.LocateCursor(static_cast<std::int16_t>(p[0]),
                                    static_cast<std::int16_t>(p[1]), kSite);
      }
      one.f().surface.PutString(t);
      for (char ch : t) two.f().surface.PutChar(static_cast<std::uint8_t>(ch));
      for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(CellRow(one.m().text, row), CellRow(two.m().text, row))
            << row;
      }
      EXPECT_EQ(one.m().text.cursor_row(), two.m().text.cursor_row());
      EXPECT_EQ(one.m().text.cursor_col(), two.m().text.cursor_col());
    }
  }
}

TEST_F(SurfaceTest, RewritingWhatTheCellsHoldAgreesWithTheBytesOneByOne) {
  // The status rows are written again on every pass with what they hold:
  // that path only compares. Cells that look the same but are not (another
  // colour, half of a double-byte character, a control or lead byte held
  // as a character) and a lead byte pending must still be written.
  struct Case {
    const char* name;
    // Writes cells straight into the plane, past the surface, so that a case can hold contents
    // that normal output would not produce. As a plain function pointer it takes only lambdas
    // without captures.
    void (*arrange)(pc98::TextPlane&);
    int col;  // of row 10, where the text goes
    std::string text;
  };
  const std::vector<Case> cases = {
      {"the same plain text",
       [](pc98::TextPlane& t) {
         // Colour 7 is the one the surface writes with, so these cells already equal what the
         // string would store.
         for (int i = 0; i < 4; ++i) t.WriteSingle(10, 67 + i, "X=12"[i], 7);
       },
       67, "X=12"},
      {"the same bytes in another colour",
       [](pc98::TextPlane& t) {
         // The characters match but colour 5 does not, so a comparison by character code alone
         // would wrongly leave these cells alone.
         for (int i = 0; i < 2; ++i) t.WriteSingle(10, 67 + i, "X="[i], 5);
       },
       67, "X="},
      {"the right half of a double-byte character",
       [](pc98::TextPlane& t) { t.WriteDouble(10, 66, 0x82, 'A', 7); }, 67,
       "A"},
      {"a carriage return held as a character",
       [](pc98::TextPlane& t) { t.WriteSingle(10, 67, 0x0D, 7); }, 67, "\r"},
      {"a lead byte held as a character",
       [](pc98::TextPlane& t) {
         // 0x88 is a Shift-JIS lead byte, so output takes the two bytes as one double-byte
         // character, although two single cells already hold the same values.
         t.WriteSingle(10, 67, 0x88, 7);
         t.WriteSingle(10, 68, 0x9F, 7);
       },
       67, "\x88\x9f"},
      {"a byte that is no plain character",
       [](pc98::TextPlane& t) { t.WriteSingle(10, 67, 0x7F, 7); }, 67, "\x7f"},
      {"a lead byte pending",
       [](pc98::TextPlane& t) {
         t.WriteSingle(10, 67, 'A', 7);
         t.WriteSingle(10, 68, 'B', 7);
         // Leaves a lead byte waiting, a state in which matching cells must not let the text be
         // passed over.
         t.PutByte(0x88);
       },
       67, "AB"},
      {"the same text past the last column",
       [](pc98::TextPlane& t) {
         // The second cell lies at the start of the next row, so the text matches what is there
         // and still does not fit in one row.
         t.WriteSingle(10, 80, 'a', 7);
         t.WriteSingle(11, 1, 'b', 7);
       },
       80, "ab"},
      {"halves of double-byte characters at both ends",
       [](pc98::TextPlane& t) {
         // Fills columns 66 to 73 with four characters. The six-character text covers columns 67
         // to 72, so it cuts the first and the last in half, and columns 66 and 73 have to be
         // dealt with as well.
         for (int col = 66; col < 74; col += 2) {
           t.WriteDouble(10, col, 0x8A, 0xBF, 7);
         }
       },
       67, "X= 5 Y"},
      {"a change in the middle, the ends as they were",
       [](pc98::TextPlane& t) {
         for (int i = 0; i < 13; ++i) {
           t.WriteSingle(10, 67 + i, "X= 103 Y= 52 "[i], 7);
         }
         // Column 74 holds the Y of the text. With the new digit 6 at column 72, two cells now
         // differ, one by its character and one by its colour, while both ends still match.
         t.WriteSingle(10, 74, 'Y', 5);
       },
       67, "X= 106 Y= 52 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The string, its bytes one by one, and (for plain bytes) the string
    // known to be plain.
    const bool plain = std::all_of(c.text.begin(), c.text.end(), [](char ch) {
      return pc98::IsPlainTextByte(static_cast<std::uint8_t>(ch));
    });
    Rig one, two, three;
    for (Rig* r : {&one, &two, &three}) {
      r->f().surface.InitSurface();
      r->f().surface.ClearScreen();
      // Has to follow ClearScreen, which would blank the arranged cells and drop a waiting lead
      // byte. The cursor is set last because writing a byte in an arrangement can move it.
      c.arrange(r->m().text);
      r->m().text.SetCursor(10, c.col);
    }
    one.f().surface.PutString(c.text);
    for (char ch : c.text)
      two.f().surface.PutChar(static_cast<std::uint8_t>(ch));
    if (plain) {
      three.f().surface.PutPlainString(c.text);
    } else {
      three.f().surface.PutString(c.text);
    }
    // The machine written byte by byte is the reference for the other two.
    for (Rig* r : {&one, &three}) {
      for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
          // Compares the cells themselves, not the strings that CellRow makes of them, because
          // several of these cases look alike as text.
          ASSERT_EQ(r->m().text.at(row, col), two.m().text.at(row, col))
              << row << "," << col << (r == &three ? " known plain" : "");
        }
      }
      EXPECT_EQ(r->m().text.cursor_row(), two.m().text.cursor_row());
      EXPECT_EQ(r->m().text.cursor_col(), two.m().text.cursor_col());
      EXPECT_EQ(r->m().text.has_pending_lead(),
                two.m().text.has_pending_lead());
    }
  }
}

TEST_F(SurfaceTest, ClearScreenBlanksTheBottomLineAndHomesTheCursor) {
  LabelRows();
  surface_.SetPixel(100, 100, 6);
  Locate(25, 40);
  surface_.ClearScreen();
  EXPECT_EQ(Screen(), std::vector<std::string>(25, Padded("")));
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // A default Cell is the blank one, so this also catches leftovers that the string comparison
      // above cannot tell from a blank.
      ASSERT_EQ(rig_.m().text.at(r, c), pc98::Cell{}) << r << "," << c;
    }
  }
  ExpectCursor(1, 1);
  EXPECT_EQ(rig_.m().graphics.Get(100, 100), 0);
}

// --- Pixels and lines -----------------------------------------------------

// The pixels of the plane that are not 0, as (x, y) pairs.
std::vector<std::pair<int, int>> SetPixels(const pc98::GraphicsPlane& g) {
  std::vector<std::pair<int, int>> out;
  // Scans row by row, so the pairs come out ordered by y and then by x; expected lists have to be
  // written in that order.
  for (int y = 0; y < pc98::kGraphicsHeight; ++y) {
    for (int x = 0; x < pc98::kGraphicsWidth; ++x) {
      if (g.Get(x, y) != 0) out.emplace_back(x, y);
    }
  }
  return out;
}

TEST_F(SurfaceTest, SetPixelOutsideThePlaneDrawsNothing) {
  // Includes the first column and row past the plane, 640 and 400, points with just one coordinate
  // outside, and the ends of the 16-bit range.
  const std::int16_t outside[][2] = {{640, 0},   {-1, 5},    {0, 400},
                                     {-1, -1},   {639, 400}, {640, 399},
                                     {32767, 0}, {0, -32768}};
  for (const auto& p : outside) surface_.SetPixel(p[0], p[1], 6);
  EXPECT_TRUE(SetPixels(rig_.m().graphics).empty());
  // Opposite corners, the first and last pixel of the plane, show that the limits themselves are
  // still drawn.
  surface_.SetPixel(0, 0, 6);
  surface_.SetPixel(639, 399, 6);
  const std::vector<std::pair<int, int>> want = {{0, 0}, {639, 399}};
  EXPECT_EQ(SetPixels(rig_.m().graphics), want);
  EXPECT_EQ(rig_.m().graphics.Get(639, 399), 6);
}

struct LineCase {
  int x1, y1, x2, y2;
  // With 0 here the box below is not looked at, and the cases that draw nothing fill it with
  // zeros.
  std::size_t pixels;
  int min_x, min_y, max_x, max_y;  // bounding box of what is drawn
};
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << "(" << c.x1 << "," << c.y1 << ")-(" << c.x2 << "," << c.y2 << ")";
}

class DrawLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(DrawLineTest, ClipsToThePlaneAndCountsPixels) {
  const LineCase& c = GetParam();
  // The pixels between the ends may differ with the direction, so the test compares their number
  // and bounding box, which must agree both ways.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "drawn backwards" : "drawn forwards");
    Rig rig;
    rig.f().surface.InitSurface();
    rig.f().surface.ClearScreen();
    if (reversed) {
      // With all 16 style bits set each step draws, so the number of pixels is the length of the
      // part inside the plane.
      rig.f().surface.DrawLine(c.x2, c.y2, c.x1, c.y1, 1, 0xFFFF);
    } else {
      rig.f().surface.DrawLine(c.x1, c.y1, c.x2, c.y2, 1, 0xFFFF);
    }
    const auto px = SetPixels(rig.m().graphics);
    ASSERT_EQ(px.size(), c.pixels);
    if (px.empty()) continue;
    // Start values beyond any coordinate of the plane, so the first pixel replaces all four.
    int lo_x = 9999, lo_y = 9999, hi_x = -1, hi_y = -1;
    for (auto [x, y] : px) {
      EXPECT_EQ(rig.m().graphics.Get(x, y), 1);
      lo_x = std::min(lo_x, x);
      lo_y = std::min(lo_y, y);
      hi_x = std::max(hi_x, x);
      hi_y = std::max(hi_y, y);
    }
    EXPECT_EQ(lo_x, c.min_x);
    EXPECT_EQ(lo_y, c.min_y);
    EXPECT_EQ(hi_x, c.max_x);
    EXPECT_EQ(hi_y, c.max_y);
  }
}

// From 630,390 to 650,410 the line leaves at column 639, so 10 of its 21 pixels count. The long
// diagonal is stopped by the height of the plane and gives 400. The vertical from -2147483647 to
// 2147483647 spans more than an int can hold, which is why DrawLine computes in long long.
INSTANTIATE_TEST_SUITE_P(
    Lines, DrawLineTest,
    ::testing::Values(
        // The grid's border lines.
        LineCase{0, 384, 512, 384, 513, 0, 384, 512, 384},
        LineCase{512, 0, 512, 384, 385, 512, 0, 512, 384},
        // A grid line and a single point.
        LineCase{32, 0, 32, 384, 385, 32, 0, 32, 384},
        LineCase{7, 9, 7, 9, 1, 7, 9, 7, 9},
        // Diagonal: one pixel a column.
        LineCase{0, 0, 99, 99, 100, 0, 0, 99, 99},
        // Partly outside: only the part inside is drawn.
        LineCase{-100, 5, 700, 5, 640, 0, 5, 639, 5},
        LineCase{600, -50, 600, 450, 400, 600, 0, 600, 399},
        LineCase{630, 390, 650, 410, 10, 630, 390, 639, 399},
        // Wholly outside.
        LineCase{-10, -10, -1, -100, 0, 0, 0, 0, 0},
        LineCase{640, 0, 900, 399, 0, 0, 0, 0, 0},
        LineCase{0, 400, 639, 400, 0, 0, 0, 0, 0},
        // Reaching far beyond the plane: cut first, same pixels inside.
        LineCase{-2000000000, 5, 2000000000, 5, 640, 0, 5, 639, 5},
        LineCase{100, -2147483647, 100, 2147483647, 400, 100, 0, 100, 399},
        LineCase{-2000000000, -2000000000, 2000000000, 2000000000, 400, 0, 0,
                 399, 399},
        LineCase{-2000000000, 0, -1000000000, 399, 0, 0, 0, 0, 0}),
    ::kazmap::testing::NamedAfterValue());

// --- Palettes -------------------------------------------------------------

struct ColorCase {
  int depth;
  int color;
  // What the plane keeps for the colour, as opposed to `shown`, which is what the palette makes of
  // it.
  std::uint8_t stored;
  pc98::Rgb shown;
};
void PrintTo(const ColorCase& c, std::ostream* os) {
  *os << c.depth << " colours, colour " << c.color;
}

class PaletteTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(PaletteTest, ColourNumbersDrawAsTheTableSays) {
  const ColorCase& c = GetParam();
  Rig rig(Lines(25, c.depth));
  Surface& s = rig.f().surface;
  s.InitSurface();
  EXPECT_EQ(s.colors(), c.depth);
  // There is no ClearScreen before this, so the pixel is the first use and has to load the palette
  // itself for the colour shown to be right.
  s.SetPixel(10, 10, c.color);
  s.DrawLine(20, 20, 20, 20, c.color, 0xFFFF);
  const pc98::GraphicsPlane& g = rig.m().graphics;
  EXPECT_EQ(g.Get(10, 10), c.stored);
  EXPECT_EQ(g.Get(20, 20), c.stored);
  EXPECT_EQ(g.Shown(g.Get(10, 10)), c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, PaletteTest,
    ::testing::Values(
        ColorCase{16, 0, 0, {0, 0, 0}}, ColorCase{16, 1, 1, {0, 0, 255}},
        ColorCase{16, 6, 6, {255, 255, 0}},
        ColorCase{16, 7, 7, {255, 255, 255}},
        ColorCase{16, 8, 8, {119, 119, 119}}, ColorCase{16, 9, 9, {0, 0, 170}},
        ColorCase{16, 14, 14, {170, 170, 0}},
        ColorCase{16, 15, 15, {170, 170, 170}},
        // 8 colours: numbers taken modulo 8.
        ColorCase{8, 1, 1, {0, 0, 255}}, ColorCase{8, 6, 6, {255, 255, 0}},
        ColorCase{8, 8, 0, {0, 0, 0}}, ColorCase{8, 14, 6, {255, 255, 0}},
        ColorCase{8, 15, 7, {255, 255, 255}}, ColorCase{8, 12, 4, {255, 0, 0}}),
    ::kazmap::testing::NamedAfterValue());

TEST(SurfacePaletteTest, FirstUseLoadsTheColourTable) {
  for (int depth : {16, 8}) {
    SCOPED_TRACE(depth);
    Rig rig(Lines(25, depth));
    // Another program left its own colours behind.
    for (int i = 0; i < 16; ++i) rig.m().graphics.SetPalette(i, {1, 2, 3});
    rig.f().surface.InitSurface();
    rig.f().surface.ClearScreen();
    const auto& p = rig.m().graphics.palette();
    // Stops at the depth found, since LoadPalette writes only as many entries as the hardware has
    // colours.
    for (int i = 0; i < depth; ++i) {
      EXPECT_EQ(p[static_cast<std::size_t>(i)], pc98::ColorTableEntry(i)) << i;
    }
  }
  EXPECT_EQ(pc98::ColorTableEntry(8), (pc98::PaletteEntry{7, 7, 7}));
  EXPECT_EQ(pc98::ColorTableEntry(13), (pc98::PaletteEntry{10, 0, 10}));
  EXPECT_EQ(pc98::ColorTableEntry(6), (pc98::PaletteEntry{15, 15, 0}));
}

// --- Set-up and restore ---------------------------------------------------

struct ConsoleCase {
  int lines;
  // Has to come back after the row probe of InitSurface, which moves the cursor; the second
  // sequence in `want` shows it.
  int start_row, start_col;  // the console's cursor when the program starts
  bool used;                 // a screen operation ran
  std::string want;          // every console byte of the run
};
void PrintTo(const ConsoleCase& c, std::ostream* os) {
  *os << c.lines << " lines from " << c.start_row << "," << c.start_col
      << (c.used ? ", used" : ", unused");
}

class SetUpAndRestoreTest : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(SetUpAndRestoreTest, ConsoleBytesAndStateAfterTheRestore) {
  const ConsoleCase& c = GetParam();
  Rig rig(Lines(c.lines));
  pc98::Machine& m = rig.m();
  // Placed before InitSurface, which reads the position to put it back once the probe is done.
  m.text.SetCursor(c.start_row, c.start_col);
  m.text.at(c.lines, 1).code = 'B';  // something on the bottom line
  Surface& s = rig.f().surface;
  s.InitSurface();
  EXPECT_EQ(s.rows(), c.lines);
  EXPECT_EQ(s.cursor_row(), c.start_row);
  EXPECT_EQ(s.cursor_col(), c.start_col);
  EXPECT_FALSE(m.console.function_key_display());
  EXPECT_FALSE(m.text.cursor_visible());
  EXPECT_TRUE(m.graphics.display_on());
  EXPECT_TRUE(m.keyboard.has_stop_handler());
  // One placement is enough to count as a use. It also sets the position that the restore sends to
  // the console, hence 09;01 in the used cases.
  if (c.used) s.LocateCursor(9, 1, kSite);
  s.RestoreSurface();
  // The order matters as well as the bytes: the probe of row 21, the cursor put back, the
  // function-key display off, then at the end the cursor again and the display on.
  EXPECT_EQ(rig.console(), c.want);
  EXPECT_TRUE(m.console.function_key_display());
  EXPECT_TRUE(m.text.cursor_visible());
  EXPECT_FALSE(m.graphics.display_on());
  EXPECT_FALSE(m.keyboard.has_stop_handler());
  EXPECT_FALSE(m.keyboard.has_handler());
  EXPECT_EQ(m.console.assignments(), pc98::SystemKeyAssignments());
  // The restore blanks the bottom line only after a use, so the marker B survives an unused run.
  EXPECT_EQ(m.text.at(c.lines, 1).code, c.used ? ' ' : 'B');
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SetUpAndRestoreTest,
    ::testing::Values(
        ConsoleCase{25, 1, 1, true,
                    "\x1b[21;01H\x1b[01;01H\x1b[>1h\x1b[09;01H\x1b[>1l"},
        ConsoleCase{25, 12, 34, false,
                    "\x1b[21;01H\x1b[12;34H\x1b[>1h\x1b[12;34H\x1b[>1l"},
        ConsoleCase{20, 20, 5, true,
                    "\x1b[21;01H\x1b[20;05H\x1b[>1h\x1b[09;01H\x1b[>1l"},
        ConsoleCase{20, 3, 80, false,
                    "\x1b[21;01H\x1b[03;80H\x1b[>1h\x1b[03;80H\x1b[>1l"}),
    ::kazmap::testing::NamedAfterValue());

TEST_F(SurfaceTest, DuringTheRunTheProgramsKeyAssignmentsStand) {
  // The fixture has run InitSurface but not the restore, so the program's own key table must be in
  // force here; the restore test above expects the system's table afterwards.
  EXPECT_EQ(rig_.m().console.assignments(), SurfaceKeyAssignments());
}

}  // namespace
}  // namespace kazmap::platform
