/*
 * Runs whole sessions on a temporary folder that serves as drive A and checks what the host sees
 * of them: the ending, the exit status, the dumps and redirected files, the points and the closing
 * message. The usual path is Base for the settings, Create for a session or a refusal, a
 * ScriptFrontEnd that feeds Run its input, and the Outcome handed to Finish or EndMessage. Two
 * tests hand Finish an Outcome made by hand, without a run. Where the state during a run matters,
 * a front end wrapped around the script records it before it passes each step on.
 */
#include "session/session.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc98/sjis.h"
#include "session/script.h"
#include "session/script_front_end.h"
#include "session/settings.h"
#include "tests/support/files.h"

namespace kazmap::host {
namespace {

namespace fs = std::filesystem;

using kazmap::testing::ReadAll;

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    // mkdtemp writes the folder's real name over the six X, so it needs a buffer of its own to
    // change, not a literal.
    std::string tmpl = (fs::temp_directory_path() / "kazmap-session-XXXXXX");
    dir_ = ::mkdtemp(tmpl.data());
  }
  // A session is a local of the test's body, so it is gone before its folder is removed.
  ~SessionTest() override { fs::remove_all(dir_); }

  Settings Base() const {
    Settings s;
    s.drives[0] = dir_;
    return s;
  }

  fs::path dir_;
};

// System 2.00 is below the 2.10 the program asks for, so the program prints its message and ends
// by itself. The script is empty, and script_ended() must still be false: the end came from the
// program, not from input running out.
TEST_F(SessionTest, OldSystemRunEndsNormallyWithTheMessageAndAllDumps) {
  Settings s = Base();
  s.dos_major = 2;
  s.dos_minor = 0;
  // Neither of the two levels exists yet, so both have to be made for the dumps.
  s.dump = (dir_ / "made" / "here").string();
  std::string error;
  auto session = Session::Create(s, {}, &error);
  ASSERT_NE(session, nullptr) << error;
  ScriptFrontEnd host({});
  const Outcome outcome = session->Run(host);
  EXPECT_FALSE(outcome.script_ended());
  EXPECT_EQ(EndingName(outcome), "normal");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(session->Finish(outcome), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\nMS-DOS 2.10 以降が必要です\n");
  const fs::path d = *s.dump;
  for (const char* name : {"screen.txt", "graphics.png", "display.png",
                           "console.bin", "int33.log", "state.txt"}) {
    EXPECT_TRUE(fs::is_regular_file(d / name)) << name;
  }
  // The same message in another form: the terminal got UTF-8 with plain newlines, while
  // console.bin keeps the program's own bytes, Shift JIS with CR LF.
  EXPECT_EQ(ReadAll(d / "console.bin"),
            "\r\n" + pc98::Utf8ToSjis("MS-DOS 2.10 以降が必要です") + "\r\n");
  // The log exists but is empty, as the program ended before any mouse call was logged.
  EXPECT_EQ(ReadAll(d / "int33.log"), "");
  const std::string state = ReadAll(d / "state.txt");
  // The cursor agrees with the bytes above: one line break before the message and one after it
  // lead from row 1 to row 3, column 1, both counted from 1.
  EXPECT_EQ(state.substr(0, state.find("graphics=")),
            "ending=normal\nlines=25\ncolors=16\ncursor=3 1\n");
}

TEST_F(SessionTest, ScriptEndedGivesStatusThreeAndDumpsAsTheMachineStands) {
  Settings s = Base();
  s.dump = (dir_ / "d").string();
  std::string error;
  auto session = Session::Create(s, {"NAME"}, &error);
  ASSERT_NE(session, nullptr) << error;
  // Nothing runs here, so this Z is put on the text plane directly. It must reach screen.txt, but
  // not standard output, which stays empty when a script ended.
  session->machine().text.PutByte('Z');
  Outcome outcome;
  outcome.stop =
      HostStop{HostStop::Reason::kScriptEnded, "the input script has ended"};
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(session->Finish(outcome), 3);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kazmap: the input script has ended\n");
  // 21 characters are the 19 of the first line, its newline and the first letter of the next line,
  // so a longer ending name would fail too.
  EXPECT_EQ(ReadAll(dir_ / "d" / "state.txt").substr(0, 21),
            "ending=script-ended\nl");
  EXPECT_EQ(ReadAll(dir_ / "d" / "screen.txt").substr(0, 2), "Z ");
}

// The dump folder is made, and the logs that grow with the run opened in
// it, before the program starts: one that cannot be is refused then.
TEST_F(SessionTest, DumpFolderIsMadeBeforeTheRunOrRefused) {
  std::ofstream(dir_ / "a-file") << "x";
  Settings s = Base();
  s.dump = (dir_ / "a-file").string();
  std::string error;
  EXPECT_EQ(Session::Create(s, {}, &error), nullptr);
  // rfind from position 0 can match at the start alone, which makes it a test for how the message
  // begins.
  EXPECT_EQ(error.rfind("KAZMAP_DUMP: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;

  s.dump = (dir_ / "made" / "early").string();
  auto session = Session::Create(s, {}, &error);
  ASSERT_NE(session, nullptr) << error;
  EXPECT_TRUE(fs::is_regular_file(*s.dump + "/int33.log"));
  EXPECT_TRUE(fs::is_regular_file(*s.dump + "/console.bin"));
}

TEST_F(SessionTest, DumpThatCannotBeWrittenAtTheEndIsAHostFailure) {
  Settings s = Base();
  s.dump = (dir_ / "d").string();
  std::string error;
  auto session = Session::Create(s, {}, &error);
  ASSERT_NE(session, nullptr) << error;
  // The folder gives way to a file while the program runs.
  fs::remove_all(*s.dump);
  std::ofstream(*s.dump) << "x";
  Outcome outcome;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  // A default Outcome is a normal end and would give 0; the dump that cannot be written outranks
  // it.
  EXPECT_EQ(session->Finish(outcome), 2);
  ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("kazmap: ", 0), 0u) << err;
  EXPECT_NE(err.find("KAZMAP_DUMP"), std::string::npos) << err;
  // Several dump files fail here, yet the user gets one line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// The INT 33h log and the console record go to their dump files while the
// run goes on, and nothing of them stays in memory.
TEST_F(SessionTest, GrowingDumpsGoToTheirFilesAsTheRunGoesOn) {
  Settings s = Base();
  s.dump = (dir_ / "d").string();
  std::string error;
  auto session = Session::Create(s, {"MAP"}, &error);
  ASSERT_NE(session, nullptr) << error;
  const fs::path log = dir_ / "d" / "int33.log";
  // Hands each step to a script of 20000 waits, long enough to pass step 10000, where it measures
  // the log on the disk and what the machine still holds of both records.
  struct Watch : pc98::FrontEnd {
    explicit Watch(const fs::path& file)
        : script(Script("wait 20000\n")), log(file) {}
    static std::vector<ScriptCommand> Script(const std::string& text) {
      std::string e;
      return *ParseScript(text, &e);
    }
    void Step(pc98::Machine& m) override {
      if (++steps == 10000) {
        size_mid_run = fs::file_size(log);
        kept_in_memory =
            m.mouse.log().size() + m.console.output_record().size();
      }
      script.Step(m);
    }
    ScriptFrontEnd script;
    fs::path log;
    int steps = 0;
    std::uintmax_t size_mid_run = 0;
    // Starts at 1 so that a run that never reached step 10000 fails the check for 0 instead of
    // passing it unmeasured.
    std::size_t kept_in_memory = 1;
  } watch(log);
  const Outcome outcome = session->Run(watch);
  EXPECT_TRUE(outcome.script_ended());
  // 10000 readings of some 25 bytes each are on the disk by then, bar
  // what the last buffer holds.
  EXPECT_GT(watch.size_mid_run, 200'000u);
  EXPECT_EQ(watch.kept_in_memory, 0u);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(session->Finish(outcome), 3);
  ::testing::internal::GetCapturedStderr();
  // Read after Finish, since during the run the last lines may still be in a buffer.
  const std::string all = ReadAll(log);
  // Every reading is in it, besides the calls that set the driver up.
  EXPECT_GT(std::count(all.begin(), all.end(), '\n'), watch.steps);
  EXPECT_FALSE(ReadAll(dir_ / "d" / "console.bin").empty());
}

TEST_F(SessionTest, HostFilesThatCannotBeUsedAreRefused) {
  struct Case {
    const char* variable;
    void (*set)(Settings&, const std::string&);
  };
  const Case cases[] = {
      {"KAZMAP_STDIN",
       [](Settings& s, const std::string& p) { s.stdin_file = p; }},
      {"KAZMAP_STDOUT",
       [](Settings& s, const std::string& p) { s.stdout_file = p; }},
      {"KAZMAP_PRINTER",
       [](Settings& s, const std::string& p) { s.printer_file = p; }},
  };
  // A missing file, and a folder (which opens for reading but cannot be
  // read).
  const fs::path paths[] = {dir_ / "no" / "such" / "file", dir_};
  // Six refusals, two paths for each of three settings. The first path lacks its parent folders as
  // well, so it cannot be created for writing either.
  for (const Case& c : cases) {
    for (const fs::path& path : paths) {
      Settings s = Base();
      c.set(s, path.string());
      std::string error;
      EXPECT_EQ(Session::Create(s, {}, &error), nullptr) << c.variable;
      EXPECT_EQ(error.rfind(c.variable, 0), 0u) << error;
    }
  }
}

TEST_F(SessionTest, RefusedCurrentDirectoryIsOneLine) {
  Settings s = Base();
  // Set directly, past the check that reads KAZMAP_CURDIR, so the refusal has to come from Create.
  // The newline and the escape character would split the message or reach the terminal raw; they
  // must appear spelled out as \x0A and \x1B.
  s.current_dir = "\\NO\nNE\x1B";
  std::string error;
  EXPECT_EQ(Session::Create(s, {}, &error), nullptr);
  EXPECT_EQ(error.rfind("KAZMAP_CURDIR", 0), 0u) << error;
  EXPECT_EQ(error.find_first_of("\n\x1B"), std::string::npos) << error;
  EXPECT_NE(error.find("\\NO\\x0ANE\\x1B"), std::string::npos) << error;
}

// The same run as on the old system above, with its output redirected: the bytes console.bin got
// there now go to the file.
TEST_F(SessionTest, RedirectedOutputGetsTheConsoleBytes) {
  Settings s = Base();
  s.dos_major = 2;
  s.dos_minor = 0;
  s.stdout_file = (dir_ / "out.bin").string();
  std::string error;
  auto session = Session::Create(s, {}, &error);
  ASSERT_NE(session, nullptr) << error;
  ScriptFrontEnd host({});
  const Outcome outcome = session->Run(host);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(session->Finish(outcome), 0);
  // The text plane did not show it: nothing to print at the end.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ReadAll(dir_ / "out.bin"),
            "\r\n" + pc98::Utf8ToSjis("MS-DOS 2.10 以降が必要です") + "\r\n");
}

// A front end that looks at the session's points at every step, as the
// window does, before handing the step on.
class PointWatcher : public pc98::FrontEnd {
 public:
  PointWatcher(const Session& session, pc98::FrontEnd& then)
      : session_(session), then_(then) {}
  void Step(pc98::Machine& m) override {
    // Taken before the step is handed on, so each entry shows the points as the earlier steps left
    // them.
    seen.push_back(session_.points().Points());
    then_.Step(m);
  }
  std::vector<std::vector<editor::Point>> seen;

 private:
  const Session& session_;
  pc98::FrontEnd& then_;
};

TEST_F(SessionTest, ThePointsAreSeenWhileTheRunGoesOnAndNotAfter) {
  std::string error;
  auto session = Session::Create(Base(), {"NAME"}, &error);
  ASSERT_NE(session, nullptr) << error;
  EXPECT_TRUE(session->points().Points().empty());
  const auto commands = ParseScript(
      "move 10 20\nclick left\nwait 1\nmove 30 40\nclick left\nwait 1\n"
      "click right\nwait 3\n",
      &error);
  ASSERT_TRUE(commands.has_value()) << error;
  ScriptFrontEnd script(*commands);
  PointWatcher watcher(*session, script);
  const Outcome outcome = session->Run(watcher);
  EXPECT_TRUE(outcome.script_ended());
  using P = editor::Point;
  // The list as each step found it: growing by a click's point, and
  // shrinking by the right click's.
  std::vector<std::vector<P>> lists;
  // Equal neighbours are folded into one, so the check depends on the order of the changes and not
  // on how many steps each list lasted.
  for (const auto& seen : watcher.seen) {
    if (lists.empty() || lists.back() != seen) lists.push_back(seen);
  }
  const std::vector<std::vector<P>> want = {
      {}, {P{10, 20}}, {P{10, 20}, P{30, 40}}, {P{10, 20}}};
  EXPECT_EQ(lists, want);
  const std::vector<P> last = {P{10, 20}};
  // One point was still placed when the run stopped, yet the view is empty now: it does not match
  // that last list and matches only an empty one.
  EXPECT_TRUE(session->points().Points().empty());
  EXPECT_FALSE(session->points().Shows(last));
  EXPECT_TRUE(session->points().Shows({}));
}

// What a front end sees of the ending at each step: a normal ending while
// the program edits, the break or the error once the key prompt waits.
class PromptWatcher : public pc98::FrontEnd {
 public:
  PromptWatcher(const Session& session, pc98::FrontEnd& then)
      : session_(session), then_(then) {}
  // Sorted by whether the console waits for a key as the step begins, before the script can answer
  // the prompt.
  void Step(pc98::Machine& m) override {
    (m.console.awaiting_key() ? at_prompt : before)
        .push_back(session_.ending_so_far());
    then_.Step(m);
  }
  std::vector<platform::Ending> before, at_prompt;

 private:
  const Session& session_;
  pc98::FrontEnd& then_;
};

TEST_F(SessionTest, TheEndingIsKnownAtTheKeyPromptAndNotBeforeOrAfter) {
  using Kind = platform::Ending::Kind;
  // NAME is edited and then broken off with STOP; MAP.DAT runs into error 64 with no input but the
  // key that answers the prompt.
  const struct {
    std::vector<std::string> words;
    const char* script;
    platform::Ending want;
  } cases[] = {
      {{"NAME"},
       "move 10 20\nclick left\nkey stop\nwait 2\nkey return\n",
       {Kind::kBreak, 0}},
      {{"MAP.DAT"}, "wait 2\nkey return\n", {Kind::kError, 64}},
  };
  for (const auto& c : cases) {
    std::string error;
    auto session = Session::Create(Base(), c.words, &error);
    ASSERT_NE(session, nullptr) << error;
    const auto commands = ParseScript(c.script, &error);
    ASSERT_TRUE(commands.has_value()) << error;
    ScriptFrontEnd script(*commands);
    PromptWatcher watcher(*session, script);
    const Outcome outcome = session->Run(watcher);
    EXPECT_EQ(outcome.ending, c.want) << c.words[0];
    // With no step at the prompt the loop below would pass without checking anything.
    ASSERT_FALSE(watcher.at_prompt.empty()) << c.words[0];
    for (const auto& e : watcher.at_prompt) EXPECT_EQ(e, c.want);
    for (const auto& e : watcher.before) EXPECT_EQ(e, platform::Ending{});
    // The Outcome keeps the ending, while the session's own answer goes back to a normal one after
    // the run.
    EXPECT_EQ(session->ending_so_far(), platform::Ending{});
  }
}

TEST(EndingNameTest, Names) {
  Outcome o;
  EXPECT_EQ(EndingName(o), "normal");
  o.ending = {platform::Ending::Kind::kBreak, 0};
  EXPECT_EQ(EndingName(o), "break");
  o.ending = {platform::Ending::Kind::kError, 68};
  EXPECT_EQ(EndingName(o), "error 68");
  // The error 68 is still in o.ending here, so this and the next check show that a stop is named
  // before the program's own ending.
  o.stop = HostStop{HostStop::Reason::kScriptEnded, "ended"};
  EXPECT_EQ(EndingName(o), "script-ended");
  o.stop = HostStop{HostStop::Reason::kEnded, "", 15};
  EXPECT_EQ(EndingName(o), "signal 15");
}

// What a front end says after the run: why the run was stopped, the
// English line after an error or a break, nothing after a normal end.
TEST_F(SessionTest, TheEndMessageIsTheStopOrTheEndingLine) {
  const struct {
    int lines;
    const char* script;
    const char* begins;
  } cases[] = {
      {25, "key space\n", ""},
      {25, "wait 1\n", "the input script has ended"},
      {25, "key stop\nkey return\n", "the program was stopped"},
      {20, "key return\n", "the program ended with run-time error 5: "},
  };
  for (const auto& c : cases) {
    Settings s = Base();
    s.lines = c.lines;
    std::string error;
    auto session = Session::Create(s, {"MAP"}, &error);
    ASSERT_NE(session, nullptr) << error;
    ScriptFrontEnd host(*ParseScript(c.script, &error));
    const std::string message = session->EndMessage(session->Run(host));
    // Any message begins with the empty string, so the prefix test would prove nothing here; a
    // normal end needs the whole message compared.
    if (c.begins[0] == '\0') {
      EXPECT_EQ(message, "") << c.script;
    } else {
      EXPECT_EQ(message.rfind(c.begins, 0), 0u) << message;
    }
  }
}

}  // namespace
}  // namespace kazmap::host
