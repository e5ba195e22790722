/*
 * Drives the keyboard through a simulated machine: Arrive puts a keystroke in at once, while the
 * host's script hands over one event for each step the machine makes. The step count therefore
 * shows whether a call waited, and the console bytes written since set-up show whether a break
 * ran. Two tables cover what ReadKey returns and how PollBreak breaks and pauses; the single tests
 * take the first poll, redirected input, echo and the final restore. Tests that need CTRL+S or
 * CTRL+COPY handled poll once beforehand, because that poll installs the keystroke handler.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/sjis.h"
#include "platform/services.h"
#include "platform/services_test_support.h"

namespace kazmap::platform {
namespace {

using pc98::kCtrl;
using pc98::Key;
using pc98::Keystroke;
using pc98::kGrph;
using pc98::kShift;
using services_testing::BreakEnding;
using services_testing::CharKey;
using services_testing::CtrlKey;
using services_testing::DoubleKey;
using services_testing::EndingOf;
using services_testing::NamedKey;
using services_testing::Rig;

// Takes ints so that zero bytes can be listed; a string made from a plain literal would stop at
// the first NUL, and 00 3B would come out empty.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// What the end sequence writes after a break with the key prompt, from
// the cursor at (1, 1) of a cleared screen.
std::string BreakConsole() {
  // The message and the prompt each end their line, so the cursor goes from row 1 to row 3, which
  // is the 03;01 in the last sequence.
  return "*Break*\r\n" + pc98::Utf8ToSjis("何かキーを押してください") +
         "\r\n\x1b[03;01H\x1b[>1l";
}

class KeyboardTest : public ::testing::Test {
 protected:
  KeyboardTest() {
    rig_.f().surface.InitSurface();
    rig_.f().surface.ClearScreen();
    // Everything up to here is set-up output; ConsoleSinceSetUp cuts it off, so tests compare only
    // what they caused.
    setup_bytes_ = rig_.console().size();
  }
  void Arrive(const Keystroke& k) { rig_.m().keyboard.Arrive(k); }
  // The console bytes written after the set-up.
  std::string ConsoleSinceSetUp() const {
    return rig_.console().substr(setup_bytes_);
  }

  Rig rig_;
  // Bound through rig_, so it must stay declared after it: members are initialised in declaration
  // order.
  Keyboard& keyboard_ = rig_.f().keyboard;
  std::size_t setup_bytes_ = 0;
};

// --- ReadKey --------------------------------------------------------------

struct ReadKeyCase {
  const char* name;
  Keystroke key;
  std::string want;  // "" when the key is dropped
};
void PrintTo(const ReadKeyCase& c, std::ostream* os) { *os << c.name; }

class ReadKeyTest : public ::testing::TestWithParam<ReadKeyCase> {};

TEST_P(ReadKeyTest, GivesTheKeysBytesOrDropsIt) {
  const ReadKeyCase& c = GetParam();
  Rig rig;
  rig.f().surface.InitSurface();
  rig.f().keyboard.PollBreak();  // the keyboard handler is in place
  rig.m().keyboard.Arrive(c.key);
  EXPECT_EQ(rig.f().keyboard.ReadKey(), c.want);
  // Holds for both kinds: a returned key was read out, a dropped one was skipped by ReadKey or
  // kept out by the handler.
  EXPECT_TRUE(rig.m().keyboard.empty());
  // A dropped key does not hide the one behind it.
  rig.m().keyboard.Arrive(c.key);
  rig.m().keyboard.Arrive(CharKey('z'));
  // With GRPH+ESC first, the same call goes on to the z behind it; with plain ESC first it returns
  // 1B and leaves the z waiting.
  EXPECT_EQ(rig.f().keyboard.ReadKey(), c.want.empty() ? "z" : c.want);
  EXPECT_EQ(rig.host.steps(), 0);  // ReadKey never waits
}

// The function keys count on from their first code: F5 is 0x3B + 4 = 0x3F. CTRL and GRPH drop the
// editing keys but not the function keys, and GRPH but not CTRL drops ESC, so CtrlEsc still gives
// 1B. The names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, ReadKeyTest,
    ::testing::Values(
        ReadKeyCase{"Space", CharKey(' '), " "},
        ReadKeyCase{"Letter", CharKey('a'), "a"},
        ReadKeyCase{"Kanji", DoubleKey(0x8A, 0xBF), Bytes({0x8A, 0xBF})},
        ReadKeyCase{"Return", NamedKey(Key::kReturn), "\r"},
        ReadKeyCase{"Esc", NamedKey(Key::kEsc), "\x1b"},
        ReadKeyCase{"Tab", NamedKey(Key::kTab), "\t"},
        ReadKeyCase{"Bs", NamedKey(Key::kBs), "\b"},
        ReadKeyCase{"F1", NamedKey(Key::kF1), Bytes({0, 0x3B})},
        ReadKeyCase{"F10", NamedKey(Key::kF10), Bytes({0, 0x44})},
        ReadKeyCase{"ShiftF1", NamedKey(Key::kF1, kShift), Bytes({0, 0x54})},
        ReadKeyCase{"ShiftF10", NamedKey(Key::kF10, kShift), Bytes({0, 0x5D})},
        ReadKeyCase{"CtrlF1", NamedKey(Key::kF1, kCtrl), Bytes({0, 0x3B})},
        ReadKeyCase{"GrphF5", NamedKey(Key::kF5, kGrph), Bytes({0, 0x3F})},
        ReadKeyCase{"RollUp", NamedKey(Key::kRollUp), Bytes({0, 0x51})},
        ReadKeyCase{"RollDown", NamedKey(Key::kRollDown), Bytes({0, 0x49})},
        ReadKeyCase{"Ins", NamedKey(Key::kIns), Bytes({0, 0x52})},
        ReadKeyCase{"Del", NamedKey(Key::kDel), Bytes({0, 0x53})},
        ReadKeyCase{"Up", NamedKey(Key::kUp), Bytes({0, 0x48})},
        ReadKeyCase{"Left", NamedKey(Key::kLeft), Bytes({0, 0x4B})},
        ReadKeyCase{"Right", NamedKey(Key::kRight), Bytes({0, 0x4D})},
        ReadKeyCase{"Down", NamedKey(Key::kDown), Bytes({0, 0x50})},
        ReadKeyCase{"Home", NamedKey(Key::kHome), Bytes({0, 0x47})},
        ReadKeyCase{"ShiftHome", NamedKey(Key::kHome, kShift),
                    Bytes({0, 0x47})},
        ReadKeyCase{"Help", NamedKey(Key::kHelp), Bytes({0, 0x4F})},
        ReadKeyCase{"ShiftUp", NamedKey(Key::kUp, kShift), Bytes({0, 0x48})},
        // Dropped keys.
        ReadKeyCase{"CtrlRollUp", NamedKey(Key::kRollUp, kCtrl), ""},
        ReadKeyCase{"GrphRollDown", NamedKey(Key::kRollDown, kGrph), ""},
        ReadKeyCase{"CtrlIns", NamedKey(Key::kIns, kCtrl), ""},
        ReadKeyCase{"GrphDel", NamedKey(Key::kDel, kGrph), ""},
        ReadKeyCase{"CtrlUp", NamedKey(Key::kUp, kCtrl), ""},
        ReadKeyCase{"CtrlHome", NamedKey(Key::kHome, kCtrl), ""},
        ReadKeyCase{"GrphHelp", NamedKey(Key::kHelp, kGrph), ""},
        ReadKeyCase{"GrphEsc", NamedKey(Key::kEsc, kGrph), ""},
        ReadKeyCase{"GrphBs", NamedKey(Key::kBs, kGrph), ""},
        ReadKeyCase{"GrphTab", NamedKey(Key::kTab, kGrph), ""},
        ReadKeyCase{"GrphReturn", NamedKey(Key::kReturn, kGrph), ""},
        ReadKeyCase{"Copy", NamedKey(Key::kCopy), ""},
        // CTRL+C and CTRL+S are taken by the keyboard handler.
        ReadKeyCase{"CtrlS", CtrlKey('s'), ""},
        // With GRPH held they are plain keys.
        ReadKeyCase{"GrphCtrlC", CharKey(0x03, kCtrl | kGrph), "\x03"},
        ReadKeyCase{"CtrlEsc", NamedKey(Key::kEsc, kCtrl), "\x1b"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(KeyboardTest, NoKeyGivesTheEmptyStringAtOnce) {
  EXPECT_EQ(keyboard_.ReadKey(), "");
  EXPECT_EQ(rig_.host.steps(), 0);
}

TEST_F(KeyboardTest, KeysComeInTheOrderTyped) {
  keyboard_.PollBreak();
  for (char c : std::string("abc"))
    Arrive(CharKey(static_cast<std::uint8_t>(c)));
  Arrive(NamedKey(Key::kF2));
  EXPECT_EQ(keyboard_.ReadKey(), "a");
  EXPECT_EQ(keyboard_.ReadKey(), "b");
  EXPECT_EQ(keyboard_.ReadKey(), "c");
  // F2 is the second function key: 0x3B + 1 = 0x3C.
  EXPECT_EQ(keyboard_.ReadKey(), Bytes({0, 0x3C}));
  EXPECT_EQ(keyboard_.ReadKey(), "");
}

TEST_F(KeyboardTest, CtrlCIsAPlainKeyUntilTheFirstPoll) {
  // Only the STOP key is watched until the first PollBreak.
  Arrive(CtrlKey('c'));
  // No keystroke handler is installed yet, so the byte stays in the buffer and no break is
  // requested.
  EXPECT_EQ(keyboard_.ReadKey(), "\x03");
  keyboard_.PollBreak();
  Arrive(CtrlKey('c'));
  // Handle has taken it this time. The break stays pending, as this test does not poll again.
  EXPECT_TRUE(rig_.m().keyboard.empty());
}

// --- Redirected standard input --------------------------------------------

TEST(RedirectedInputTest, ReadKeyReadsBytesAndEndsNormallyAtTheEnd) {
  Rig rig;
  // Seven bytes make six keys: only 8A BF joins into a pair, and the seventh read finds the end.
  rig.m().dos.RedirectInput({'a', ' ', 0x8A, 0xBF, 0x0D, 0x00, 0x81});
  rig.f().surface.InitSurface();
  rig.f().surface.ClearScreen();
  // Keys at the keyboard do not count while input is redirected.
  rig.m().keyboard.Arrive(CharKey('k'));
  Keyboard& kb = rig.f().keyboard;
  EXPECT_EQ(kb.ReadKey(), "a");
  EXPECT_EQ(kb.ReadKey(), " ");
  EXPECT_EQ(kb.ReadKey(), Bytes({0x8A, 0xBF}));
  EXPECT_EQ(kb.ReadKey(), "\r");
  // A zero byte is a key by itself here; the two-byte codes and their filter belong to the console
  // branch.
  EXPECT_EQ(kb.ReadKey(), Bytes({0}));
  EXPECT_EQ(kb.ReadKey(), Bytes({0x81}));  // a lead byte at the very end
  const std::size_t before = rig.console().size();
  // ReadKey leaves by EndProgram, so the ending has to be caught; a default Ending stands for the
  // normal one.
  EXPECT_EQ(EndingOf([&] { kb.ReadKey(); }), Ending{});
  // The normal end: no prompt, just the restore.
  EXPECT_EQ(rig.console().substr(before), "\x1b[01;01H\x1b[>1l");
  EXPECT_EQ(rig.host.steps(), 0);
}

// --- Break, pause and echo ------------------------------------------------

// A case of PollBreak: keys that arrive before the poll, keys that arrive
// at each step while it is paused, and what comes of it.
struct PollCase {
  const char* name;
  std::vector<Keystroke> before;
  std::vector<Keystroke> during;  // one a step while paused
  bool breaks;
  int steps;          // steps made inside PollBreak
  std::string after;  // what ReadKey gives after the poll returned
};
void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

class PollBreakTest : public ::testing::TestWithParam<PollCase> {};

TEST_P(PollBreakTest, BreakPauseAndTheKeysTheyTake) {
  const PollCase& c = GetParam();
  Rig rig;
  rig.f().surface.InitSurface();
  rig.f().surface.ClearScreen();
  Keyboard& kb = rig.f().keyboard;
  kb.PollBreak();  // installs the handler; nothing is requested yet
  const std::size_t set_up = rig.console().size();
  for (const Keystroke& k : c.before) rig.m().keyboard.Arrive(k);
  for (const Keystroke& k : c.during) rig.host.ThenKey(k);
  if (c.breaks) {
    // The key prompt after "*Break*" takes the next keystroke.
    rig.host.ThenKey(CharKey('q'));
    EXPECT_EQ(EndingOf([&] { kb.PollBreak(); }), BreakEnding());
    // The extra step is the prompt's, which fetches the q.
    EXPECT_EQ(rig.host.steps(), c.steps + 1);
    EXPECT_EQ(rig.console().substr(set_up), BreakConsole());
    EXPECT_FALSE(kb.paused());
  } else {
    kb.PollBreak();
    EXPECT_EQ(rig.host.steps(), c.steps);
    EXPECT_FALSE(kb.paused());
    EXPECT_EQ(rig.console().size(), set_up);
    EXPECT_EQ(kb.ReadKey(), c.after);
  }
  // Keys left in the script would mean that the pause ended too early.
  EXPECT_EQ(rig.host.left(), 0u);
}

std::vector<PollCase> PollCases() {
  const Keystroke stop = NamedKey(Key::kStop);
  const Keystroke ctrl_c = CtrlKey('c');
  const Keystroke ctrl_s = CtrlKey('s');
  const Keystroke ins = NamedKey(Key::kIns);
  // While paused, each scripted key costs one step: INS, INS, y makes three, as INS is taken but
  // keeps the pause and y ends it. The ending key is taken too, so the last field is empty except
  // where a key was already in the buffer, like the k typed before CTRL+S. For a breaking case
  // that field is not checked, and the step count leaves out the prompt's own.
  return {
      {"NothingRequested", {CharKey('a')}, {}, false, 0, "a"},
      {"CtrlCBreaks", {ctrl_c}, {}, true, 0, ""},
      {"StopBreaks", {stop}, {}, true, 0, ""},
      {"KeysBeforeTheBreakAreDiscarded",
       {CharKey('a'), NamedKey(Key::kF1), stop},
       {},
       true,
       0,
       ""},
      {"CtrlSPausesUntilTheNextKey", {ctrl_s}, {CharKey('x')}, false, 1, ""},
      {"KeysTypedAfterCtrlSEndThePauseUnseen",
       {ctrl_s},
       {NamedKey(Key::kF3)},
       false,
       1,
       ""},
      {"InsIsRemovedWithoutEndingThePause",
       {ctrl_s},
       {ins, ins, CharKey('y')},
       false,
       3,
       ""},
      {"CtrlSWhilePausedDoesNothing",
       {ctrl_s},
       {ctrl_s, CharKey('y')},
       false,
       2,
       ""},
      {"CtrlCWhilePausedOnlyEndsThePause", {ctrl_s}, {ctrl_c}, false, 1, ""},
      {"StopWhilePausedBreaks", {ctrl_s}, {ins, stop}, true, 2, ""},
      {"CtrlSAndStopBeforeThePollBreak", {ctrl_s, stop}, {}, true, 0, ""},
      {"AKeyBeforeCtrlSStaysForReadKey",
       {CharKey('k'), ctrl_s},
       {CharKey('m')},
       false,
       1,
       "k"},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, PollBreakTest, ::testing::ValuesIn(PollCases()),
                         [](const auto& p) {
                           return std::string(p.param.name);
                         });

TEST_F(KeyboardTest, PauseStandsStillThroughEmptyStepsUntilAKey) {
  keyboard_.PollBreak();
  Arrive(CtrlKey('s'));
  rig_.host.ThenNothing(3);
  rig_.host.ThenKey(CharKey('x'));
  keyboard_.PollBreak();
  // Three empty steps and the one that brings the x; TakeRequests sets no limit on how long a
  // pause lasts.
  EXPECT_EQ(rig_.host.steps(), 4);
  EXPECT_FALSE(keyboard_.paused());
  EXPECT_EQ(keyboard_.ReadKey(), "");
}

TEST_F(KeyboardTest, StopDuringAStepTakesEffectAtTheNextPoll) {
  // A STOP that arrives while a mouse routine runs only sets the request.
  keyboard_.PollBreak();
  Arrive(NamedKey(Key::kStop));
  // The handler only set a bit, so nothing is written until the poll.
  EXPECT_EQ(ConsoleSinceSetUp(), "");
  rig_.host.ThenKey(CharKey(' '));
  EXPECT_EQ(EndingOf([&] { keyboard_.PollBreak(); }), BreakEnding());
  EXPECT_EQ(ConsoleSinceSetUp(), BreakConsole());
}

TEST_F(KeyboardTest, StopIsSeenBeforeTheFirstPoll) {
  Arrive(NamedKey(Key::kStop));
  rig_.host.ThenKey(CharKey(' '));
  // One poll does both jobs: it installs the missing keystroke handler, then takes the break that
  // the STOP handler had already requested. That handler comes from InitKeyboard, so it needs no
  // poll.
  EXPECT_EQ(EndingOf([&] { keyboard_.PollBreak(); }), BreakEnding());
}

TEST_F(KeyboardTest, CtrlCopyTogglesTheEchoToThePrinter) {
  std::string printed;
  rig_.m().printer = [&printed](std::uint8_t b) {
    printed += static_cast<char>(b);
  };
  keyboard_.PollBreak();
  Surface& s = rig_.f().surface;
  // Echo starts off, so this must not reach the printer.
  s.PutString("off");
  Arrive(NamedKey(Key::kCopy, kCtrl));
  // The keystroke stays in the buffer; COPY sends nothing, so ReadKey
  // passes over it.
  EXPECT_EQ(rig_.m().keyboard.size(), 1u);
  keyboard_.PollBreak();
  EXPECT_TRUE(keyboard_.echo_on());
  EXPECT_EQ(keyboard_.ReadKey(), "");
  s.PutString("on");
  s.PutChar(0x0D);
  // A two-byte character must reach the printer whole, as both of its bytes.
  s.PutString(pc98::Utf8ToSjis("漢"));
  s.PutChar('!');
  Arrive(NamedKey(Key::kCopy, kCtrl));
  keyboard_.PollBreak();
  EXPECT_FALSE(keyboard_.echo_on());
  s.PutString("off again");
  // Only the output between the two toggles is here, with the 0D sent as a bare CR.
  EXPECT_EQ(printed, "on\r" + pc98::Utf8ToSjis("漢") + "!");
}

TEST_F(KeyboardTest, CtrlCopyWhilePausedTogglesEchoAndKeepsThePause) {
  keyboard_.PollBreak();
  Arrive(CtrlKey('s'));
  // Handle tests for CTRL+COPY before it looks at the pause, so this key does not count as the one
  // that ends it.
  rig_.host.ThenKey(NamedKey(Key::kCopy, kCtrl));
  rig_.host.ThenKey(CharKey('e'));
  keyboard_.PollBreak();
  EXPECT_EQ(rig_.host.steps(), 2);
  EXPECT_TRUE(keyboard_.echo_on());
}

TEST_F(KeyboardTest, RestoreRemovesTheHandlersAndPutsTheAssignmentsBack) {
  keyboard_.PollBreak();
  EXPECT_TRUE(rig_.m().keyboard.has_handler());
  rig_.f().surface.RestoreSurface();
  EXPECT_FALSE(rig_.m().keyboard.has_handler());
  EXPECT_FALSE(rig_.m().keyboard.has_stop_handler());
  EXPECT_EQ(rig_.m().console.assignments(), pc98::SystemKeyAssignments());
  // The system's own handling again: CTRL+C stays in the buffer.
  Arrive(CtrlKey('c'));
  // No poll may come before this check: RemoveHandlers leaves kHandlerMissing set, and PollBreak
  // would install the handler again.
  EXPECT_EQ(rig_.m().keyboard.size(), 1u);
}

}  // namespace
}  // namespace kazmap::platform
