/*
 * Tests the command-tail parser directly and the editor through scripted runs. RunScript plays
 * mouse and key steps against a whole session; the tests then read its screen rows, pixels, mouse
 * driver calls and ending. Scripts that inspect the editing screen send no space key, so the run
 * stops inside the capture loop with the screen as it stood.
 */
#include "editor/editor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/call_sites.h"
#include "pc98/sjis.h"
#include "run/dumps.h"
#include "tests/support/error_reports.h"
#include "tests/support/script_run.h"

namespace kazmap::editor {
namespace {

using testing::RunScript;
using testing::ScriptRun;

// A row of the screen: text (UTF-8) from column col, blanks elsewhere.
std::string RowWith(int col, const std::string& utf8) {
  // Columns are counted in Shift-JIS bytes, since a double-byte character fills two cells. Seven
  // such characters from column 66 give 65 blanks, 14 cells of text and 1 blank. The text must fit
  // in the 80 columns, or the last count wraps round.
  const std::size_t width = pc98::Utf8ToSjis(utf8).size();
  return std::string(static_cast<std::size_t>(col - 1), ' ') + utf8 +
         std::string(80 - (col - 1) - width, ' ');
}

std::array<std::uint8_t, 256> Psp(const std::string& tail_bytes) {
  std::array<std::uint8_t, 256> psp{};
  for (std::size_t i = 0; i < tail_bytes.size(); ++i) {
    psp[0x81 + i] = static_cast<std::uint8_t>(tail_bytes[i]);
  }
  // The carriage return needs a place too, so the tail can have at most 126 bytes: 0x81 + 126 is
  // 0xFF, the last index.
  psp[0x81 + tail_bytes.size()] = 0x0D;
  return psp;
}

// Each routine's location in the error reports: the same for every build,
// build folder and compiler, as long as the routine keeps its name.
TEST(CallSitesTest, EachRoutineHasItsFixedLocation) {
  const struct {
    platform::CallSite site;
    const char* location;
  } cases[] = {
      {kMainFlowSite, "0001:E914"},
      {kDrawEditingScreenSite, "0001:62EC"},
      {kCapturePointsSite, "0001:41DD"},
      {kWriteFlightSpaceFileSite, "0001:8EF7"},
  };
  for (const auto& c : cases) {
    char shown[16];
    std::snprintf(shown, sizeof shown, "%04X:%04X", unsigned{c.site.segment()},
                  unsigned{c.site.offset()});
    EXPECT_EQ(std::string(shown), c.location);
    // Addresses are compared, so an equal copy of the program part would not pass.
    EXPECT_EQ(&c.site.part(), &kMainProgram) << c.location;
  }
  EXPECT_EQ(kMainProgram.report_name, "KAZMAP  ");
  EXPECT_TRUE(kMainProgram.reports_line);
}

TEST(ReadCommandTailTest, FormsTheBaseName) {
  // The case with a 0 byte gives its length, 6, because a plain literal would end at that byte.
  // The last case splits its literals because a hex escape would take the following letter in as
  // one more digit.
  const struct {
    std::string tail, name;
  } cases[] = {
      {" abc", "ABC"},
      {"    abc", "ABC"},
      {"", ""},
      {"     ", ""},
      {" my map ", "MY MAP "},
      {"\t", "\t"},
      {" \x83\x61", "\x83\x61"},    // the second byte of a kana stays
      {" \xB1\xB2z", "\xB1\xB2Z"},  // half-width katakana stay
      {" a\x81", "A\x81"},          // a lead byte before the carriage return
      {std::string(" ab\0cd", 6), "AB"},
      {" b:\\maps\\stage1", "B:\\MAPS\\STAGE1"},
      {" \x95\x5C"
       "a",
       "\x95\x5C"
       "A"},  // a trail byte 0x5C
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadCommandTail(Psp(c.tail)), c.name) << c.tail;
  }
}

// The 0 byte must not be taken as the second half of the pair begun by 88: that would let the 41
// behind it into the name.
TEST(ReadCommandTailTest, NulAfterALeadByteEndsTheText) {
  std::array<std::uint8_t, 256> psp{};
  const std::uint8_t tail[] = {0x20, 0x41, 0x88, 0x00, 0x41, 0x0D};
  std::copy(std::begin(tail), std::end(tail), psp.begin() + 0x81);
  EXPECT_EQ(ReadCommandTail(psp), "A\x88");
}

TEST(EditorRunTest, NoNameShowsTheUsageText) {
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{}, std::vector<std::string>{"   "}}) {
    ScriptRun run = RunScript(words, "");
    EXPECT_EQ(run.Ending(), "normal");
    EXPECT_EQ(run.Row(1),
              RowWith(1, "[航跡図描画装置]は以下のように起動して下さい"));
    EXPECT_EQ(run.Row(2), RowWith(1, ""));
    EXPECT_EQ(run.Row(3), RowWith(1, " KAZMAP [拡張子なしのファイル名]"));
    EXPECT_EQ(host::ScreenForTerminal(run.machine()),
              "[航跡図描画装置]は以下のように起動して下さい\n\n"
              " KAZMAP [拡張子なしのファイル名]\n");
    // Just the pair of resets that also opens an editing run: no limits, position or pointer call
    // follows, so the editing screen was never begun.
    EXPECT_EQ(run.Int33(), (std::vector<std::string>{"0 0 0 0 -> -1 2 0 0",
                                                     "0 0 0 0 -> -1 2 0 0"}));
  }
}

TEST(EditorRunTest, NoDriverEndsWithError68BeforeTheScreenIsCleared) {
  ScriptRun run = RunScript({}, "key return\n",
                            [](host::Settings& s) { s.mouse_present = false; });
  EXPECT_EQ(run.Ending(), "error 68");
  const std::string console = run.ConsoleUtf8();
  EXPECT_NE(console.find(testing::kError68Report), std::string::npos)
      << console;
  EXPECT_EQ(console.find("line="), std::string::npos);
  // No name was given either, but the mouse reset comes before the name test, so the usage text
  // must not appear.
  EXPECT_EQ(console.find("[航跡図"), std::string::npos);
  EXPECT_EQ(run.Int33(), (std::vector<std::string>{"0 0 0 0 -> 0 0 0 0"}));
}

TEST(EditorRunTest, EditingScreenPanelGridAndStartUpTraffic) {
  // The script ends in the capture loop: the screen stays as it stands.
  ScriptRun run = RunScript({"stage1"}, "wait 1\n");
  EXPECT_EQ(run.Ending(), "script-ended");
  pc98::Machine& m = run.machine();
  EXPECT_EQ(run.Row(2), RowWith(65, "[航跡図描画装置]"));
  EXPECT_EQ(run.Row(4), RowWith(66, "　▲私家版▲　"));
  EXPECT_EQ(run.Row(8), RowWith(67, "X= 240 Y= 173 "));
  EXPECT_EQ(run.Row(10), RowWith(67, "No. 1 "));
  EXPECT_EQ(run.Row(20), RowWith(66, "左ボタンで確定"));
  EXPECT_EQ(run.Row(22), RowWith(66, "右ボタンで取消"));
  EXPECT_EQ(run.Row(24), RowWith(66, "[space] で記録"));
  // Grid: 17 lines each way from 0 to 512 and 0 to 384, nothing beyond.
  int blue = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int c = m.graphics.Get(x, y);
      const bool on_grid = x <= 512 && y <= 384 && (x % 32 == 0 || y % 24 == 0);
      ASSERT_EQ(c, on_grid ? 1 : 0) << x << "," << y;
      blue += c == 1;
    }
  }
  // Vertical lines have 385 pixels each and horizontal ones 513; the 17 * 17 = 289 crossings would
  // be counted twice, which leaves 14977.
  EXPECT_EQ(blue, 17 * 385 + 17 * 513 - 17 * 17);
  const std::vector<std::string> start = {
      "0 0 0 0 -> -1 2 0 0",        "0 0 0 0 -> -1 2 0 0",
      "7 0 0 511 -> 7 0 0 511",     "8 0 0 383 -> 8 0 0 383",
      "4 0 240 173 -> 4 0 240 173", "1 0 0 0 -> 1 0 0 0",
      "3 0 0 0 -> 3 0 240 173"};
  EXPECT_EQ(run.Int33(), start);
}

TEST(EditorRunTest, StatusRowKeepsTheEndOfALongerOldText) {
  ScriptRun run = RunScript({"a"}, "move 100 100\nmove 5 5\nwait 1\n");
  // The new text "X= 5 Y= 5 " covers 10 of the 14 cells of "X= 100 Y= 100 ", so the last four,
  // "100 ", still show.
  EXPECT_EQ(run.Row(8), RowWith(67, "X= 5 Y= 5 100 "));
}

TEST(EditorRunTest, PointsArePlacedTakenBackAndRedrawn) {
  // Two points on one pixel, one on a grid crossing; then take back two.
  ScriptRun run = RunScript({"a"},
                            "move 50 50\nclick left\n"
                            "move 50 50\nclick left\n"
                            "move 32 24\nclick left\n"
                            "click right\nclick right\nwait 1\n");
  pc98::Machine& m = run.machine();
  // The first right click removes the point at 32,24 and the second the later one at 50,50. The
  // redraw then paints the remaining point on that same pixel.
  EXPECT_EQ(m.graphics.Get(50, 50), 6);  // redrawn from the earlier point
  EXPECT_EQ(m.graphics.Get(32, 24), 0);  // the grid is not redrawn
  EXPECT_EQ(m.graphics.Get(32, 25), 1);
  EXPECT_EQ(run.session->machine().mouse.shown(), true);
  EXPECT_EQ(run.Row(10), RowWith(67, "No. 2 "));
}

TEST(EditorRunTest, RightClickWithNoPointsDoesNotWait) {
  // The button is never released. With an empty list its branch is not entered, so there is no
  // wait for the release and nothing is removed.
  ScriptRun run = RunScript({"a"}, "press right\nwait 1\n");
  EXPECT_EQ(run.Ending(), "script-ended");
  EXPECT_EQ(run.Row(10), RowWith(67, "No. 1 "));
}

TEST(EditorRunTest, BothButtonsAddOnePointAndAHeldButtonActsOnce) {
  // When left goes up, right is still down. A wait that watched left alone would end there, and
  // the next pass would take the new point back.
  ScriptRun run = RunScript({"a"},
                            "move 60 70\npress left\npress right\nwait 5\n"
                            "release left\nwait 3\nrelease right\n"
                            "wait 2\n");
  EXPECT_EQ(run.Ending(), "script-ended");
  EXPECT_EQ(run.Row(10), RowWith(67, "No. 2 "));
  EXPECT_EQ(run.machine().graphics.Get(60, 70), 6);
}

TEST(EditorRunTest, FiveHundredPointsAndOneMore) {
  std::string script;
  // All 501 positions fall in row 100, because i / 512 stays 0. Neither that row nor column 500 is
  // on the grid, so the refused point's pixel must keep colour 0.
  for (int i = 0; i < 501; ++i) {
    script += "move " + std::to_string(i % 512) + " " +
              std::to_string(100 + i / 512) + "\nclick left\n";
  }
  script += "wait 1\n";
  ScriptRun run = RunScript({"a"}, script);
  EXPECT_EQ(run.Ending(), "script-ended");
  EXPECT_EQ(run.Row(10), RowWith(67, "No. 501 "));
  pc98::Machine& m = run.machine();
  EXPECT_EQ(m.graphics.Get(499, 100), 6);
  EXPECT_EQ(m.graphics.Get(500, 100), 0);  // the refused 501st point
}

TEST(EditorRunTest, KeysAreReadAndDroppedOnePerPass) {
  ScriptRun run = RunScript({"a"}, "type xy \nwait 5\n");
  EXPECT_EQ(run.Ending(), "normal");
  int readings = 0;
  for (const std::string& line : run.Int33()) readings += line[0] == '3';
  // One reading for each pass and one key taken in each: x, y, then the space that ends the loop.
  EXPECT_EQ(readings, 3);
}

TEST(EditorRunTest, TwentyLinesMeetError5AtTheRightButtonText) {
  // The panel texts at rows 2, 4 and 20 still fit in 20 lines; row 22 is the first that does not.
  ScriptRun run =
      RunScript({"a"}, "key return\n", [](host::Settings& s) { s.lines = 20; });
  EXPECT_EQ(run.Ending(), "error 5");
  const std::string console = run.ConsoleUtf8();
  EXPECT_NE(console.find(testing::kError5Report), std::string::npos) << console;
}

}  // namespace
}  // namespace kazmap::editor
