// Whole runs that end by writing the flight-space file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "pc98/sjis.h"
#include "tests/support/files.h"
#include "tests/support/script_run.h"

namespace kazmap::editor {
namespace {

using testing::RunScript;
using testing::ScratchFolder;
using testing::ScriptRun;

std::string ReadFile(const std::string& path) { return testing::ReadAll(path); }

// The name goes in as it is, unconverted, so it must be plain ASCII or already Shift-JIS. For
// STAGE1.KAZ the line has 23 + 10 + 36 bytes and CR LF, 71 in all.
std::string Header(const std::string& name) {
  return pc98::Utf8ToSjis("［ＫＡＺくん］飛行空間 ") + name +
         pc98::Utf8ToSjis(" （一行目は注釈　x: 0-511 y: 0-383）") + "\r\n";
}

// The start position and both extreme corners of the pointer's range, so the smallest and largest
// coordinates are written.
const char kThreePoints[] =
    "move 240 173\nclick left\nmove 0 0\nclick left\n"
    "move 511 383\nclick left\nkey space\n";

TEST(FlightSpaceFileTest, WorkedExampleByteForByte) {
  const std::string drive = ScratchFolder();
  ScriptRun run = RunScript({"stage1"}, kThreePoints,
                            [&](host::Settings& s) { s.drives[0] = drive; });
  EXPECT_EQ(run.Ending(), "normal");
  const std::string file = ReadFile(drive + "/STAGE1.KAZ");
  const std::string point1 = "\x81\x9C, 240 , 173 \r\n";
  EXPECT_EQ(file, Header("STAGE1.KAZ") + point1 + "\x81\x9C, 0 , 0 \r\n" +
                      "\x81\x9C, 511 , 383 \r\n");
  // The header has 71 bytes and the points 16, 12 and 16: the two zeros take one digit each where
  // the other points have three.
  EXPECT_EQ(file.size(), 115u);
  EXPECT_EQ(Header("STAGE1.KAZ").size(), 71u);
  // The closing message on the cleared screen, and on the terminal.
  const std::string closing =
      "STAGE1.KAZができました。      HAYATE & QRW-kobo (o!o) ";
  // A result of 0 from this search means that the row begins with the closing text; what follows
  // it is left open.
  EXPECT_EQ(run.Row(1).rfind(closing, 0), 0u) << run.Row(1);
  EXPECT_EQ(run.Row(2), std::string(80, ' '));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left beside it
}

TEST(FlightSpaceFileTest, EmptyListGivesTheHeaderAlone) {
  const std::string drive = ScratchFolder();
  ScriptRun run = RunScript({"empty"}, "key space\n",
                            [&](host::Settings& s) { s.drives[0] = drive; });
  // The space comes before any click, so the walk over the list prints no point line.
  EXPECT_EQ(ReadFile(drive + "/EMPTY.KAZ"), Header("EMPTY.KAZ"));
}

TEST(FlightSpaceFileTest, ALargerExistingFileIsReplacedAtItsNewLength) {
  const std::string drive = ScratchFolder();
  // At 5000 bytes the old content is far longer than the new 71, so any of it left behind would
  // make the comparison fail.
  std::ofstream(drive + "/stage1.kaz") << std::string(5000, 'x');
  ScriptRun run = RunScript({"stage1"}, "key space\n",
                            [&](host::Settings& s) { s.drives[0] = drive; });
  EXPECT_EQ(run.Ending(), "normal");
  // The existing name is matched without regard to case and kept.
  EXPECT_EQ(ReadFile(drive + "/stage1.kaz"), Header("STAGE1.KAZ"));
  // A second file under the upper-case name would mean that the existing one had not been matched.
  EXPECT_FALSE(std::filesystem::exists(drive + "/STAGE1.KAZ"));
}

TEST(FlightSpaceFileTest, ADriveAndFolderInTheName) {
  const std::string a = ScratchFolder();
  const std::string b = ScratchFolder();
  std::filesystem::create_directory(b + "/maps");
  // The folder is found although its name is typed in upper case by the time of the open. Header
  // and closing text carry the whole name, drive and folder included, 18 characters.
  ScriptRun run =
      RunScript({"b:\\maps\\stage1"}, kThreePoints, [&](host::Settings& s) {
        s.drives[0] = a;
        s.drives[1] = b;
      });
  EXPECT_EQ(run.Ending(), "normal");
  const std::string file = ReadFile(b + "/maps/STAGE1.KAZ");
  EXPECT_EQ(file.substr(0, Header("B:\\MAPS\\STAGE1.KAZ").size()),
            Header("B:\\MAPS\\STAGE1.KAZ"));
  EXPECT_EQ(run.Row(1).substr(0, 18), "B:\\MAPS\\STAGE1.KAZ");
}

// A name that cannot become a file is refused before the editing screen:
// no driver call sets the pointer limits, no point can be lost.
TEST(FlightSpaceFileTest, BadNamesAreRefusedBeforeTheEditingScreen) {
  // Three kinds of refusal: 64 for a name of the wrong form, 76 for a folder that does not exist
  // and 68 for a drive that does not.
  const struct {
    std::string word;
    std::string ending;
  } cases[] = {
      {"toolongname", "error 64"},  // 11 bytes: a second "." after 8
      {"map.dat", "error 64"},     {"maps\\", "error 64"},
      {"a*b", "error 64"},         {"nofolder\\stage1", "error 76"},
      {"q:stage1", "error 68"},
  };
  for (const auto& c : cases) {
    const std::string drive = ScratchFolder();
    ScriptRun run = RunScript({c.word}, "key return\n",
                              [&](host::Settings& s) { s.drives[0] = drive; });
    EXPECT_EQ(run.Ending(), c.ending) << c.word;
    for (const std::string& call : run.Int33()) {
      EXPECT_NE(call.substr(0, 2), "7 ") << c.word;
    }
    // The early check must leave nothing behind, not even an empty file.
    EXPECT_TRUE(std::filesystem::is_empty(drive)) << c.word;
  }
}

TEST(FlightSpaceFileTest, ABreakWritesNoFile) {
  const std::string drive = ScratchFolder();
  std::ofstream(drive + "/STAGE1.KAZ") << "old";
  // The stop key ends the run inside the capture loop, before the file is opened, so the placed
  // point is dropped and the old content stays.
  ScriptRun run =
      RunScript({"stage1"}, "move 10 10\nclick left\nkey stop\nkey return\n",
                [&](host::Settings& s) { s.drives[0] = drive; });
  EXPECT_EQ(run.Ending(), "break");
  EXPECT_EQ(ReadFile(drive + "/STAGE1.KAZ"), "old");
}

}  // namespace
}  // namespace kazmap::editor
