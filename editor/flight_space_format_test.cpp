// The file format as shared code: composed bytes against the files whole
// runs of the program write, and the reader over good and bad files.
#include "editor/flight_space_format.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "pc98/sjis.h"
#include "tests/support/files.h"
#include "tests/support/script_run.h"

namespace kazmap::editor {
namespace {

using pc98::Utf8ToSjis;

// The remainders keep each point inside the area: index 0 gives (0, 5), index 1 gives (37, 16),
// and at index 14 x wraps from 518 to 6. A file of 501 such points is therefore wrong in its count
// alone.
std::vector<Point> ManyPoints(int count) {
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    points.push_back(Point{static_cast<std::int16_t>((i * 37) % 512),
                           static_cast<std::int16_t>((i * 11 + 5) % 384)});
  }
  return points;
}

// Turns each point into a mouse move and a left click, which confirms it, then presses space,
// which makes the program record the file. An empty list leaves just the space key.
std::string ClickScript(const std::vector<Point>& points) {
  std::string script;
  for (const Point& p : points) {
    script += "move " + std::to_string(p.x) + " " + std::to_string(p.y) +
              "\nclick left\n";
  }
  return script + "key space\n";
}

// The one file a run left in its drive's folder.
std::string TheFileWritten(const std::string& drive) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(drive)) {
    files.push_back(e.path());
  }
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // The return below therefore has to cope with an empty folder itself.
  EXPECT_EQ(files.size(), 1u);
  return files.empty() ? "" : testing::ReadAll(files[0]);
}

// One run of the program: the word becomes the file's base name and the points become clicks, so
// both must be things the program accepts.
struct ProgramCase {
  const char* label;
  const char* word;  // the command line's one word, UTF-8
  std::vector<Point> points;
};
// GoogleTest finds this by argument type and prints the label in its messages instead of the
// struct's raw bytes.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.label; }

class ComposedAsWrittenTest : public ::testing::TestWithParam<ProgramCase> {};

// Runs the program with scripted input, then holds the shared code against the file it left:
// composing must give the same bytes, and reading must give back the name and points.
TEST_P(ComposedAsWrittenTest, SameBytesAsTheProgramAndReadBackWhole) {
  const ProgramCase& c = GetParam();
  // The first drive is mapped to a folder of the test's own, which lets TheFileWritten insist on
  // exactly one file.
  const std::string drive = testing::ScratchFolder();
  testing::ScriptRun run =
      testing::RunScript({c.word}, ClickScript(c.points),
                         [&](host::Settings& s) { s.drives[0] = drive; });
  // Stops here on another ending, since the file comparison would then say nothing about the
  // format.
  ASSERT_EQ(run.Ending(), "normal");
  const std::string written = TheFileWritten(drive);

  // The word is converted first because upper-casing works on Shift-JIS bytes, where a double-byte
  // character's second byte can look like a lower-case letter.
  const std::string name = FlightSpaceFileName(Utf8ToSjis(c.word));
  EXPECT_EQ(ComposeFlightSpaceFile(name, c.points), written);

  // The reader gets the program's own bytes, not the composed ones, so this half holds even if
  // composing goes wrong.
  const FlightSpaceContents read = ReadFlightSpaceFile(written);
  // The message after << is evaluated only on failure, so front() is not called on an empty list.
  EXPECT_TRUE(read.faults.empty()) << read.faults.front().what;
  EXPECT_EQ(read.file_name, name);
  EXPECT_EQ(read.points, c.points);
}

// The cases cover no points at all, both corners of the area and a list at its 500-point limit,
// along with names of double-byte and half-width characters.
INSTANTIATE_TEST_SUITE_P(
    Files, ComposedAsWrittenTest,
    ::testing::Values(
        ProgramCase{"NoPoints", "empty", {}},
        ProgramCase{"Origin", "origin", {{0, 0}}},
        ProgramCase{"FarCorner", "corner", {{511, 383}}},
        ProgramCase{
            "WorkedExample", "stage1", {{240, 173}, {0, 0}, {511, 383}}},
        ProgramCase{"FiveHundredPoints", "full", ManyPoints(500)},
        // ヂ's second byte equals "a" and stays; the "a" after it is folded.
        ProgramCase{"KatakanaAndLowerCase", "ヂa", {{1, 2}, {3, 4}}},
        ProgramCase{"HalfWidthKatakana", "ｶｽﾞ", {{100, 200}}}),
    [](const auto& p) { return std::string(p.param.label); });

// Both spellings must agree on awkward names too: blanks inside and at the end, a tab, a path,
// 0x5C as a second byte, and a lead byte with nothing behind it.
TEST(FlightSpaceFileNameTest, SpellsTheBaseNameAsTheCommandTailReaderDoes) {
  const std::string names[] = {
      "stage1", "MyMap",     "my map ", "\x83\x61\x61", "\xB1\xB2z", "b:\\maps",
      "\t",     "\x95\x5Cq", "x\x83",   "abc.def",      "\x81\x7C"};
  for (const std::string& base : names) {
    // A fresh block for each name, so no bytes of a longer earlier tail remain. The tail goes in
    // at 0x81, where DOS places it, with a blank in front and a CR behind.
    std::array<std::uint8_t, 256> psp{};
    const std::string tail = " " + base + "\r";
    for (std::size_t i = 0; i < tail.size(); ++i) {
      psp[0x81 + i] = static_cast<std::uint8_t>(tail[i]);
    }
    EXPECT_EQ(FlightSpaceFileName(base), ReadCommandTail(psp) + ".KAZ") << base;
  }
}

const std::vector<Point> kThree = {{240, 173}, {0, 0}, {511, 383}};

std::string Good() { return ComposeFlightSpaceFile("STAGE1.KAZ", kThree); }

// The good file with the first occurrence of from replaced.
std::string Edited(const std::string& from, const std::string& to) {
  std::string s = Good();
  const std::size_t at = s.find(from);
  // A text that is not found fails the test here; otherwise the unchanged good file would be
  // passed on.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// With the line end included, the size of this string is also the offset of the first point line
// in a file of that name.
std::string Header(const std::string& name) {
  return FlightSpaceHeader(name) + "\r\n";
}

// Spelled as bytes instead of taken from GetTexts, so a changed marker there makes these tests
// fail.
const std::string kMarker = "\x81\x9C";

struct BadFile {
  const char* label;
  std::string bytes;
  int line;
  const char* what;
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.label; }

class BadFileTest : public ::testing::TestWithParam<BadFile> {};

// Compares the whole fault list, so a second fault caused by the same edit fails the test as well
// as a wrong text or line.
TEST_P(BadFileTest, ExactlyThisFaultOnItsLine) {
  const BadFile& c = GetParam();
  const FlightSpaceContents read = ReadFlightSpaceFile(c.bytes);
  const std::vector<FormatFault> want = {{c.line, c.what}};
  EXPECT_EQ(read.faults, want);
  EXPECT_FALSE(read.ok());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BadFileTest,
    ::testing::Values(
        BadFile{"Empty", "", 1, "the file is empty: no header line"},
        BadFile{"TitleInHalfWidth",
                Edited(Utf8ToSjis("［ＫＡＺくん］"), "[KAZ]"), 1,
                "the header line does not begin with the title "
                "\"［ＫＡＺくん］飛行空間 \""},
        BadFile{"NoteMissing",
                Header("STAGE1.KAZ").substr(0, 33) + "\r\n" +
                    Good().substr(Header("STAGE1.KAZ").size()),
                1,
                "the header line does not end with the note \" "
                "（一行目は注釈　x: 0-511 y: 0-383）\""},
        BadFile{"NameWithoutExtension", Edited("STAGE1.KAZ", "STAGE1.DAT"), 1,
                "the file name in the header line is not NAME.KAZ"},
        BadFile{"ExtensionAlone", Edited("STAGE1.KAZ", ".KAZ"), 1,
                "the file name in the header line is not NAME.KAZ"},
        BadFile{"LowerCaseName", Edited("STAGE1.KAZ", "Stage1.KAZ"), 1,
                "the file name in the header line has a lower-case letter"},
        BadFile{"ControlByteInName", Edited("STAGE1.KAZ", "ST\tAGE1.KAZ"), 1,
                "the file name in the header line has a control byte"},
        BadFile{"LfAlone", Edited(" 0 \r\n", " 0 \n"), 3,
                "the line ends with LF alone, not CR LF"},
        BadFile{"CrInsideALine", Edited(" 240 ,", " 240 \r,"), 2,
                "a CR without LF inside the line"},
        BadFile{"LastLineWithoutCrLf", Good().substr(0, Good().size() - 2), 4,
                "the last line does not end with CR LF"},
        BadFile{"EndOfFileByte", Good() + "\x1A", 5,
                "an end-of-file byte (0x1A) after the last line"},
        BadFile{"TrailingBytes", Good() + " ", 5, "bytes after the last CR LF"},
        BadFile{"EmptyLine", Edited(" 0 \r\n", " 0 \r\n\r\n"), 4,
                "an empty line where a point line belongs"},
        BadFile{"OtherMarker", Edited(kMarker + ", 0 ", "*, 0 "), 3,
                "not a point line: it does not begin with \"●,\""},
        BadFile{"NoSecondComma", Edited(" 0 , 0 ", " 0   0 "), 3,
                "not a point line: no comma between x and y"},
        BadFile{"LeadingZero", Edited(" 240 ", " 0240 "), 2,
                "x is not a 16-bit integer in the printed form (blank, "
                "digits, blank)"},
        BadFile{"NoTrailingBlank", Edited(" 240 ", " 240"), 2,
                "x is not a 16-bit integer in the printed form (blank, "
                "digits, blank)"},
        BadFile{"MinusZero", Edited(" 0 , 0 ", "-0 , 0 "), 3,
                "x is not a 16-bit integer in the printed form (blank, "
                "digits, blank)"},
        BadFile{"BeyondSixteenBits", Edited(" 0 , 0 ", " 40000 , 0 "), 3,
                "x is not a 16-bit integer in the printed form (blank, "
                "digits, blank)"},
        BadFile{"YWithoutSignPosition", Edited(", 173 ", ",173 "), 2,
                "y is not a 16-bit integer in the printed form (blank, "
                "digits, blank)"},
        BadFile{"AThirdField", Edited(", 173 ", ", 173 , 1 "), 2,
                "y is not a 16-bit integer in the printed form (blank, "
                "digits, blank)"},
        BadFile{"XPastTheArea", Edited(" 511 ", " 512 "), 4,
                "x 512 is outside 0 to 511"},
        BadFile{"NegativeX", Edited(" 0 , 0 ", "-1 , 0 "), 3,
                "x -1 is outside 0 to 511"},
        BadFile{"YPastTheArea", Edited(" 383 ", " 384 "), 4,
                "y 384 is outside 0 to 383"},
        BadFile{"FiveHundredAndOnePoints",
                ComposeFlightSpaceFile("FULL.KAZ", ManyPoints(501)), 502,
                "more than 500 points"}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(FlightSpaceReadTest, EveryFaultIsReportedAndTheGoodLinesGiveTheirPoints) {
  const std::string bytes = Header("A.KAZ") + kMarker + ", 1 , 2 \r\n" +
                            kMarker + ", 600 , 2 \r\n" + kMarker +
                            ", 3 , 4 \n" + kMarker + ", 5 , 6 \r\n";
  const FlightSpaceContents read = ReadFlightSpaceFile(bytes);
  const std::vector<FormatFault> want = {
      {3, "x 600 is outside 0 to 511"},
      {4, "the line ends with LF alone, not CR LF"}};
  EXPECT_EQ(read.faults, want);
  EXPECT_EQ(read.file_name, "A.KAZ");
  // A line with a wrong line end still gives its point; one outside the
  // area does not.
  const std::vector<Point> points = {{1, 2}, {3, 4}, {5, 6}};
  EXPECT_EQ(read.points, points);
}

// HeaderFault refuses only control bytes and lower-case letters, so drive, path, blanks and
// half-width katakana must pass. In 0x83 0x61 the second byte equals "a" and must not count as a
// letter.
TEST(FlightSpaceReadTest, AnyFileNameOfTheProgramComesBackAsItStands) {
  const std::string names[] = {"B:\\MAPS\\STAGE1.KAZ", "MY MAP .KAZ",
                               "\x83\x61.KAZ", Utf8ToSjis("ｶｽﾞ.KAZ"),
                               std::string(126, 'X') + ".KAZ"};
  for (const std::string& name : names) {
    const FlightSpaceContents read =
        ReadFlightSpaceFile(ComposeFlightSpaceFile(name, kThree));
    EXPECT_TRUE(read.ok()) << name;
    EXPECT_EQ(read.file_name, name);
    EXPECT_EQ(read.points, kThree);
  }
}

}  // namespace
}  // namespace kazmap::editor
