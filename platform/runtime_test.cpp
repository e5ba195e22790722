/*
 * Checks the run-time errors and ends by comparing exact console bytes, the machine's state and
 * the Ending that results. A test queues its actions on the rig's host first, then starts an end
 * inside EndingOf or Services::Run, which turn the thrown ProgramEnded into an Ending. The key
 * prompt steps the machine, and each step plays one queued action, so keys must be queued before
 * the end begins; a step with nothing queued throws OutOfSteps. Step counts therefore show whether
 * a prompt waited, and for how long. Most console checks skip the set-up bytes by noting the
 * record's length beforehand.
 */
#include "platform/runtime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "pc98/machine.h"
#include "pc98/sjis.h"
#include "platform/call_site.h"
#include "platform/channel.h"
#include "platform/services.h"
#include "platform/services_test_support.h"
#include "tests/support/case_name.h"

namespace kazmap::platform {
namespace {

using services_testing::BreakEnding;
using services_testing::CharKey;
using services_testing::EndingOf;
using services_testing::ErrorEnding;
using services_testing::kSite;
using services_testing::NamedKey;
using services_testing::Rig;

std::string Sjis(std::string_view utf8) { return pc98::Utf8ToSjis(utf8); }

// One call site of the main program for the reports below, and its
// location as the report shows it.
constexpr Routine kDrawing{services_testing::kTestProgram, "DrawEditingScreen"};
constexpr CallSite kMainSite{kDrawing};

// Formats the two halves separately from Runtime's own Hex4, so the tests do not lean on the code
// they check. Four digits, a colon and four digits make nine characters, well within the buffer.
std::string Location(const CallSite& site) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%04X", unsigned{site.segment()},
                unsigned{site.offset()});
  return buf;
}

// The three blanks before "at" are the two that pad the part's name to eight characters and the
// one that opens " at address ".
const std::string kMainLine =
    "line=[No line number]  module=KAZMAP   at address " + Location(kMainSite) +
    "\r\n";

// The closing line end is written only after a key has been read, so finding this whole string
// also shows that the prompt was answered.
const std::string kPrompt = "\r\n" + Sjis("何かキーを押してください") + "\r\n";
const std::string kUndefined = Sjis(
    "未定義のエラーが発生しました(ERR=?"
    "?)");

// The services set up and the screen cleared, with a key for the key prompt.
class RuntimeTest : public ::testing::Test {
 protected:
  // The length is taken after both calls, so ConsoleSinceSetUp starts with the first byte the test
  // itself causes.
  RuntimeTest() {
    rig_.f().surface.InitSurface();
    rig_.f().surface.ClearScreen();
    set_up_ = rig_.console().size();
  }
  std::string ConsoleSinceSetUp() const {
    return rig_.console().substr(set_up_);
  }
  Runtime& runtime() { return rig_.f().runtime; }

  Rig rig_;
  std::size_t set_up_ = 0;
};

// --- The error report -----------------------------------------------------

struct ReportCase {
  // Differs from number when it lies outside 1 to 255: 256 is raised, but the ending carries 5.
  int raised;
  int number;        // the ending's error number
  std::string text;  // the message line, UTF-8
};
// googletest finds this by argument-dependent lookup and uses it to describe the parameter when a
// case fails.
void PrintTo(const ReportCase& c, std::ostream* os) {
  *os << "RaiseError(" << c.raised << ")";
}

class ErrorReportTest : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ErrorReportTest, MainProgramReportPromptAndRestore) {
  const ReportCase& c = GetParam();
  Rig rig;
  rig.f().surface.InitSurface();
  rig.f().surface.ClearScreen();
  const std::size_t set_up = rig.console().size();
  // The key arrives during the prompt's first step, after the prompt has discarded earlier keys.
  // Without it the wait would run out of actions and throw OutOfSteps instead of ending.
  rig.host.ThenKey(CharKey(' '));
  EXPECT_EQ(EndingOf([&] { rig.f().runtime.RaiseError(c.raised, kMainSite); }),
            ErrorEnding(c.number));
  // From (1, 1): the report takes rows 2 and 3, the prompt row 5; the
  // restore puts the console cursor on row 6.
  EXPECT_EQ(rig.console().substr(set_up), "\r\n" + Sjis(c.text) + "\r\n" +
                                              kMainLine + kPrompt +
                                              "\x1b[06;01H\x1b[>1l");
  EXPECT_EQ(rig.host.steps(), 1);
}

// The values sit on both sides of the accepted range: 255 keeps its number, while 256, 0 and
// negatives become 5. Numbers 1, 8, 200 and 255 have no text of their own, so the report shows the
// fallback although the ending still holds the number raised.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ErrorReportTest,
    ::testing::Values(
        ReportCase{5, 5, "引数が許される範囲ではありません(ERR=5)"},
        ReportCase{0, 5, "引数が許される範囲ではありません(ERR=5)"},
        ReportCase{256, 5, "引数が許される範囲ではありません(ERR=5)"},
        ReportCase{-1, 5, "引数が許される範囲ではありません(ERR=5)"},
        ReportCase{32767, 5, "引数が許される範囲ではありません(ERR=5)"},
        ReportCase{1, 1,
                   "未定義のエラーが発生しました(ERR=?"
                   "?)"},
        ReportCase{8, 8,
                   "未定義のエラーが発生しました(ERR=?"
                   "?)"},
        ReportCase{200, 200,
                   "未定義のエラーが発生しました(ERR=?"
                   "?)"},
        ReportCase{255, 255,
                   "未定義のエラーが発生しました(ERR=?"
                   "?)"},
        ReportCase{6, 6, "計算結果がオーバーフローしました(ERR=6)"},
        ReportCase{9, 9, "配列の添字が許される範囲にありません(ERR=9)"},
        ReportCase{52, 52, "ファイル名･ファイル番号が不適切です(ERR=52)"},
        ReportCase{57, 57, "I/O デバイス に異常があります(ERR=57)"},
        ReportCase{61, 61, "ディスクに書き込むスペースがありません(ERR=61)"},
        ReportCase{70, 70, "ファイル･ディスクが書き込み禁止です(ERR=70)"},
        ReportCase{76, 76, "パス名が見つかりません(ERR=76)"}),
    ::kazmap::testing::NamedAfterValue());

TEST(MessageTableTest, EveryNumberHasItsTextOrTheFallback) {
  // The numbers that have their own text. A message added to or taken from the table must be
  // matched here, since every other number is required to give the fallback.
  const std::vector<int> table = {2,  3,  4,  5,  6,  7,  9,  10, 11, 13, 14,
                                  16, 19, 20, 24, 25, 27, 39, 40, 50, 51, 52,
                                  53, 54, 55, 56, 57, 58, 59, 61, 62, 63, 64,
                                  67, 68, 69, 70, 71, 72, 73, 74, 75, 76};
  // Runs one past each end of 1 to 255, because MessageText itself must give the fallback there;
  // only RaiseError turns such numbers into 5.
  for (int n = 0; n <= 256; ++n) {
    const std::string text = MessageText(n);
    const bool listed = std::find(table.begin(), table.end(), n) != table.end();
    if (listed) {
      const std::string tail = "(ERR=" + std::to_string(n) + ")";
      // Stops the test before the subtraction below, which is unsigned and would wrap round if the
      // text were shorter than its tail.
      ASSERT_GT(text.size(), tail.size()) << n;
      EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << n;
      EXPECT_NE(text, kUndefined) << n;
      // Shift-JIS that converts cleanly.
      EXPECT_EQ(Sjis(pc98::SjisToUtf8(text)), text) << n;
    } else {
      EXPECT_EQ(text, kUndefined) << n;
    }
  }
}

// Both location values come from the part's number and the routine's
// name alone: the same for every build, build folder and compiler. (The
// program's own sites are held in editor/ and mouse/.)
TEST(CallSiteTest, TheLocationIsThePartsNumberAndTheNamesCrc) {
  // CRC-16/CCITT with start 0xFFFF: the standard check value.
  EXPECT_EQ(Crc16("123456789"), 0x29B1);
  // Static, because the constexpr call site leads back to this very object, as the address check
  // below shows, and a constant expression may only hold the address of something with static
  // storage.
  static constexpr ProgramPart kPart{"TEST    ", 0x0007, false};
  static constexpr Routine kCheck{kPart, "123456789"};
  constexpr CallSite site{kCheck};
  EXPECT_EQ(Location(site), "0007:29B1");
  EXPECT_EQ(&site.part(), &kPart);
  // Two routines of one name would share a place.
  constexpr Routine twice[] = {{kPart, "A"}, {kPart, "B"}, {kPart, "A"}};
  // The first and third entries have the same part and name, hence the same number and CRC; the
  // clash is found although they are not neighbours.
  EXPECT_FALSE(DistinctLocations(twice));
  constexpr Routine apart[] = {{kPart, "A"}, {kPart, "B"}};
  EXPECT_TRUE(DistinctLocations(apart));
}

// A part without the line field reports its module alone.
TEST(CallSiteTest, APartWithoutTheLineFieldGivesNone) {
  static constexpr ProgramPart kPart{"mouse   ", 0x0002, false};
  static constexpr Routine kProbe{kPart, "Probe"};
  Rig rig;
  rig.f().surface.InitSurface();
  rig.f().surface.ClearScreen();
  const std::size_t set_up = rig.console().size();
  rig.host.ThenKey(CharKey(' '));
  // The routine converts to a CallSite by itself. The ending is dropped because only the report's
  // wording matters here.
  EndingOf([&] { rig.f().runtime.RaiseError(68, kProbe); });
  const std::string shown = rig.console().substr(set_up);
  EXPECT_EQ(shown.find("line="), std::string::npos) << shown;
  // The leading line end shows that "module=" starts its own line, straight after the message. The
  // name's three padding blanks and the one before "at" make four.
  EXPECT_NE(
      shown.find("\r\nmodule=mouse    at address " + Location(kProbe) + "\r\n"),
      std::string::npos)
      << shown;
}

// --- The end sequence -----------------------------------------------------

// An open file that notes where in the console output its close came.
class NotingChannel : public OutputChannel {
 public:
  // Holds the machine by reference and only reads it, so that Close can record the console length
  // and the display state at that moment without disturbing either.
  explicit NotingChannel(const pc98::Machine& m) : m_(m) {}
  void WriteByte(std::uint8_t) override {}
  void Close() override {
    ++closes;
    console_at_close = m_.console.output_record().size();
    display_on_at_close = m_.graphics.display_on();
  }
  int closes = 0;
  std::size_t console_at_close = 0;
  bool display_on_at_close = false;

 private:
  const pc98::Machine& m_;
};

TEST_F(RuntimeTest, OrderIsReportCloseFilesPromptRestore) {
  NotingChannel file(rig_.m());
  runtime().channels().Attach(1, &file);
  bool prompt_seen_before_restore = false;
  // Runs inside the prompt's wait loop, the one point where the screen can be seen after the files
  // are closed and before the surface is restored. The key it delivers at its end lets the loop
  // finish.
  rig_.host.Then([&](pc98::Machine& m) {
    // The prompt waits with the screen still up.
    const std::string so_far(m.console.output_record().begin(),
                             m.console.output_record().end());
    prompt_seen_before_restore =
        so_far.ends_with(Sjis("何かキーを押してください")) &&
        m.graphics.display_on() && !m.console.function_key_display() &&
        m.console.awaiting_key();
    m.keyboard.Arrive(CharKey('k'));
  });
  EXPECT_EQ(EndingOf([&] { runtime().RaiseError(61, kMainSite); }),
            ErrorEnding(61));
  EXPECT_EQ(file.closes, 1);
  const std::string report =
      "\r\n" + Sjis("ディスクに書き込むスペースがありません(ERR=61)") + "\r\n" +
      kMainLine;
  // Equality pins the close from both sides: every byte of the report was already out, and no byte
  // of the prompt was.
  EXPECT_EQ(file.console_at_close, set_up_ + report.size());
  EXPECT_TRUE(file.display_on_at_close);
  EXPECT_TRUE(prompt_seen_before_restore);
  EXPECT_EQ(ConsoleSinceSetUp(), report + kPrompt + "\x1b[06;01H\x1b[>1l");
  EXPECT_FALSE(rig_.m().graphics.display_on());
  EXPECT_FALSE(rig_.m().console.awaiting_key());
  // The table lets go of a channel before closing it, so the slot is empty once the program has
  // ended.
  EXPECT_EQ(runtime().channels().Get(1), nullptr);
}

TEST_F(RuntimeTest, KeysTypedBeforeThePromptDoNotAnswerIt) {
  rig_.m().keyboard.Arrive(CharKey('a'));
  rig_.m().keyboard.Arrive(CharKey('b'));
  // Two idle steps prove that the prompt goes on waiting. Had 'a' or 'b' survived, the loop would
  // have ended with no step at all; instead F1 answers at the third.
  rig_.host.ThenNothing(2);
  rig_.host.ThenKey(NamedKey(pc98::Key::kF1));
  EXPECT_EQ(EndingOf([&] { runtime().RaiseError(7, kMainSite); }),
            ErrorEnding(7));
  EXPECT_EQ(rig_.host.steps(), 3);
  EXPECT_TRUE(rig_.m().keyboard.empty());
}

// A close that fails, as the final write-out on a full disk does.
class FailingChannel : public OutputChannel {
 public:
  explicit FailingChannel(Runtime& r) : r_(r) {}
  void WriteByte(std::uint8_t) override {}
  // RaiseError never returns, so ProgramEnded is thrown out through this Close and through the end
  // sequence that called it.
  void Close() override {
    ++closes;
    r_.RaiseError(61, kMainSite);
  }
  int closes = 0;

 private:
  Runtime& r_;
};

TEST_F(RuntimeTest, ErrorWhileClosingIsReportedAndTheEndStartsAgain) {
  // The normal end closes the file; its close fails with error 61, which
  // gets its own report and the key prompt; the other file is still
  // closed, each file once.
  FailingChannel failing(runtime());
  NotingChannel other(rig_.m());
  runtime().channels().Attach(1, &failing);
  runtime().channels().Attach(2, &other);
  rig_.host.ThenKey(CharKey(' '));
  // The normal end detaches channel 1 and calls its Close, which raises error 61. That replaces
  // the ending and starts a second end sequence, which finds slot 1 empty, closes channel 2,
  // prompts and throws. The first sequence never resumes, so there is one prompt and one restore.
  EXPECT_EQ(EndingOf([&] { runtime().EndProgram(); }), ErrorEnding(61));
  EXPECT_EQ(failing.closes, 1);
  EXPECT_EQ(other.closes, 1);
  EXPECT_EQ(ConsoleSinceSetUp(),
            "\r\n" + Sjis("ディスクに書き込むスペースがありません(ERR=61)") +
                "\r\n" + kMainLine + kPrompt + "\x1b[06;01H\x1b[>1l");
}

TEST_F(RuntimeTest, NormalEndMakesNoPrompt) {
  rig_.f().surface.LocateCursor(12, 5, kSite);
  // No key is queued, so a prompt made by mistake would throw OutOfSteps here.
  EXPECT_EQ(EndingOf([&] { runtime().EndProgram(); }), Ending{});
  EXPECT_EQ(ConsoleSinceSetUp(), "\x1b[12;05H\x1b[>1l");
  EXPECT_EQ(rig_.host.steps(), 0);
  EXPECT_FALSE(rig_.m().graphics.display_on());
  EXPECT_TRUE(rig_.m().console.function_key_display());
}

TEST_F(RuntimeTest, BreakWritesItsMarkAtTheCursorWithoutLineEnds) {
  rig_.f().surface.LocateCursor(24, 60, kSite);
  rig_.f().surface.PutString("ABCDE");
  rig_.host.ThenKey(CharKey(' '));
  EXPECT_EQ(EndingOf([&] { runtime().Break(); }), BreakEnding());
  // The mark follows "ABCDE" directly, from column 65. Row 24 is the last row the console uses
  // here, so each of the prompt's two line ends scrolls the screen: this text moves from row 24 to
  // 22, and the prompt from 24 to 23.
  EXPECT_EQ(services_testing::CellRow(rig_.m().text, 22),
            services_testing::Padded("ABCDE*Break*", 60));
  EXPECT_EQ(services_testing::CellRow(rig_.m().text, 23),
            services_testing::Padded(Sjis("何かキーを押してください")));
  EXPECT_EQ(ConsoleSinceSetUp(), "*Break*" + kPrompt + "\x1b[24;01H\x1b[>1l");
}

// Which ends make the key prompt, by redirection.
struct PromptCase {
  bool stdin_redirected, stdout_redirected;
  Ending::Kind kind;
  bool prompt;
};
void PrintTo(const PromptCase& c, std::ostream* os) {
  *os << "stdin " << (c.stdin_redirected ? "file" : "console") << ", stdout "
      << (c.stdout_redirected ? "file" : "console") << ", kind "
      << static_cast<int>(c.kind);
}

class KeyPromptTest : public ::testing::TestWithParam<PromptCase> {};

TEST_P(KeyPromptTest, OnlyForErrorAndBreakOnTheConsole) {
  const PromptCase& c = GetParam();
  Rig rig;
  std::string redirected;
  if (c.stdin_redirected) rig.m().dos.RedirectInput({'x'});
  if (c.stdout_redirected) {
    // The sink gathers what leaves by redirection, while the machine's own record goes on filling,
    // so the two can be compared below.
    rig.m().console.RedirectOutput(
        [&](std::uint8_t b) { redirected += static_cast<char>(b); });
  }
  rig.f().surface.InitSurface();
  // Queued in every case, even where no prompt is expected; the step count then tells whether it
  // was used.
  rig.host.ThenKey(CharKey(' '));
  Runtime& r = rig.f().runtime;
  const Ending e = EndingOf([&] {
    // The cases need no break statements, since each call is [[noreturn]] and leaves by throwing.
    switch (c.kind) {
      case Ending::Kind::kNormal:
        r.EndProgram();
      case Ending::Kind::kBreak:
        r.Break();
      case Ending::Kind::kError:
        r.RaiseError(25, kMainSite);
    }
  });
  EXPECT_EQ(e.kind, c.kind);
  const std::string all = rig.console();
  EXPECT_EQ(all.find(Sjis("何かキーを押してください")) != std::string::npos,
            c.prompt);
  EXPECT_EQ(rig.host.steps(), c.prompt ? 1 : 0);
  if (c.kind == Ending::Kind::kError) {
    EXPECT_NE(all.find(Sjis("デバイスが異常です(ERR=25)")), std::string::npos);
  }
  // Redirected output carries everything but the set-up's cursor probes.
  if (c.stdout_redirected) {
    EXPECT_EQ("\x1b[21;01H\x1b[01;01H" + redirected, all);
  }
  EXPECT_TRUE(all.ends_with("\x1b[>1l"));
}

// Redirecting either side is enough to drop the prompt, and the normal end has none even on the
// console.
INSTANTIATE_TEST_SUITE_P(
    Redirections, KeyPromptTest,
    ::testing::Values(PromptCase{false, false, Ending::Kind::kError, true},
                      PromptCase{false, false, Ending::Kind::kBreak, true},
                      PromptCase{false, false, Ending::Kind::kNormal, false},
                      PromptCase{true, false, Ending::Kind::kError, false},
                      PromptCase{true, false, Ending::Kind::kBreak, false},
                      PromptCase{false, true, Ending::Kind::kError, false},
                      PromptCase{false, true, Ending::Kind::kBreak, false},
                      PromptCase{true, true, Ending::Kind::kError, false}),
    ::kazmap::testing::NamedAfterValue());

// --- Start-up checks and the whole run ------------------------------------

struct VersionCase {
  // The minor number counts hundredths, so 2.10 is {2, 10} and compares as 210, while {2, 9} is
  // 209 and too old.
  int major, minor;
  bool runs;            // the main flow runs
  std::string console;  // every console byte when it does not
};
void PrintTo(const VersionCase& c, std::ostream* os) {
  *os << c.major << "." << c.minor;
}

class VersionCheckTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCheckTest, OldSystemsEndBeforeTheSetUp) {
  const VersionCase& c = GetParam();
  pc98::MachineConfig config;
  config.dos_major = static_cast<std::uint8_t>(c.major);
  config.dos_minor = static_cast<std::uint8_t>(c.minor);
  Rig rig(config);
  bool ran = false;
  // The ending is the normal one whether the check refuses or the flow returns, so only the flag
  // tells the two apart.
  const Ending e = rig.f().Run([&] { ran = true; });
  EXPECT_EQ(e, Ending{});
  EXPECT_EQ(ran, c.runs);
  if (!c.runs) {
    EXPECT_EQ(rig.console(), c.console);
    EXPECT_TRUE(rig.m().graphics.display_on());  // nothing was touched
    EXPECT_TRUE(rig.m().console.function_key_display());
    EXPECT_FALSE(rig.m().keyboard.has_stop_handler());
  }
  EXPECT_EQ(rig.host.steps(), 0);
}

// Below 200 the program leaves in silence, as 1.99 (199) does; from 200 to 209 it writes the
// message first; from 210 it runs.
INSTANTIATE_TEST_SUITE_P(
    Versions, VersionCheckTest,
    ::testing::Values(
        VersionCase{1, 0, false, ""}, VersionCase{1, 99, false, ""},
        VersionCase{2, 0, false,
                    "\r\n" + Sjis("MS-DOS 2.10 以降が必要です") + "\r\n"},
        VersionCase{2, 9, false,
                    "\r\n" + Sjis("MS-DOS 2.10 以降が必要です") + "\r\n"},
        VersionCase{2, 10, true, ""}, VersionCase{3, 30, true, ""},
        VersionCase{6, 20, true, ""}),
    ::kazmap::testing::NamedAfterValue());

TEST(ServicesRunTest, MainFlowReturningEndsNormallyAndRestoresEverything) {
  Rig rig;
  rig.m().dos.break_check = true;
  // Starts as true so that the check below also fails if the flow never runs.
  bool break_check_during_run = true;
  const Ending e = rig.f().Run([&] {
    break_check_during_run = rig.m().dos.break_check;
    rig.f().surface.ClearScreen();
    rig.f().surface.PutString("hello");
  });
  EXPECT_EQ(e, Ending{});
  EXPECT_FALSE(break_check_during_run);
  EXPECT_TRUE(rig.m().dos.break_check);
  // "hello" is missing from the console record because PutString does not write it there; its five
  // characters show only in the restored cursor position, column 6.
  EXPECT_EQ(rig.console(), "\x1b[21;01H\x1b[01;01H\x1b[>1h\x1b[01;06H\x1b[>1l");
  EXPECT_FALSE(rig.m().graphics.display_on());
}

TEST(ServicesRunTest, ErrorInTheMainFlowGivesItsEnding) {
  Rig rig;
  rig.host.ThenKey(CharKey(' '));
  // Row 0 is out of range, so the error comes from a service inside the flow and not from a direct
  // RaiseError. The queued key answers its prompt.
  const Ending e =
      rig.f().Run([&] { rig.f().surface.LocateCursor(0, 1, kSite); });
  EXPECT_EQ(e, ErrorEnding(5));
  EXPECT_THAT(rig.console(),
              ::testing::HasSubstr("module=KAZMAP   at address 0001:"));
}

TEST(ServicesRunTest, BreakCheckIsPutBackAfterABreakToo) {
  Rig rig;
  rig.m().dos.break_check = true;
  rig.host.ThenKey(CharKey(' '));
  const Ending e = rig.f().Run([&] {
    // The stop key comes within the flow and takes effect when PollBreak looks for it; the blank
    // queued on the host is left to answer the prompt.
    rig.m().keyboard.Arrive(NamedKey(pc98::Key::kStop));
    rig.f().keyboard.PollBreak();
  });
  EXPECT_EQ(e, BreakEnding());
  EXPECT_TRUE(rig.m().dos.break_check);
}

}  // namespace
}  // namespace kazmap::platform
