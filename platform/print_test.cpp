/*
 * Checks what print statements leave in the screen's cells, where they put the cursor, and which
 * bytes they send to a file on a channel. The fixture's tests print through one set of services
 * and compare rows, cursor positions or file bytes with written-out expectations. The last test
 * runs a table of statements on two separate rigs, once whole and once item by item, and takes the
 * item-by-item result as the reference. Order matters in the setup: the surface is initialized and
 * cleared before printing, and a file is attached to its channel before it is selected.
 */
#include "platform/print.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc98/damage.h"
#include "pc98/machine.h"
#include "pc98/sjis.h"
#include "pc98/text_plane.h"
#include "platform/channel.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/services_test_support.h"

namespace kazmap::platform {
namespace {

using services_testing::CellRow;
using services_testing::KeyEveryStep;
using services_testing::kSite;
using services_testing::NamedKey;
using services_testing::Rig;
using namespace std::string_view_literals;

// An output file kept in memory.
class MemoryChannel : public OutputChannel {
 public:
  // Under the default width of 255 a comma is expected to pad to the next zone; a test that wants
  // the comma to end the line passes a smaller width.
  explicit MemoryChannel(ChannelMode mode = ChannelMode::kOutput,
                         int width = 255)
      : mode_(mode), width_(width) {}
  ChannelMode mode() const override { return mode_; }
  void WriteByte(std::uint8_t b) override { bytes.push_back(b); }
  // Just notes the call and keeps the bytes, so they can still be compared after a run has closed
  // its files.
  void Close() override { closed = true; }
  int width() const override { return width_; }

  std::string text() const { return std::string(bytes.begin(), bytes.end()); }

  std::vector<std::uint8_t> bytes;
  bool closed = false;

 private:
  ChannelMode mode_;
  int width_;
};

class PrintTest : public ::testing::Test {
 protected:
  PrintTest() {
    machine_.SetFrontEnd(&host_);
    services_.surface.InitSurface();
    services_.surface.ClearScreen();
  }

  // The characters of columns 1 to 80 of a row.
  std::string Row(int row) const {
    // Each cell's code is narrowed to one char, so this suits rows of single-byte characters; a
    // larger code would lose its upper bits.
    std::string s;
    for (int col = 1; col <= pc98::kTextColumns; ++col) {
      s += static_cast<char>(machine_.text.at(row, col).code);
    }
    return s;
  }
  // A row's text padded with blanks to the full width.
  static std::string Padded(const std::string& text, int from_col = 1) {
    // With from_col 75, 74 blanks come first, so a six-character text ends exactly at column 80.
    // Text beyond 80 columns is cut by the resize.
    std::string s(static_cast<std::size_t>(from_col - 1), ' ');
    s += text;
    s.resize(pc98::kTextColumns, ' ');
    return s;
  }
  void ExpectCursor(int row, int col) {
    EXPECT_EQ(services_.surface.cursor_row(), row);
    EXPECT_EQ(services_.surface.cursor_col(), col);
  }

  // The machine is given a pointer to the host, and the services a reference to the machine.
  // Members are destroyed in reverse order, so this declaration order lets each outlive its user.
  KeyEveryStep host_;
  pc98::Machine machine_;
  Services services_{machine_};
  Print& print_ = services_.print;
};

TEST_F(PrintTest, CounterLine) {
  // The number's form brings its own blanks: "No." and " 1 " join to "No. 1 " without any
  // separator being added.
  print_.PrintString("No.", Sep::kSemicolon);
  print_.PrintSingle(1.0f, Sep::kLineEnd);
  print_.PrintString("No.", Sep::kSemicolon);
  print_.PrintSingle(501.0f, Sep::kLineEnd);
  EXPECT_EQ(Row(1), Padded("No. 1 "));
  EXPECT_EQ(Row(2), Padded("No. 501 "));
  ExpectCursor(3, 1);
}

TEST_F(PrintTest, PositionLine) {
  print_.PrintString("X=", Sep::kSemicolon);
  print_.PrintInteger(240, Sep::kSemicolon);
  print_.PrintString("Y=", Sep::kSemicolon);
  print_.PrintInteger(173, Sep::kLineEnd);
  EXPECT_EQ(Row(1), Padded("X= 240 Y= 173 "));
  ExpectCursor(2, 1);
}

TEST_F(PrintTest, SemicolonLeavesTheCursorAfterTheItem) {
  print_.PrintString("AB", Sep::kSemicolon);
  ExpectCursor(1, 3);
  // "-7 " is three columns, its trailing blank included, so the cursor goes from 3 to 6. The
  // semicolon itself adds nothing.
  print_.PrintInteger(-7, Sep::kSemicolon);
  ExpectCursor(1, 6);
  print_.PrintString("C", Sep::kSemicolon);
  EXPECT_EQ(Row(1), Padded("AB-7 C"));
  ExpectCursor(1, 7);
}

TEST_F(PrintTest, EmptyStringWithLineEndMakesALineEndAlone) {
  services_.surface.LocateCursor(3, 5, kSite);
  print_.PrintString("", Sep::kLineEnd);
  ExpectCursor(4, 1);
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(Row(row), Padded("")) << row;
}

TEST_F(PrintTest, LongItemWrapsWhereTheRowEnds) {
  // Ten bytes from column 75: not moved whole, split at the edge.
  services_.surface.LocateCursor(5, 75, kSite);
  // Columns 75 to 80 hold six bytes; the other four open the next row and leave the cursor at
  // column 5.
  print_.PrintString("ABCDEFGHIJ", Sep::kSemicolon);
  EXPECT_EQ(Row(5), Padded("ABCDEF", 75));
  EXPECT_EQ(Row(6), Padded("GHIJ"));
  ExpectCursor(6, 5);
}

TEST_F(PrintTest, CursorPastTheEdgeMovesOnBeforeTheNextItem) {
  services_.surface.LocateCursor(1, 71, kSite);
  // Ten characters from column 71 fill the row. The cursor then rests at 81, one past the edge,
  // and the move to the next row waits for the next item.
  print_.PrintString("0123456789", Sep::kSemicolon);
  ExpectCursor(1, 81);
  // Even an empty item makes the line end first.
  print_.PrintString("", Sep::kSemicolon);
  ExpectCursor(2, 1);
  print_.PrintInteger(5, Sep::kSemicolon);
  EXPECT_EQ(Row(2), Padded(" 5 "));
  ExpectCursor(2, 4);
}

TEST_F(PrintTest, ItemUpToTheEdgeThenLineEndMovesOneRow) {
  services_.surface.LocateCursor(1, 71, kSite);
  print_.PrintString("0123456789", Sep::kLineEnd);
  // The line end uses up the pending move from column 81: one row down, not one for the full row
  // and another for the line end.
  ExpectCursor(2, 1);
  print_.PrintString("next", Sep::kLineEnd);
  EXPECT_EQ(Row(2), Padded("next"));
}

TEST_F(PrintTest, CommaMovesToPrintZonesThenEndsTheLine) {
  // Zones start at columns 1, 15, 29, 43 and 57; from column 57 on there is
  // not room for a zone and one more, so the comma ends the line.
  for (const char* item : {"A", "B", "C", "D", "E"}) {
    print_.PrintString(item, Sep::kComma);
  }
  EXPECT_EQ(Row(1), Padded("A             B             C             D"
                           "             E"));
  ExpectCursor(2, 1);
  // An item ending exactly on a zone start moves a full zone on.
  print_.PrintString("12345678901234", Sep::kComma);
  ExpectCursor(2, 29);
  // Past the edge the comma ends the line too.
  services_.surface.LocateCursor(4, 80, kSite);
  print_.PrintString("Z", Sep::kComma);
  ExpectCursor(5, 1);
}

TEST_F(PrintTest, PointLineToAFile) {
  MemoryChannel file;
  services_.runtime.channels().Attach(1, &file);
  print_.SelectPrintFile(1, kSite);
  print_.PrintString(pc98::Utf8ToSjis("●"), Sep::kSemicolon);
  print_.PrintString(",", Sep::kSemicolon);
  print_.PrintInteger(240, Sep::kSemicolon);
  print_.PrintString(",", Sep::kSemicolon);
  print_.PrintInteger(173, Sep::kLineEnd);
  // Two bytes for the circle, one for each comma, five for each number's form and two for the line
  // end: 2 + 1 + 5 + 1 + 5 + 2 = 16.
  EXPECT_EQ(file.bytes, (std::vector<std::uint8_t>{
                            0x81, 0x9C, 0x2C, 0x20, 0x32, 0x34, 0x30, 0x20,
                            0x2C, 0x20, 0x31, 0x37, 0x33, 0x20, 0x0D, 0x0A}));
  EXPECT_EQ(file.column, 0);
  // Nothing reached the screen; after the line end the screen is the
  // destination again.
  EXPECT_EQ(Row(1), Padded(""));
  // No file is selected again here, so this shows that the line end dropped the selection while
  // the channel stayed attached.
  print_.PrintString("Z", Sep::kSemicolon);
  EXPECT_EQ(Row(1), Padded("Z"));
  EXPECT_EQ(file.bytes.size(), 16u);
}

TEST_F(PrintTest, FileLineLongerThan255BytesHasNoBreak) {
  MemoryChannel file;
  services_.runtime.channels().Attach(1, &file);
  print_.SelectPrintFile(1, kSite);
  std::string expected;
  for (int i = 0; i < 30; ++i) {
    // Each form is nine bytes: sign position, seven digits, trailing blank. Thirty of them make
    // 270, and 270 - 256 = 14.
    print_.PrintSingle(1234567.0f, Sep::kSemicolon);
    expected += " 1234567 ";
  }
  // 270 bytes: the column count has wrapped to 14.
  EXPECT_EQ(file.column, 14);
  // The comma has no width to test against: a full zone of blanks.
  print_.PrintString("", Sep::kComma);
  // A count of 14 already stands at a zone start, so the comma adds a whole zone rather than
  // nothing.
  expected += std::string(14, ' ');
  print_.PrintString("end", Sep::kLineEnd);
  expected += "end\r\n";
  EXPECT_EQ(file.text(), expected);
  EXPECT_EQ(Row(1), Padded(""));
}

TEST_F(PrintTest, FileColumnCountsOnlyPrintableBytes) {
  MemoryChannel file;
  services_.runtime.channels().Attach(3, &file);
  print_.SelectPrintFile(3, kSite);
  // The tab and the line feed leave the count; the carriage return resets
  // it: two counted bytes, so 12 blanks to the next zone.
  print_.PrintString("AB\t\nQ\rCD", Sep::kComma);
  print_.PrintString("E", Sep::kLineEnd);
  // Without the reset at the carriage return, A, B, Q, C and D would count as five, and 9 blanks
  // would follow instead of 12.
  EXPECT_EQ(file.text(), "AB\t\nQ\rCD" + std::string(12, ' ') + "E\r\n");
}

TEST_F(PrintTest, FileWithAWidthEndsTheLineAtTheComma) {
  MemoryChannel file(ChannelMode::kOutput, 30);
  services_.runtime.channels().Attach(1, &file);
  print_.SelectPrintFile(1, kSite);
  print_.PrintString("A", Sep::kComma);  // 29 left: room for 13 + 14
  print_.PrintString("B", Sep::kComma);  // 15 left: not for 13 + 14
  print_.PrintString("C", Sep::kLineEnd);
  EXPECT_EQ(file.text(), std::string("A").append(13, ' ') + "B\r\nC\r\n");
}

TEST_F(PrintTest, SelectingAFileThatCannotTakePrintEndsTheRun) {
  struct Case {
    int channel;
    int error;
  };
  // Nothing is attached to channels 2, 0 and 16, which gives error 52. Channel 4 is attached but
  // opened for input, which gives 54.
  for (const Case c : {Case{2, 52}, Case{0, 52}, Case{16, 52}, Case{4, 54}}) {
    pc98::Machine machine;
    KeyEveryStep host;
    machine.SetFrontEnd(&host);
    Services services(machine);
    MemoryChannel output;
    MemoryChannel input(ChannelMode::kInput);
    services.runtime.channels().Attach(1, &output);
    services.runtime.channels().Attach(4, &input);
    bool returned = false;
    const Ending ending = services.Run([&] {
      services.print.SelectPrintFile(c.channel, kSite);
      // Stays false if the selection ends the run, which shows that control does not come back to
      // the statement.
      returned = true;
    });
    EXPECT_FALSE(returned) << c.channel;
    EXPECT_EQ(ending, (Ending{Ending::Kind::kError, c.error})) << c.channel;
    const std::vector<std::uint8_t>& out = machine.console.output_record();
    const std::string console(out.begin(), out.end());
    EXPECT_NE(console.find(MessageText(c.error)), std::string::npos)
        << c.channel;
    // Every open file was closed, and nothing was printed to either.
    EXPECT_TRUE(output.closed && input.closed) << c.channel;
    EXPECT_TRUE(output.bytes.empty() && input.bytes.empty()) << c.channel;
  }
}

// --- A whole statement ----------------------------------------------------

void OneItem(Print& p, std::string_view bytes, Sep sep) {
  p.PrintString(bytes, sep);
}
void OneItem(Print& p, std::int16_t value, Sep sep) {
  p.PrintInteger(value, sep);
}
void OneItem(Print& p, float value, Sep sep) { p.PrintSingle(value, sep); }

// The items as one statement, or one by one as the program printed them
// before: each but the last with a semicolon.
template <typename... Items>
void Statement(Print& p, bool whole, Sep sep, const Items&... items) {
  if (whole) {
    p.PrintStatement(sep, items...);
    return;
  }
  // The fold over the comma operator runs left to right, so the count reaches zero exactly at the
  // last item: with four items it goes 3, 2, 1, 0.
  std::size_t left = sizeof...(items);
  (OneItem(p, items, --left == 0 ? sep : Sep::kSemicolon), ...);
}

// The steps are plain function pointers, so the lambdas can capture nothing and both rigs go
// through the same steps.
struct StatementCase {
  const char* name;
  // Puts the screen (and the file on channel 1) as the statement finds it.
  void (*arrange)(Services&, MemoryChannel&);
  void (*statement)(Print&, bool whole);
};

// A bare int converts equally well to the 16-bit and the single-precision overload, which would
// make the call ambiguous.
std::int16_t s16(int v) { return static_cast<std::int16_t>(v); }

void At(Services& s, int row, int col) {
  s.surface.LocateCursor(static_cast<std::int16_t>(row),
                         static_cast<std::int16_t>(col), kSite);
}

std::vector<StatementCase> StatementCases() {
  using S = Services&;
  using F = MemoryChannel&;
  using P = Print&;
  return {
      {"the position row", [](S s, F) { At(s, 8, 67); },
       [](P p, bool w) {
         // 2 + 5 + 2 + 5 = 14 columns, just the room left from column 67 (81 - 67), so the
         // statement goes out as one run.
         Statement(p, w, Sep::kLineEnd, "X="sv, s16(240), "Y="sv, s16(173));
       }},
      {"the count row", [](S s, F) { At(s, 10, 67); },
       [](P p, bool w) { Statement(p, w, Sep::kLineEnd, "No."sv, 501.0f); }},
      {"a fraction and a minus", [](S s, F) { At(s, 3, 3); },
       [](P p, bool w) {
         Statement(p, w, Sep::kSemicolon, "v"sv, -2.5f, s16(-7), 1.0e7f);
       }},
      {"up to the last column", [](S s, F) { At(s, 1, 60); },
       [](P p, bool w) {
         // Three forms of seven bytes make 21, equal to the room from column 60.
         Statement(p, w, Sep::kLineEnd, s16(-32768), s16(-32768), s16(-32768));
       }},
      {"one column past the last", [](S s, F) { At(s, 1, 61); },
       [](P p, bool w) {
         // Here the room is 20: the third form brings the run to 21, Add fails, and the statement
         // falls back to item by item.
         Statement(p, w, Sep::kLineEnd, s16(-32768), s16(-32768), s16(-32768));
       }},
      {"a string past the last column", [](S s, F) { At(s, 1, 75); },
       [](P p, bool w) {
         // The room is 6 and the first two items take 5, so the eight-byte string does not fit and
         // the whole run is given up before anything is put.
         Statement(p, w, Sep::kSemicolon, "X="sv, s16(1), "ABCDEFGH"sv);
       }},
      {"the cursor already past the last column",
       [](S s, F) {
         At(s, 3, 71);
         s.print.PrintString("0123456789", Sep::kSemicolon);
       },
       [](P p, bool w) { Statement(p, w, Sep::kSemicolon, "A"sv, s16(5)); }},
      {"empty strings past the last column",
       [](S s, F) {
         At(s, 3, 71);
         // The room is now 81 - 81 = 0, and empty strings fit even in that. The check for an empty
         // run is what sends this case to the item-by-item path.
         s.print.PrintString("0123456789", Sep::kSemicolon);
       },
       [](P p, bool w) { Statement(p, w, Sep::kLineEnd, ""sv, ""sv); }},
      {"double-byte characters", [](S s, F) { At(s, 6, 70); },
       [](P p, bool w) {
         Statement(p, w, Sep::kLineEnd, "ab"sv, std::string_view("\x8a\xbf"),
                   s16(3));
       }},
      {"a double-byte character across the row's end",
       [](S s, F) { At(s, 6, 76); },
       [](P p, bool w) {
         Statement(p, w, Sep::kLineEnd, "abc"sv,
                   std::string_view("\x8a\xbf\x8e\x9a"));
       }},
      {"control bytes", [](S s, F) { At(s, 4, 10); },
       [](P p, bool w) {
         Statement(p, w, Sep::kLineEnd, "a\rb\x07"sv, s16(1), "\n"sv);
       }},
      {"a lead byte waiting",
       [](S s, F) {
         At(s, 8, 67);
         // A lone lead byte stays waiting from an earlier statement, and the run's first byte must
         // meet it just as a single item's would.
         s.print.PrintString("\x88", Sep::kSemicolon);
       },
       [](P p, bool w) { Statement(p, w, Sep::kLineEnd, "X="sv, s16(1)); }},
      {"over the halves of double-byte characters",
       [](S s, F) {
         At(s, 8, 66);
         // The four characters take columns 66 to 73 in pairs. The statement then covers 67 to 72,
         // starting on a second half and ending on a first half.
         s.print.PrintString("\x8a\xbf\x8e\x9a\x8a\xbf\x8e\x9a",
                             Sep::kSemicolon);
         At(s, 8, 67);
       },
       [](P p, bool w) {
         Statement(p, w, Sep::kLineEnd, "X="sv, s16(5), "Y"sv);
       }},
      {"the same again",
       [](S s, F) {
         At(s, 8, 67);
         s.print.PrintStatement(Sep::kLineEnd, "X="sv, s16(240), "Y="sv,
                                s16(173));
         At(s, 8, 67);
       },
       [](P p, bool w) {
         // " 73 " is one column shorter than " 173 ", so the statement ends at column 79 and most
         // cells it writes keep their value.
         Statement(p, w, Sep::kLineEnd, "X="sv, s16(240), "Y="sv, s16(73));
       }},
      {"a comma after the last", [](S s, F) { At(s, 2, 5); },
       [](P p, bool w) { Statement(p, w, Sep::kComma, "A"sv, s16(7)); }},
      {"the bottom line scrolls", [](S s, F) { At(s, 25, 67); },
       [](P p, bool w) {
         Statement(p, w, Sep::kLineEnd, "X="sv, s16(1), "Y="sv, s16(2));
       }},
      {"to a file",
       [](S s, F file) {
         s.runtime.channels().Attach(1, &file);
         s.print.SelectPrintFile(1, kSite);
       },
       [](P p, bool w) {
         Statement(p, w, Sep::kLineEnd, "X="sv, s16(240), "Y="sv, s16(173));
         // The line end before this gave the screen back as destination, so the pair checks a file
         // statement and the return from it.
         Statement(p, w, Sep::kLineEnd, "then the screen"sv, 1.0f);
       }},
  };
}

// Whether the damage covers the cell at (row, col) of 25 rows.
bool Covers(const pc98::Damage& d, int row, int col) {
  if (d.all()) return true;
  // Cells are 8 by 16 dots and counted from 1: row 8, column 67 starts at x = 528, y = 112.
  const int x = (col - 1) * 8, y = (row - 1) * 16;
  for (const pc98::DamageRect& r : d) {
    // One rectangle has to hold the whole cell; two that each cover half of it do not count.
    if (x >= r.x && x + 8 <= r.x + r.width && y >= r.y &&
        y + 16 <= r.y + r.height) {
      return true;
    }
  }
  return false;
}

TEST(PrintStatementTest, PutsWhatTheItemsOneByOnePut) {
  // The screen, the cursor, a lead byte waiting, the echo to the printer
  // and the file, after the statement whole and item by item; and every
  // cell the whole statement changed is recorded as changed.
  for (const StatementCase& c : StatementCases()) {
    SCOPED_TRACE(c.name);
    Rig one, two;
    MemoryChannel file_one, file_two;
    std::string echo_one, echo_two;
    for (Rig* r : {&one, &two}) {
      std::string& echo = r == &one ? echo_one : echo_two;
      r->m().printer = [&echo](std::uint8_t b) {
        echo += static_cast<char>(b);
      };
      r->f().surface.InitSurface();
      r->f().surface.ClearScreen();
      r->f().keyboard.PollBreak();
      r->m().keyboard.Arrive(NamedKey(pc98::Key::kCopy, pc98::kCtrl));
      r->f().keyboard.PollBreak();
      // Without the echo on, the comparison of the two echoes below would pass on two empty
      // strings.
      ASSERT_TRUE(r->f().keyboard.echo_on());
      c.arrange(r->f(), r == &one ? file_one : file_two);
      // Arranging a case may print and so echo; only the statement's own echo is to be compared.
      echo.clear();
    }
    // The copy is taken and the damage cleared after arranging, so that both speak of the
    // statement alone.
    const pc98::TextPlane before = one.m().text;
    one.m().damage.Clear();
    c.statement(one.f().print, true);
    c.statement(two.f().print, false);
    const pc98::TextPlane& a = one.m().text;
    const pc98::TextPlane& b = two.m().text;
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(CellRow(a, row), CellRow(b, row)) << row;
      for (int col = 1; col <= 80; ++col) {
        ASSERT_EQ(a.at(row, col), b.at(row, col)) << row << "," << col;
        // This holds one way: a changed cell must be recorded, but damage to unchanged cells is
        // allowed.
        if (a.at(row, col) != before.at(row, col)) {
          EXPECT_TRUE(Covers(one.m().damage, row, col)) << row << "," << col;
        }
      }
    }
    EXPECT_EQ(a.cursor_row(), b.cursor_row());
    EXPECT_EQ(a.cursor_col(), b.cursor_col());
    EXPECT_EQ(a.has_pending_lead(), b.has_pending_lead());
    EXPECT_EQ(echo_one, echo_two);
    EXPECT_EQ(file_one.text(), file_two.text());
  }
}

}  // namespace
}  // namespace kazmap::platform
