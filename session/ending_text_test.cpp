#include "session/ending_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kazmap::host {
namespace {

platform::Ending Error(int n) {
  platform::Ending e;
  e.kind = platform::Ending::Kind::kError;
  e.error = n;
  return e;
}

TEST(EndingLineTest, SaysWhatHappenedAndWhereTheUserWentWrong) {
  platform::Ending stop;
  stop.kind = platform::Ending::Kind::kBreak;
  struct Case {
    platform::Ending ending;
    EndingContext context;
    std::string line;
  } cases[] = {
      {platform::Ending{}, {"STAGE1.KAZ", true, {"STAGE1"}, ""}, ""},
      // Error 68 is the mouse's or the drive's, and the host knows which.
      {Error(68),
       {"B:X.KAZ", true, {"B:X"}, ""},
       "the program ended with run-time error 68: a device is not ready: the "
       "drive of B:X.KAZ does not exist"},
      {Error(68),
       {"B:X.KAZ", false, {"B:X"}, ""},
       "the program ended with run-time error 68: a device is not ready: no "
       "mouse driver (KAZMAP_MOUSE=none)"},
      // An option after the name became part of it.
      {Error(64),
       {"STAGE1 --PATH.KAZ", true, {"STAGE1", "--path"}, ""},
       "the program ended with run-time error 64: 'STAGE1 --PATH.KAZ' is not "
       "a valid file name: the name needs 1 to 8 bytes before .KAZ and no dot "
       "of its own (DOS 8.3 parts), none of the characters \"+,:;<=>[]|*? or "
       "control characters, and a whole path (drive and folders) of at most "
       "129 bytes; options go before the name, as in 'kazmap --path STAGE1'"},
      {stop,
       {"MY MAP --SCALE 2.KAZ", true, {"MY", "MAP", "--scale", "2"}, ""},
       "the program was stopped (STOP or CTRL+C); MY MAP --SCALE 2.KAZ was "
       "not written; options go before the name, as in 'kazmap --scale 2 MY "
       "MAP'"},
      // A character without a Shift-JIS form is named, once.
      {Error(64),
       {"?T?.KAZ", true, {"\u00e9t\u00e9"}, ""},
       "the program ended with run-time error 64: '?T?.KAZ' is not a valid "
       "file name: the name needs 1 to 8 bytes before .KAZ and no dot of its "
       "own (DOS 8.3 parts), none of the characters \"+,:;<=>[]|*? or "
       "control characters, and a whole path (drive and folders) of at most "
       "129 bytes; '\u00e9' has no Shift-JIS form and became '?'"},
      // Error 5 names the setting that chose the short console.
      {Error(5),
       {"STAGE1.KAZ", true, {"STAGE1"}, "--lines 20"},
       "the program ended with run-time error 5: a text position off the "
       "screen (the editing screen needs the 25-line console; --lines 20 is "
       "too short for it)"},
      // A single dash and a word before the name give no hint.
      {stop,
       {"-X.KAZ", true, {"-x"}, ""},
       "the program was stopped (STOP or CTRL+C); -X.KAZ was not written"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EndingLine(c.ending, c.context), c.line);
  }
}

}  // namespace
}  // namespace kazmap::host
