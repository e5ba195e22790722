/*
 * Runs CheckMapName over a table of typed names and compares the verdict, the file name and the
 * reason of each, going on to the next name after a mismatch.
 */
#include "frontend/map_names.h"

#include <gtest/gtest.h>

namespace kazmap::host {
namespace {

TEST(CheckMapNameTest, TheProgramsOwnNameRules) {
  struct Case {
    const char* name;
    bool ok;
    // Filled in for a refused name too: a to z become capitals, .KAZ is added, and a character
    // without a Shift-JIS form stands as '?'.
    const char* file;
    // The length in a reason counts Shift-JIS bytes: four kanji and an x make 4 * 2 + 1 = 9, one
    // over the limit.
    const char* reason;
  } cases[] = {
      {"stage1", true, "STAGE1.KAZ", ""},
      {"  stage1", true, "STAGE1.KAZ", ""},  // the tail's blanks skipped
      {"my map", true, "MY MAP.KAZ", ""},    // a blank is no refused byte
      {"\u5730\u56f3", true, "\u5730\u56f3.KAZ", ""},
      {"12345678", true, "12345678.KAZ", ""},
      {"", false, ".KAZ", "type a name"},
      {"   ", false, ".KAZ", "type a name"},
      {"123456789", false, "123456789.KAZ",
       "too long: 9 bytes, a name takes at most 8 (a full-width character "
       "takes 2)"},
      {"\u5730\u56f3\u5730\u56f3x", false, "\u5730\u56f3\u5730\u56f3X.KAZ",
       "too long: 9 bytes, a name takes at most 8 (a full-width character "
       "takes 2)"},
      {"map.dat", false, "MAP.DAT.KAZ", "no dot: .KAZ is put after the name"},
      {"a+b", false, "A+B.KAZ", "'+' cannot be in a file name"},
      {"a*", false, "A*.KAZ", "'*' cannot be in a file name"},
      {"\u00e9t\u00e9", false, "?T?.KAZ", "'\u00e9' has no Shift-JIS form"},
      {"b:x", false, "B:X.KAZ", "a name only, without a drive or folders"},
      {"maps\\x", false, "MAPS\\X.KAZ",
       "a name only, without a drive or folders"},
  };
  for (const Case& c : cases) {
    const NameCheck check = CheckMapName(c.name);
    EXPECT_EQ(check.ok, c.ok) << c.name;
    EXPECT_EQ(check.file, c.file) << c.name;
    EXPECT_EQ(check.reason, c.reason) << c.name;
  }
}

}  // namespace
}  // namespace kazmap::host
