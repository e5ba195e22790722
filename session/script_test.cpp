/*
 * Checks the script from its text to its effect on the machine. The first tests parse key names
 * and whole scripts and compare the commands or the error text. The later ones put a
 * ScriptFrontEnd in front of a real Machine and drive it by mouse interrupts, plain steps or the
 * run-time services, counting steps to show which command took effect when. There the front end
 * must be set before the first step, and a script that runs out shows as a HostStop.
 */
#include "session/script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "editor/call_sites.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/registers.h"
#include "pc98/sjis.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "session/front_end.h"
#include "session/script_front_end.h"
#include "tests/support/case_name.h"
#include "tests/support/keystrokes.h"

namespace kazmap::host {
namespace {

// Whether fn stops the run because the script has no command left.
template <typename Fn>
bool ScriptEnds(Fn fn) {
  // A return without a throw and a stop for another reason both give false, so a refused script
  // line is not mistaken for the end. Exceptions of other types pass through and fail the test.
  try {
    fn();
  } catch (const HostStop& stop) {
    return stop.reason == HostStop::Reason::kScriptEnded;
  }
  return false;
}

using pc98::kCtrl;
using pc98::Key;
using pc98::Keystroke;
using pc98::kGrph;
using pc98::kShift;

// `byte` is given for keys that also carry a character code, such as 0x0D for return; the others,
// such as the arrows, leave it at -1.
Keystroke Named(Key key, std::uint8_t mods = 0, int byte = -1) {
  return testing::Stroke(key, mods, byte);
}
Keystroke Char(int byte, std::uint8_t mods = 0) {
  return Named(Key::kChar, mods, byte);
}

// --- Key names ------------------------------------------------------------

struct KeyNameCase {
  const char* name;
  Keystroke want;
};
// Makes a failing case print as its key name.
void PrintTo(const KeyNameCase& c, std::ostream* os) { *os << c.name; }

class KeyNameTest : public ::testing::TestWithParam<KeyNameCase> {};

TEST_P(KeyNameTest, NamesTheKeystroke) {
  const auto k = ParseKeyName(GetParam().name);
  ASSERT_TRUE(k.has_value()) << GetParam().name;
  EXPECT_EQ(*k, GetParam().want) << GetParam().name;
}

// The cases cover plain characters, named keys and modifiers. "shift+a" wants 'A' and "ctrl+c"
// wants 0x03, with the modifier bit still set beside the changed byte; "ctrl++" keeps '+', which
// is no letter. In "ctrl+shift+f2" the two modifier bits add up.
INSTANTIATE_TEST_SUITE_P(
    Names, KeyNameTest,
    ::testing::Values(KeyNameCase{"a", Char('a')}, KeyNameCase{"1", Char('1')},
                      KeyNameCase{",", Char(',')}, KeyNameCase{"+", Char('+')},
                      KeyNameCase{"#", Char('#')}, KeyNameCase{"A", Char('A')},
                      KeyNameCase{"space", Char(' ')},
                      KeyNameCase{"return", Named(Key::kReturn, 0, 0x0D)},
                      KeyNameCase{"esc", Named(Key::kEsc, 0, 0x1B)},
                      KeyNameCase{"tab", Named(Key::kTab, 0, 0x09)},
                      KeyNameCase{"bs", Named(Key::kBs, 0, 0x08)},
                      KeyNameCase{"ins", Named(Key::kIns)},
                      KeyNameCase{"del", Named(Key::kDel)},
                      KeyNameCase{"up", Named(Key::kUp)},
                      KeyNameCase{"down", Named(Key::kDown)},
                      KeyNameCase{"left", Named(Key::kLeft)},
                      KeyNameCase{"right", Named(Key::kRight)},
                      KeyNameCase{"home", Named(Key::kHome)},
                      KeyNameCase{"help", Named(Key::kHelp)},
                      KeyNameCase{"rollup", Named(Key::kRollUp)},
                      KeyNameCase{"rolldown", Named(Key::kRollDown)},
                      KeyNameCase{"f1", Named(Key::kF1)},
                      KeyNameCase{"f10", Named(Key::kF10)},
                      KeyNameCase{"stop", Named(Key::kStop)},
                      KeyNameCase{"copy", Named(Key::kCopy)},
                      KeyNameCase{"shift+f1", Named(Key::kF1, kShift)},
                      KeyNameCase{"ctrl+c", Char(0x03, kCtrl)},
                      KeyNameCase{"ctrl+s", Char(0x13, kCtrl)},
                      KeyNameCase{"ctrl+copy", Named(Key::kCopy, kCtrl)},
                      KeyNameCase{"grph+esc", Named(Key::kEsc, kGrph, 0x1B)},
                      KeyNameCase{"ctrl+rollup", Named(Key::kRollUp, kCtrl)},
                      KeyNameCase{"shift+home", Named(Key::kHome, kShift)},
                      KeyNameCase{"shift+a", Char('A', kShift)},
                      KeyNameCase{"ctrl++", Char('+', kCtrl)},
                      KeyNameCase{"ctrl+shift+f2",
                                  Named(Key::kF2, kCtrl | kShift)}),
    ::kazmap::testing::NamedAfterValue());

TEST(KeyNameTest, UnknownNamesAreRefused) {
  // These names fail at different points: "alt+a" at its modifier, " " at the range of single
  // characters, "ctrl+" because nothing is left after the plus, and "\xc3\xa9" because one
  // character of two bytes is looked up as a longer name. "Space" shows that case counts.
  for (const char* name : {"", "f11", "f0", "ctrl+", "alt+a", "spacebar",
                           "Space", "ctrl+nothing", "+a", "\xc3\xa9", " "}) {
    EXPECT_FALSE(ParseKeyName(name).has_value()) << "'" << name << "'";
  }
}

// --- Parsing scripts --------------------------------------------------------

TEST(ParseScriptTest, CommandsCommentsAndBlankLines) {
  std::string error;
  const auto commands = ParseScript(
      "# a run\n"
      "\n"
      "move 240 173\r\n"
      "  click\tleft\n"
      "press right\n"
      "release right\n"
      "key shift+f1\n"
      "type A\xef\xbd\xb1\xe6\xbc\xa2 b\n"
      "   # indented comment\n"
      "wait 12\n"
      "move -5 400\n"
      "close",
      &error);
  ASSERT_TRUE(commands.has_value()) << error;
  using Kind = ScriptCommand::Kind;
  ASSERT_EQ(commands->size(), 9u);
  const auto& c = *commands;
  EXPECT_EQ(c[0].kind, Kind::kMove);
  EXPECT_EQ(c[0].x, 240);
  EXPECT_EQ(c[0].y, 173);
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[1].kind, Kind::kClick);
  EXPECT_EQ(c[1].button, 0);
  EXPECT_EQ(c[2].kind, Kind::kPress);
  EXPECT_EQ(c[2].button, 1);
  EXPECT_EQ(c[3].kind, Kind::kRelease);
  EXPECT_EQ(c[3].button, 1);
  EXPECT_EQ(c[4].kind, Kind::kKey);
  ASSERT_EQ(c[4].keys.size(), 1u);
  EXPECT_EQ(c[4].keys[0], Named(Key::kF1, kShift));
  // One keystroke a character: "A", half-width "ｱ", "漢" (two bytes), " ",
  // "b".
  EXPECT_EQ(c[5].kind, Kind::kType);
  ASSERT_EQ(c[5].keys.size(), 5u);
  EXPECT_EQ(c[5].keys[0], Char('A'));
  EXPECT_EQ(c[5].keys[1], Char(0xB1));
  // A two-byte character is one keystroke that holds both bytes, 0x8A 0xBF, with length 2.
  // Splitting it would give six keystrokes instead of five.
  Keystroke kanji = Char(0x8A);
  kanji.bytes[1] = 0xBF;
  kanji.length = 2;
  EXPECT_EQ(c[5].keys[2], kanji);
  EXPECT_EQ(c[5].keys[3], Char(' '));
  EXPECT_EQ(c[5].keys[4], Char('b'));
  EXPECT_EQ(c[6].kind, Kind::kWait);
  EXPECT_EQ(c[6].count, 12);
  EXPECT_EQ(c[7].x, -5);
  EXPECT_EQ(c[7].y, 400);
  EXPECT_EQ(c[8].kind, Kind::kClose);
  EXPECT_EQ(c[8].line, 12);
}

// The four UTF-8 bytes of the first character become a single '?', not one for each byte, and the
// character after it is still typed.
TEST(ParseScriptTest, TypeWithACharacterThatHasNoShiftJisFormGivesQuery) {
  std::string error;
  const auto commands = ParseScript("type \xf0\x9f\x98\x80!", &error);
  ASSERT_TRUE(commands.has_value()) << error;
  ASSERT_EQ((*commands)[0].keys.size(), 2u);
  EXPECT_EQ((*commands)[0].keys[0], Char('?'));
  EXPECT_EQ((*commands)[0].keys[1], Char('!'));
}

TEST(ParseScriptTest, UnreadableLinesGiveTheirNumberAndText) {
  // Among the reasons for refusal are a wrong number of words ("move 1", "close now"), a number
  // that does not parse whole ("move 1.5 2"), one out of range ("move 99999 0", past 32767), an
  // unknown verb ("jump 3") and upper case ("MOVE 1 2").
  const char* bad[] = {
      "move 1",       "move a b", "move 1 2 3", "move 1.5 2", "move 99999 0",
      "press middle", "click",    "release",    "key",        "key nosuch",
      "key a b",      "wait",     "wait -1",    "wait x",     "close now",
      "jump 3",       "type",     "MOVE 1 2"};
  for (const char* line : bad) {
    std::string error;
    const std::string script = "# ok\nwait 1\n" + std::string(line) + "\r\n";
    EXPECT_FALSE(ParseScript(script, &error).has_value()) << line;
    EXPECT_EQ(error, "line 3: " + std::string(line));
  }
}

// TEXT is everything after "type" and its one separating blank, blanks
// included.
TEST(ParseScriptTest, TypeTakesTheRestOfItsLineAsItStands) {
  // One blank or tab after "type" is dropped and the rest is kept: "type   x " types two blanks, x
  // and a blank, and "type \t" types a tab. "type " has its separator but no text and is refused,
  // while "typed x" is another verb.
  struct Case {
    const char* line;
    const char* typed;  // nullptr: refused
  } cases[] = {
      {"type a", "a"},      {"type  ", " "},   {"type   x ", "  x "},
      {"type\tab", "ab"},   {"  type b", "b"}, {"type a\r", "a"},
      {"type \t", "\t"},    {"type", nullptr}, {"type ", nullptr},
      {"typed x", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    const auto commands = ParseScript(c.line, &error);
    ASSERT_EQ(commands.has_value(), c.typed != nullptr) << error;
    if (c.typed == nullptr) continue;
    ASSERT_EQ(commands->size(), 1u);
    EXPECT_EQ((*commands)[0].kind, ScriptCommand::Kind::kType);
    EXPECT_EQ((*commands)[0].keys,
              pc98::KeystrokesFromSjis(pc98::Utf8ToSjis(c.typed)));
  }
}

// A refused line is one line of the message however it is made: control
// bytes escaped, the text cut; a line past the limit is refused by its
// length.
TEST(ParseScriptTest, RefusedLinesAreShownShortAndEscaped) {
  // The cut counts characters of the input, not of the escaped text. "jump " is 5, ESC is 1 though
  // shown as \x1B, and "[31m" is 4, which leaves 70 of the 80 for the x's.
  struct Case {
    std::string line;
    std::string error;
  } cases[] = {
      {std::string("jump \x1b[31m").append(200, 'x'),
       std::string("line 1: jump \\x1B[31m").append(70, 'x').append("...")},
      {"move 1\x07", "line 1: move 1\\x07"},
      {"key \xff", "line 1: key \\xFF"},
      {std::string(kMaxScriptLine + 1, 'w'),
       std::string("line 1: longer than 4096 bytes: ")
           .append(80, 'w')
           .append("...")},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseScript(c.line + "\n", &error).has_value());
    EXPECT_EQ(error, c.error);
  }
  // Up to the limit a line is read.
  std::string error;
  // The '#' and 4095 more bytes make exactly 4096, the longest line allowed. Being a comment it
  // needs no valid command, so its length alone is tested.
  EXPECT_TRUE(
      ParseScript(
          std::string("#").append(kMaxScriptLine - 1, 'c').append("\nwait 1\n"),
          &error)
          .has_value())
      << error;
}

// A script with nothing to do is a success with an empty list, which differs from the nullopt of a
// refusal.
TEST(ParseScriptTest, EmptyScriptHasNoCommands) {
  std::string error;
  const auto commands = ParseScript("\n# nothing\n\n", &error);
  ASSERT_TRUE(commands.has_value());
  EXPECT_TRUE(commands->empty());
}

// --- The steps of the script's front end ----------------------------------

std::vector<ScriptCommand> Script(const std::string& text) {
  // A script that does not parse marks the test as failed but lets it go on with no commands, so
  // its first step then ends the run.
  std::string error;
  auto commands = ParseScript(text, &error);
  EXPECT_TRUE(commands.has_value()) << error;
  return commands.value_or(std::vector<ScriptCommand>{});
}

// What a mouse reading (function 3) gives: buttons, x, y.
struct Reading {
  int buttons, x, y;
  bool operator==(const Reading&) const = default;
};

Reading ReadMouse(pc98::Machine& m) {
  pc98::Registers r;
  r.ax = 3;
  m.Interrupt(0x33, r);
  // The coordinates are read as signed 16-bit values, so one below zero would show as negative and
  // not as a large number.
  return {r.bx, static_cast<std::int16_t>(r.cx),
          static_cast<std::int16_t>(r.dx)};
}

TEST(ScriptFrontEndTest, OneCommandAtEachMouseReading) {
  pc98::Machine m;
  // The seven commands take nine steps, as the click and "wait 2" take two each. The keyboard is
  // looked at between readings to show that the key arrives at its own step and not earlier.
  ScriptFrontEnd host(
      Script("move 240 173\nclick left\nkey space\nwait 2\npress right\n"
             "move 700 -3\nrelease right\n"));
  m.SetFrontEnd(&host);
  EXPECT_EQ(ReadMouse(m), (Reading{0, 240, 173}));
  EXPECT_EQ(ReadMouse(m), (Reading{1, 240, 173}));  // the click's press
  EXPECT_EQ(ReadMouse(m), (Reading{0, 240, 173}));  // and its release
  EXPECT_TRUE(m.keyboard.empty());
  EXPECT_EQ(ReadMouse(m), (Reading{0, 240, 173}));  // key space
  ASSERT_EQ(m.keyboard.size(), 1u);
  EXPECT_EQ(m.keyboard.Take(), Char(' '));
  EXPECT_EQ(ReadMouse(m), (Reading{0, 240, 173}));  // wait 2
  EXPECT_EQ(ReadMouse(m), (Reading{0, 240, 173}));
  EXPECT_TRUE(m.keyboard.empty());
  EXPECT_EQ(ReadMouse(m), (Reading{2, 240, 173}));
  // The move asks for 700, -3 and the machine holds the pointer to 639, 0.
  EXPECT_EQ(ReadMouse(m), (Reading{2, 639, 0}));  // within the limits
  EXPECT_EQ(ReadMouse(m), (Reading{0, 639, 0}));
  EXPECT_EQ(m.steps(), 9u);
  EXPECT_TRUE(ScriptEnds([&] { ReadMouse(m); }));
  // Asking again after the end stops the run again, so the end of a script is lasting.
  EXPECT_TRUE(ScriptEnds([&] { ReadMouse(m); }));
}

// Each interrupt is itself a step of the script, so the press is delivered before function 5
// answers and the release before function 6 does. On return ax holds the buttons now down (1, then
// 0) and bx how often button 0 was pressed or released.
TEST(ScriptFrontEndTest, ButtonCountsOfAClickAreReadByFunctionsFiveAndSix) {
  pc98::Machine m;
  ScriptFrontEnd host(Script("click left\n"));
  m.SetFrontEnd(&host);
  pc98::Registers press;
  press.ax = 5;
  press.bx = 0;
  m.Interrupt(0x33, press);  // step 1: down
  EXPECT_EQ(press.ax, 1);
  EXPECT_EQ(press.bx, 1);
  pc98::Registers release;
  release.ax = 6;
  release.bx = 0;
  m.Interrupt(0x33, release);  // step 2: up
  EXPECT_EQ(release.ax, 0);
  EXPECT_EQ(release.bx, 1);
  EXPECT_TRUE(ScriptEnds([&] { ReadMouse(m); }));
}

// The first reading passes over "wait 0" and takes the move in the same step. The second delivers
// both characters of "type ab" together, so the queue holds two keystrokes after one step.
TEST(ScriptFrontEndTest, WaitZeroTakesNoStepAndTypeArrivesAtOnce) {
  pc98::Machine m;
  ScriptFrontEnd host(Script("wait 0\nmove 5 6\ntype ab\nwait 0\n"));
  m.SetFrontEnd(&host);
  EXPECT_EQ(ReadMouse(m), (Reading{0, 5, 6}));
  ReadMouse(m);
  EXPECT_EQ(m.keyboard.size(), 2u);
  // The last wait of no steps leaves nothing: the next step ends the run.
  EXPECT_TRUE(ScriptEnds([&] { ReadMouse(m); }));
}

// The first step starts the wait with 99999 left and the next 99999 use it up, so step 100001 is
// the first to ask for another command. The step that ends the run is counted too.
TEST(ScriptFrontEndTest, LongWaitCountsItsSteps) {
  pc98::Machine m;
  ScriptFrontEnd host(Script("wait 100000\n"));
  m.SetFrontEnd(&host);
  for (int i = 0; i < 100000; ++i) m.Step();
  EXPECT_TRUE(ScriptEnds([&] { m.Step(); }));
  EXPECT_EQ(m.steps(), 100001u);
}

// The same command acts in two ways: the first close calls the stop handler and queues no key; the
// second, with the console awaiting a key, queues one keystroke and leaves the stop count at 1.
TEST(ScriptFrontEndTest, CloseIsStopOrTheKeystrokeOfTheKeyPrompt) {
  pc98::Machine m;
  int stops = 0;
  m.keyboard.SetStopHandler([&stops] { ++stops; });
  ScriptFrontEnd host(Script("close\nclose\n"));
  m.SetFrontEnd(&host);
  m.Step();
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(m.keyboard.empty());
  m.console.SetAwaitingKey(true);
  m.Step();
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(m.keyboard.size(), 1u);
}

// The script's front end in front of the run-time services: pauses and the key
// prompt take their steps from the script too.
TEST(ScriptFrontEndTest, PauseAndBreakAndKeyPromptAllTakeSteps) {
  // The flag stays true because the break leaves the second PollBreak before the line that clears
  // it. Neither ClearScreen nor the first PollBreak takes a step, or the count of 7 would be
  // higher. The second close answers the key prompt.
  pc98::Machine m;
  ScriptFrontEnd host(Script("key ctrl+s\nwait 3\nkey ins\nclose\nclose\n"));
  m.SetFrontEnd(&host);
  platform::Services services(m);
  bool paused_reading = false;
  const platform::Ending e = services.Run([&] {
    services.surface.ClearScreen();
    services.keyboard.PollBreak();
    ReadMouse(m);  // CTRL+S arrives
    paused_reading = true;
    services.keyboard.PollBreak();  // paused: wait 3, INS, then STOP breaks
    paused_reading = false;
  });
  EXPECT_EQ(e, (platform::Ending{platform::Ending::Kind::kBreak, 0}));
  EXPECT_TRUE(paused_reading);
  // 1 reading, 5 pause passes, 1 look at the key prompt.
  EXPECT_EQ(m.steps(), 7u);
  const auto& rec = m.console.output_record();
  const std::string console(rec.begin(), rec.end());
  // The break message, the prompt and the escape sequences are looked for as one unbroken string,
  // which fixes their order as well. The prompt is converted because the console record holds
  // Shift_JIS bytes.
  EXPECT_NE(console.find("*Break*\r\n" +
                         pc98::Utf8ToSjis("何かキーを押してください") +
                         "\r\n\x1b[03;01H\x1b[>1l"),
            std::string::npos);
}

// The error brings up the key prompt, whose looks take the steps: two pass in the wait, and the
// third finds no command. The HostStop then goes out through Run and does not become an ending of
// the program.
TEST(ScriptFrontEndTest, ScriptEndingAtTheKeyPromptLeavesTheRun) {
  pc98::Machine m;
  ScriptFrontEnd host(Script("wait 2\n"));
  m.SetFrontEnd(&host);
  platform::Services services(m);
  EXPECT_TRUE(ScriptEnds([&] {
    services.Run(
        [&] { services.runtime.RaiseError(7, editor::kMainFlowSite); });
  }));
  EXPECT_EQ(m.steps(), 3u);
  // The machine stands as it was: the prompt shown, nothing restored.
  EXPECT_TRUE(m.graphics.display_on());
  EXPECT_FALSE(m.console.function_key_display());
}

}  // namespace
}  // namespace kazmap::host
