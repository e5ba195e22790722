/*
 * Checks the texts made from a machine's screen and state by setting up a pc98::Machine directly,
 * with no program run, and comparing whole strings. Write puts Shift-JIS bytes on the text plane
 * through the cursor, and Lines cuts a screen text into rows so that each can be compared by
 * itself.
 */
#include "run/dumps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc98/machine.h"
#include "pc98/sjis.h"
#include "pc98/text_plane.h"

namespace kazmap::host {
namespace {

// A newline at the end adds no empty last line, so the count of lines equals the count of rows.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// A two-byte character goes in as two PutByte calls. The cursor stays behind the text, so a test
// that depends on its place sets it afterwards.
void Write(pc98::Machine& m, int row, int col, std::string_view sjis) {
  m.text.SetCursor(row, col);
  for (char c : sjis) m.text.PutByte(static_cast<std::uint8_t>(c));
}

TEST(ScreenTextTest, EveryLineIsTheRowsEightyColumns) {
  for (int lines : {25, 20}) {
    SCOPED_TRACE(lines);
    pc98::MachineConfig config;
    config.lines = lines;
    pc98::Machine m(config);
    Write(m, 1, 1, pc98::Utf8ToSjis("ＫＡＺくん ｶﾅ end"));
    Write(m, 2, 79, pc98::Utf8ToSjis("漢"));
    Write(m, 3, 1, pc98::Utf8ToSjis("あい"));
    // Stray halves: a single-byte character over each half's partner is
    // blanked by the plane; a cell set directly can still hold one.
    m.text.at(4, 1) = pc98::Cell{0x82, pc98::CellHalf::kLeft, 7};
    m.text.at(4, 80) = pc98::Cell{0xA0, pc98::CellHalf::kRight, 7};
    // A lead byte with a second byte that makes no character.
    Write(m, 5, 10, "\x85\x40x\x81\x20y");
    // Bytes that are no character as single cells.
    Write(m, 6, 1, "\x7f\x80\xa0\xfd\xfe\xff!");
    // Fills columns 75 to 79 of the last row; column 80 stays blank, hence the space after the 5
    // in the expected row.
    Write(m, lines, 75, "12345");
    const std::vector<std::string> got = Lines(ScreenText(m));
    ASSERT_EQ(static_cast<int>(got.size()), lines);
    for (int r = 0; r < lines; ++r) {
      // Counted in Shift-JIS, where a full-width character is two bytes for its two columns and a
      // half-width kana one; UTF-8 sizes would not match columns.
      EXPECT_EQ(pc98::Utf8ToSjis(got[static_cast<std::size_t>(r)]).size(), 80u)
          << "row " << r + 1 << ": " << got[static_cast<std::size_t>(r)];
    }
    // Five full-width characters take 10 columns and the other seven one each: 17, leaving 63
    // blanks.
    EXPECT_EQ(got[0], "ＫＡＺくん ｶﾅ end" + std::string(63, ' '));
    EXPECT_EQ(got[1], std::string(78, ' ') + "漢");
    EXPECT_EQ(got[2], "あい" + std::string(76, ' '));
    EXPECT_EQ(got[3], std::string(80, ' '));
    EXPECT_EQ(got[4], std::string(9, ' ') + "  x  y" + std::string(65, ' '));
    EXPECT_EQ(got[5], std::string(6, ' ') + "!" + std::string(73, ' '));
    EXPECT_EQ(got[static_cast<std::size_t>(lines - 1)],
              std::string(74, ' ') + "12345 ");
  }
}

TEST(StateTextTest, KeysInOrder) {
  pc98::MachineConfig config;
  config.lines = 20;
  config.colors = 8;
  pc98::Machine m(config);
  // Column 81 is one past the row's end and is expected in the state as it stands, not clamped to
  // 80.
  m.text.SetCursor(7, 81);
  m.graphics.SetDisplay(false);
  m.console.Write("\x1b[>1h");
  m.mouse.Move(12, 34);
  EXPECT_EQ(StateText(m, "error 68"),
            "ending=error 68\n"
            "lines=20\n"
            "colors=8\n"
            "cursor=7 81\n"
            "graphics=off\n"
            "fkey-display=off\n"
            "pointer=12 34 hidden\n");
}

TEST(ScreenForTerminalTest, RowsUpToTheCursorWithoutTrailingBlanks) {
  pc98::Machine m;
  Write(m, 1, 1, "first   ");
  Write(m, 3, 5, pc98::Utf8ToSjis("三行目"));
  Write(m, 8, 1, "below the cursor");
  // Rows 4 to 6 are empty and drop off the end, while empty row 2 stays because row 3 has text;
  // row 8 lies below the cursor.
  m.text.SetCursor(6, 1);
  EXPECT_EQ(ScreenForTerminal(m), "first\n\n    三行目\n");
  m.text.SetCursor(1, 1);
  EXPECT_EQ(ScreenForTerminal(m), "first\n");
  pc98::Machine empty;
  EXPECT_EQ(ScreenForTerminal(empty), "");
}

}  // namespace
}  // namespace kazmap::host
