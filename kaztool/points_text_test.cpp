// Points as CSV and JSON: the exact text written, what reading takes and
// refuses, and the round trip back to the bytes the program writes.
#include "kaztool/points_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "editor/flight_space_format.h"
#include "pc98/sjis.h"
#include "tests/support/files.h"
#include "tests/support/script_run.h"

namespace kazmap::kaztool {
namespace {

using editor::Point;

// One ordinary point and the two opposite corners of the drawing area, so each test that uses it
// also covers both limits of x and y. The texts in GoodInputTest and in the two export tests spell
// these numbers out, so a change here must be made there as well.
const std::vector<Point> kThree = {{240, 173}, {0, 0}, {511, 383}};

TEST(PointsTextTest, CsvHasAHeaderRowAndNumbersFromOne) {
  EXPECT_EQ(PointsCsv(kThree), "index,x,y\n1,240,173\n2,0,0\n3,511,383\n");
  // No points still gives the header row. ParsePointsCsv refuses a text without one (CsvEmpty
  // below), so the round trip of the file with no points depends on it.
  EXPECT_EQ(PointsCsv({}), "index,x,y\n");
}

TEST(PointsTextTest, JsonHasTheNameAndOnePointALine) {
  EXPECT_EQ(PointsJson("STAGE1.KAZ", kThree),
            "{\"name\": \"STAGE1.KAZ\", \"points\": [\n"
            "  [240, 173],\n  [0, 0],\n  [511, 383]\n]}\n");
  // An empty array closes on the same line; the break after the opening bracket comes only when a
  // point follows.
  EXPECT_EQ(PointsJson("E.KAZ", {}), "{\"name\": \"E.KAZ\", \"points\": []}\n");
}

TEST(PointsTextTest, JsonStringsEscapeWhatTheyMust) {
  const std::pair<std::string, std::string> cases[] = {
      {"STAGE1.KAZ", "\"STAGE1.KAZ\""},
      {"B:\\MAPS\\X.KAZ", "\"B:\\\\MAPS\\\\X.KAZ\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"tab\there", "\"tab\\u0009here\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"del\x7F", "\"del\\u007f\""},
      {"ヂA.KAZ", "\"ヂA.KAZ\""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(JsonString(in), want) << in;
}

struct GoodInput {
  // GoogleTest takes this as the last part of the test's name, so within one list it must be
  // unique and hold only letters, digits and underscores.
  const char* label;
  std::string text;
  bool json;
};
// GoogleTest finds this by the type's namespace when it prints a parameter. Without it a failure
// would show the struct as raw bytes.
void PrintTo(const GoodInput& c, std::ostream* os) { *os << c.label; }

class GoodInputTest : public ::testing::TestWithParam<GoodInput> {};

TEST_P(GoodInputTest, GivesTheThreePointsInOrder) {
  const GoodInput& c = GetParam();
  const ReadPoints read =
      c.json ? ParsePointsJson(c.text) : ParsePointsCsv(c.text);
  // The text after the assertion is built only when the assertion fails, that is, when there is a
  // fault to look into.
  ASSERT_FALSE(read.fault) << read.fault->line << ": " << read.fault->what;
  EXPECT_EQ(read.points, kThree);
}

// Each text must read as kThree exactly. The spreadsheet case has an empty row between points 2
// and 3, which shows that such a row uses up no index number. The one-line JSON case puts the
// points before the name and adds a surrogate pair and nested values, which the reader must step
// over without losing its place.
INSTANTIATE_TEST_SUITE_P(
    Inputs, GoodInputTest,
    ::testing::Values(
        GoodInput{"CsvAsExported", "index,x,y\n1,240,173\n2,0,0\n3,511,383\n",
                  false},
        GoodInput{"CsvWithoutIndex", "x,y\n240,173\n0,0\n511,383\n", false},
        GoodInput{"CsvFromASpreadsheet",
                  "\xEF\xBB\xBF\"Index\",\"X\",\"Y\"\r\n1,\"240\",173\r\n"
                  " 2 , 0 ,0\r\n\r\n3,511,383\r\n\r\n",
                  false},
        GoodInput{"CsvWithoutLastLineEnd", "x,y\n240,173\n0,0\n511,383", false},
        GoodInput{"JsonAsExported",
                  "{\"name\": \"STAGE1.KAZ\", \"points\": [\n  [240, 173],\n"
                  "  [0, 0],\n  [511, 383]\n]}\n",
                  true},
        GoodInput{"JsonOnOneLineWithOtherMembers",
                  "{\"points\":[[240,173],[0,0],[511,383]],\"name\":\"\\u30c2"
                  "\\ud83d\\ude00\",\"note\":{\"a\":[true,false,null,-1.5e3]}}",
                  true},
        // UTF-8 of every length, the edges of its ranges among them.
        GoodInput{
            "JsonUtf8Names",
            "{\"name\": \"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF"
            "\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\xE3\x83\x82\",\n"
            "\"points\": [[240, 173], [0, 0], [511, 383]]}",
            true}),
    [](const auto& p) { return std::string(p.param.label); });

// One refused text with the exact fault expected. The message is compared whole, so rewording it
// in a reader means changing it here too.
struct BadInput {
  const char* label;
  std::string text;
  bool json;
  int line;
  const char* what;
};
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.label; }

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, RefusedNamingTheLine) {
  const BadInput& c = GetParam();
  const ReadPoints read =
      c.json ? ParsePointsJson(c.text) : ParsePointsCsv(c.text);
  ASSERT_TRUE(read.fault);
  EXPECT_EQ(*read.fault, (InputFault{c.line, c.what}));
  // Nothing read before the fault may be handed out: CsvXOutside has a good row ahead of the bad
  // one and must still give no points.
  EXPECT_TRUE(read.points.empty());
}

std::string CsvRows(int count) {
  std::string s = "index,x,y\n";
  for (int i = 1; i <= count; ++i) {
    s += std::to_string(i) + "," + std::to_string(i % 512) + ",1\n";
  }
  return s;
}

std::string JsonRows(int count) {
  std::string s = "{\"points\": [\n";
  for (int i = 1; i <= count; ++i) s += i == 1 ? "[1, 1]" : ",\n[1, 1]";
  return s + "\n]}\n";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BadInputTest,
    ::testing::Values(
        BadInput{"CsvEmpty", "", false, 1, "no header row index,x,y (or x,y)"},
        BadInput{"CsvNoHeader", "240,173\n", false, 1,
                 "the first row must be the header index,x,y (or x,y)"},
        BadInput{"CsvXOutside", "x,y\n240,173\n512,0\n", false, 3,
                 "x 512 is outside 0 to 511"},
        BadInput{"CsvNegativeX", "x,y\n-1,0\n", false, 2,
                 "x -1 is outside 0 to 511"},
        BadInput{"CsvYOutside", "index,x,y\n1,0,384\n", false, 2,
                 "y 384 is outside 0 to 383"},
        BadInput{"CsvHugeY", "x,y\n0,99999999999999999999\n", false, 2,
                 "y 99999999999999999999 is outside 0 to 383"},
        BadInput{"CsvNotAWholeNumber", "x,y\n1.5,2\n", false, 2,
                 "x \"1.5\" is not a whole number"},
        BadInput{"CsvEmptyField", "x,y\n1,\n", false, 2,
                 "y \"\" is not a whole number"},
        BadInput{"CsvTooFewFields", "index,x,y\n1,2\n", false, 2,
                 "a row has 3 fields (index,x,y), not 2"},
        BadInput{"CsvTooManyFields", "x,y\n1,2,3\n", false, 2,
                 "a row has 2 fields (x,y), not 3"},
        BadInput{"CsvIndexOutOfOrder", "index,x,y\n1,0,0\n3,0,0\n", false, 3,
                 "index 3 where 2 belongs (the rows are numbered 1, 2, 3, "
                 "...)"},
        BadInput{"CsvFiveHundredAndOne", CsvRows(501), false, 502,
                 "more than 500 points (a file holds at most 500)"},
        BadInput{"JsonSyntax", "{\"points\": [[1, 2]\n[3, 4]]}", true, 2,
                 "not valid JSON: expected ',' or ']' in an array"},
        BadInput{"JsonTrailingText", "{\"points\": []}\nx", true, 2,
                 "not valid JSON: text after the JSON value"},
        BadInput{"JsonLeadingZero", "{\"points\": [[01, 2]]}", true, 1,
                 "not valid JSON: a number with a leading zero"},
        BadInput{"JsonUnclosedString", "{\"points\n", true, 1,
                 "not valid JSON: a control character inside a string"},
        BadInput{"JsonNotUtf8", "{\"points\": [],\n\"name\": \"A\xFF.KAZ\"}",
                 true, 2,
                 "not valid JSON: a byte that is not UTF-8 (0xFF) in a "
                 "string"},
        BadInput{"JsonOverlongUtf8", "{\"points\": [], \"\xC0\xAF\": 1}", true,
                 1,
                 "not valid JSON: a byte that is not UTF-8 (0xC0) in a "
                 "string"},
        BadInput{"JsonUtf8Surrogate", "{\"points\": [], \"\xED\xA0\x80\": 1}",
                 true, 1,
                 "not valid JSON: a byte that is not UTF-8 (0xED) in a "
                 "string"},
        BadInput{"JsonUtf8CutShort", "{\"points\": [], \"a\": \"\xE3\x81\"}",
                 true, 1,
                 "not valid JSON: a byte that is not UTF-8 (0xE3) in a "
                 "string"},
        BadInput{"JsonTooDeep", std::string(65, '[') + std::string(65, ']'),
                 true, 1, "not valid JSON: nested more than 64 deep"},
        BadInput{"JsonNoPoints", "{\"name\": \"A.KAZ\"}", true, 1,
                 "the JSON text is not an object with a \"points\" array"},
        BadInput{"JsonPointsNotAnArray", "{\n\"points\": {}}", true, 2,
                 "the JSON text is not an object with a \"points\" array"},
        BadInput{"JsonPointOfThree", "{\"points\": [\n[1, 2],\n[1, 2, 3]]}",
                 true, 3, "a point is [x, y], two numbers"},
        BadInput{"JsonPointAsString", "{\"points\": [[\"1\", 2]]}", true, 1,
                 "a point is [x, y], two numbers"},
        BadInput{"JsonFraction", "{\"points\": [[1, 2.5]]}", true, 1,
                 "y 2.5 is not a whole number"},
        BadInput{"JsonXOutside", "{\"points\": [\n[0, 0],\n[600, 0]]}", true, 3,
                 "x 600 is outside 0 to 511"},
        BadInput{"JsonFiveHundredAndOne", JsonRows(501), true, 502,
                 "more than 500 points (a file holds at most 500)"}),
    [](const auto& p) { return std::string(p.param.label); });

// Files written by whole runs of the program, exported and imported again.
class TextRoundTripTest : public ::testing::TestWithParam<std::vector<Point>> {
};

// Clicks each point in a run of the program, reads the file that the run wrote, then sends its
// points through each text format and composes a file again. Equal bytes show that neither format
// loses or reorders a point.
TEST_P(TextRoundTripTest, ExportThenImportGivesTheProgramsBytes) {
  const std::vector<Point>& points = GetParam();
  std::string script;
  for (const Point& p : points) {
    script += "move " + std::to_string(p.x) + " " + std::to_string(p.y) +
              "\nclick left\n";
  }
  // The run gets this folder as its first drive, and the file is then read from there. The name is
  // typed with a small letter and looked for with a capital.
  const std::string drive = testing::ScratchFolder();
  testing::ScriptRun run =
      testing::RunScript({"ヂa"}, script + "key space\n",
                         [&](host::Settings& s) { s.drives[0] = drive; });
  ASSERT_EQ(run.Ending(), "normal");
  const std::string written =
      testing::ReadAll(std::filesystem::path(drive) / "ヂA.KAZ");
  const editor::FlightSpaceContents file = editor::ReadFlightSpaceFile(written);
  ASSERT_TRUE(file.ok());
  // Settles first that the file holds the clicked points; otherwise the comparisons below would
  // say nothing about the text formats.
  ASSERT_EQ(file.points, points);

  const ReadPoints csv = ParsePointsCsv(PointsCsv(file.points));
  ASSERT_FALSE(csv.fault);
  // The name comes from the file that was read, because the points are all that either reader
  // gives back.
  EXPECT_EQ(editor::ComposeFlightSpaceFile(file.file_name, csv.points),
            written);
  const ReadPoints json = ParsePointsJson(
      PointsJson(pc98::SjisToUtf8(file.file_name), file.points));
  ASSERT_FALSE(json.fault);
  EXPECT_EQ(editor::ComposeFlightSpaceFile(file.file_name, json.points),
            written);
}

// Steps of 101 and 67, wrapped at 512 and 384, keep each point inside the drawing area. 101 shares
// no factor with 512, so x does not repeat within 512 points and a swapped or lost point would
// show. Point 6 (from 0), for example, is (606 - 512, 402 - 384) = (94, 18).
std::vector<Point> Spread(int count) {
  std::vector<Point> points;
  for (int i = 0; i < count; ++i) {
    points.push_back(Point{static_cast<std::int16_t>((i * 101) % 512),
                           static_cast<std::int16_t>((i * 67) % 384)});
  }
  return points;
}

INSTANTIATE_TEST_SUITE_P(Files, TextRoundTripTest,
                         ::testing::Values(std::vector<Point>{},
                                           std::vector<Point>{{0, 0}}, kThree,
                                           Spread(500)),
                         [](const auto& p) {
                           // The test is named by its number of points, so two paths of the same
                           // length in the list above would clash.
                           return std::to_string(p.param.size()) + "_points";
                         });

}  // namespace
}  // namespace kazmap::kaztool
