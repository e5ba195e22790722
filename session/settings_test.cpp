/*
 * Tests how ReadSettings turns variables into Settings or into a refusal. The tests put their
 * variables in a map and read it through Read, so the real environment plays no part. Accepted
 * values are checked field by field, refused ones by the text of the error line. The dump folder
 * has a test of its own, since there the disk must be left as it was.
 */
#include "session/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/files.h"

namespace kazmap::host {
namespace {

using Env = std::map<std::string, std::string>;

// Reads the settings from env with /tmp as the working folder.
std::optional<Settings> Read(const Env& env, std::string* error) {
  // A name missing from the map gives nullptr, which means unset, while one mapped to "" gives an
  // empty string, which several settings refuse. The pointers lead into env's own strings, so env
  // has to live until ReadSettings returns; a map written in the call does.
  return ReadSettings(
      [&env](const char* name) -> const char* {
        const auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
      },
      "/work-folder", error);
}

// Drive A exists even with nothing set, standing on the working folder handed to ReadSettings; the
// other 25 stay empty, which means no such drive.
TEST(SettingsTest, DefaultsWithAnEmptyEnvironment) {
  std::string error;
  const auto s = Read({}, &error);
  ASSERT_TRUE(s.has_value()) << error;
  EXPECT_FALSE(s->script.has_value());
  EXPECT_FALSE(s->dump.has_value());
  EXPECT_EQ(s->lines, 25);
  EXPECT_EQ(s->colors, 16);
  EXPECT_TRUE(s->mouse_present);
  EXPECT_EQ(s->dos_major, 3);
  EXPECT_EQ(s->dos_minor, 30);
  EXPECT_EQ(s->drives[0], "/work-folder");
  for (int d = 1; d < 26; ++d) EXPECT_EQ(s->drives[d], "") << d;
  EXPECT_EQ(s->current_drive, 'A');
  EXPECT_EQ(s->current_dir, "\\");
  EXPECT_FALSE(s->stdin_file.has_value());
  EXPECT_FALSE(s->stdout_file.has_value());
  EXPECT_FALSE(s->printer_file.has_value());
}

// The values given all differ from the defaults, so a reader that passed over its variable would
// show. KAZMAP_DRIVE_B has to be in the map for KAZMAP_CURDIR to name drive B, and it needs a
// folder that exists, hence /tmp.
TEST(SettingsTest, AcceptedValues) {
  std::string error;
  const auto s = Read({{"KAZMAP_LINES", "20"},
                       {"KAZMAP_COLORS", "8"},
                       {"KAZMAP_MOUSE", "none"},
                       {"KAZMAP_DOS_VERSION", "2.00"},
                       {"KAZMAP_SCRIPT", "run.txt"},
                       {"KAZMAP_DUMP", "out/dumps"},
                       {"KAZMAP_DRIVE_B", "/tmp"},
                       {"KAZMAP_CURDIR", "b:\\maps\\"},
                       {"KAZMAP_STDIN", "in.txt"},
                       {"KAZMAP_STDOUT", "out.txt"},
                       {"KAZMAP_PRINTER", "lpt.txt"}},
                      &error);
  ASSERT_TRUE(s.has_value()) << error;
  EXPECT_EQ(s->lines, 20);
  EXPECT_EQ(s->colors, 8);
  EXPECT_FALSE(s->mouse_present);
  EXPECT_EQ(s->dos_major, 2);
  EXPECT_EQ(s->dos_minor, 0);
  EXPECT_EQ(s->script, "run.txt");
  EXPECT_EQ(s->dump, "out/dumps");
  EXPECT_EQ(s->drives[0], "/work-folder");
  EXPECT_EQ(s->drives[1], "/tmp");
  // "b:\maps\" is split into the drive and the directory: the letter becomes B, the rest is put in
  // capitals and loses its closing backslash, leaving "\MAPS".
  EXPECT_EQ(s->current_drive, 'B');
  EXPECT_EQ(s->current_dir, "\\MAPS");
  EXPECT_EQ(s->stdin_file, "in.txt");
  EXPECT_EQ(s->stdout_file, "out.txt");
  EXPECT_EQ(s->printer_file, "lpt.txt");
}

// An unset filter must stay kUnset and not turn into kNearest, because the two differ in full
// screen. The second and third reads take the opacity at both ends of its range, 0 and 100, and
// the words for both states of each switch.
TEST(SettingsTest, WindowComforts) {
  std::string error;
  const auto none = Read({}, &error);
  ASSERT_TRUE(none.has_value()) << error;
  EXPECT_EQ(none->filter, Settings::Filter::kUnset);
  EXPECT_FALSE(none->roll_keys_swapped);
  EXPECT_FALSE(none->underlay.has_value());
  EXPECT_EQ(none->underlay_opacity, 100);
  EXPECT_FALSE(none->path_shown);
  const auto s = Read({{"KAZMAP_FILTER", "sharp"},
                       {"KAZMAP_ROLL_KEYS", "swap"},
                       {"KAZMAP_UNDERLAY", "stage.png"},
                       {"KAZMAP_UNDERLAY_OPACITY", "0"},
                       {"KAZMAP_PATH", "yes"}},
                      &error);
  ASSERT_TRUE(s.has_value()) << error;
  EXPECT_EQ(s->filter, Settings::Filter::kSharp);
  EXPECT_TRUE(s->roll_keys_swapped);
  EXPECT_EQ(s->underlay, "stage.png");
  EXPECT_EQ(s->underlay_opacity, 0);
  EXPECT_TRUE(s->path_shown);
  const auto t = Read({{"KAZMAP_FILTER", "nearest"},
                       {"KAZMAP_ROLL_KEYS", "normal"},
                       {"KAZMAP_UNDERLAY_OPACITY", "100"},
                       {"KAZMAP_PATH", "no"}},
                      &error);
  ASSERT_TRUE(t.has_value()) << error;
  EXPECT_EQ(t->filter, Settings::Filter::kNearest);
  EXPECT_FALSE(t->roll_keys_swapped);
  EXPECT_EQ(t->underlay_opacity, 100);
  EXPECT_FALSE(t->path_shown);
}

struct VersionCase {
  const char* value;
  int major, minor;
};

// A single digit after the point counts as tens, so "2.1" is 2.10 and "6.2" is 6.20. Two digits
// are taken as they stand: "2.09" gives 9 and "10.01" gives 1.
TEST(SettingsTest, SystemVersions) {
  const VersionCase cases[] = {
      {"3.30", 3, 30}, {"2.10", 2, 10}, {"2.1", 2, 10},   {"2.00", 2, 0},
      {"1.00", 1, 0},  {"6.2", 6, 20},  {"10.01", 10, 1}, {"2.09", 2, 9}};
  for (const VersionCase& c : cases) {
    std::string error;
    const auto s = Read({{"KAZMAP_DOS_VERSION", c.value}}, &error);
    ASSERT_TRUE(s.has_value()) << c.value << ": " << error;
    EXPECT_EQ(s->dos_major, c.major) << c.value;
    EXPECT_EQ(s->dos_minor, c.minor) << c.value;
  }
}

struct RefusalCase {
  const char* variable;
  std::string value;
  const char* takes;  // a piece of the message saying what it takes
};
// GoogleTest finds this by the argument's namespace and uses it to print a case; without it the
// report would show the struct's raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.variable << "=" << c.value;
}

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Sets one variable by itself, so that the refusal can only come from it.
TEST_P(RefusalTest, OneLineNamingTheVariableAndWhatItTakes) {
  const RefusalCase& c = GetParam();
  std::string error;
  SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
  const auto s = Read({{c.variable, c.value}}, &error);
  EXPECT_FALSE(s.has_value());
  // Searching backwards from position 0 can match only there, so this asks whether the line begins
  // with the variable's name.
  EXPECT_EQ(error.rfind(c.variable, 0), 0u) << error;
  // The value quoted short, however long it is.
  EXPECT_LT(error.size(), 400u) << error;
  EXPECT_NE(error.find(c.takes), std::string::npos) << error;
  // The cast matters where char is signed: a byte from 0x80 up, as in Japanese text, would be
  // negative and pass for a control byte. A line feed counts as one too, so this also holds the
  // error to a single line.
  for (char ch : error) {
    EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F)
        << "control byte in: " << error;
  }
}

// Numbers are tried just outside their ranges, such as 101 and -1 for 0 to 100. "2\n5" and the
// value with an escape sequence would put control bytes in the message if quoted raw, and the
// 100000 nines would break its length limit. "C:\" is well formed but names a drive that is not
// set. /dev/null exists without being a folder, and /dev/null/dumps would have to be made beneath
// it.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusalTest,
    ::testing::Values(
        RefusalCase{"KAZMAP_LINES", "30", "25 or 20"},
        RefusalCase{"KAZMAP_LINES", "", "25 or 20"},
        RefusalCase{"KAZMAP_LINES", " 25", "25 or 20"},
        RefusalCase{"KAZMAP_LINES", "2\n5", "25 or 20"},
        RefusalCase{"KAZMAP_COLORS", "256", "16 or 8"},
        RefusalCase{"KAZMAP_MOUSE", "yes", "present or none"},
        RefusalCase{"KAZMAP_DOS_VERSION", "3", "MAJOR.MINOR"},
        RefusalCase{"KAZMAP_DOS_VERSION", "3.", "MAJOR.MINOR"},
        RefusalCase{"KAZMAP_DOS_VERSION", ".30", "MAJOR.MINOR"},
        RefusalCase{"KAZMAP_DOS_VERSION", "3.300", "MAJOR.MINOR"},
        RefusalCase{"KAZMAP_DOS_VERSION", "-1.0", "MAJOR.MINOR"},
        RefusalCase{"KAZMAP_DOS_VERSION", "3.30\x1b[2J", "MAJOR.MINOR"},
        RefusalCase{"KAZMAP_DRIVE_B", "/no/such/folder", "folder"},
        RefusalCase{"KAZMAP_DRIVE_Z", "", "folder"},
        RefusalCase{"KAZMAP_CURDIR", "C:\\", "drive"},
        RefusalCase{"KAZMAP_CURDIR", "A:", "A:\\"},
        RefusalCase{"KAZMAP_CURDIR", "MAPS", "A:\\"},
        RefusalCase{"KAZMAP_SCRIPT", "", "script"},
        RefusalCase{"KAZMAP_DUMP", "", "folder"},
        RefusalCase{"KAZMAP_DUMP", "/dev/null", "is not a folder"},
        RefusalCase{"KAZMAP_DUMP", "/dev/null/dumps", "under the file"},
        RefusalCase{"KAZMAP_LINES", std::string(100000, '9'), "25 or 20"},
        RefusalCase{"KAZMAP_STDIN", "", "file"},
        RefusalCase{"KAZMAP_STDOUT", "", "file"},
        RefusalCase{"KAZMAP_PRINTER", "", "file"},
        RefusalCase{"KAZMAP_SCALE", "0", "1 to 8"},
        RefusalCase{"KAZMAP_FULLSCREEN", "maybe", "yes or no"},
        RefusalCase{"KAZMAP_ASPECT", "wide", "4:3"},
        RefusalCase{"KAZMAP_FILTER", "linear", "nearest or sharp"},
        RefusalCase{"KAZMAP_ROLL_KEYS", "swapped", "normal or swap"},
        RefusalCase{"KAZMAP_UNDERLAY", "", "PNG"},
        RefusalCase{"KAZMAP_UNDERLAY_OPACITY", "101", "0 to 100"},
        RefusalCase{"KAZMAP_UNDERLAY_OPACITY", "-1", "0 to 100"},
        RefusalCase{"KAZMAP_UNDERLAY_OPACITY", "50%", "0 to 100"},
        RefusalCase{"KAZMAP_PATH", "on", "yes or no"}),
    ::kazmap::testing::NamedAfterValue());

// A dump folder is checked, not made, while the settings are read: one
// that exists, or one whose nearest existing folder may be written in.
TEST(DumpSettingTest, TheFolderOrWhereItCanBeMade) {
  kazmap::testing::TempFolder dir;
  const std::string base = dir.path().string();
  // "/not/yet/made" lacks three levels, so the nearest folder that exists is base itself. The last
  // value is relative.
  for (const std::string& ok :
       {base, base + "/not/yet/made", base + "/new/", std::string("rel/x")}) {
    std::string error;
    const auto s = Read({{"KAZMAP_DUMP", ok.c_str()}}, &error);
    EXPECT_TRUE(s.has_value()) << ok << ": " << error;
  }
  // Looking at the topmost missing level is enough: had any part of the path been made, that one
  // would exist.
  EXPECT_FALSE(std::filesystem::exists(base + "/not"));
  EXPECT_FALSE(std::filesystem::exists("rel"));
}

}  // namespace
}  // namespace kazmap::host
