/*
 * Tests a session from set-up to exit status, using real files in a scratch folder. Two tests run
 * the program on a DOS version it refuses, which ends it without any input; others skip Run and
 * hand Finish an Outcome made by hand. The rest check that unusable settings give no session and a
 * message naming the variable, and that endings get their names.
 */
#include "host/session.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/script.h"
#include "host/script_host.h"
#include "host/settings.h"
#include "pc98/sjis.h"
#include "tests/support/files.h"

namespace kazmap::host {
namespace {

namespace fs = std::filesystem;

using kazmap::testing::ReadAll;

// Gives each test a new folder, which is also drive A, and removes it with its contents
// afterwards.
class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    // mkdtemp replaces the X's in place, so the name must be a string that can be written to.
    std::string tmpl = (fs::temp_directory_path() / "kazmap-session-XXXXXX");
    dir_ = ::mkdtemp(tmpl.data());
  }
  ~SessionTest() override { fs::remove_all(dir_); }

  Settings Base() const {
    Settings s;
    s.drives[0] = dir_;
    return s;
  }

  fs::path dir_;
};

TEST_F(SessionTest, OldSystemRunEndsNormallyWithTheMessageAndAllDumps) {
  Settings s = Base();
  // Version 2.0 is below the 2.10 the program asks for, so it prints its message and ends.
  s.dos_major = 2;
  s.dos_minor = 0;
  // Neither folder exists yet, so Finish has to make both.
  s.dump = (dir_ / "made" / "here").string();
  std::string error;
  auto session = Session::Create(s, {}, &error);
  ASSERT_NE(session, nullptr) << error;
  // With an empty script the first step would throw, so a normal ending also shows that the
  // program never waited for input.
  ScriptHost host({});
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
  // The console got carriage return and line feed in Shift JIS, while the terminal above got UTF-8
  // with plain line feeds.
  EXPECT_EQ(ReadAll(d / "console.bin"),
            "\r\n" + pc98::Utf8ToSjis("MS-DOS 2.10 以降が必要です") + "\r\n");
  EXPECT_EQ(ReadAll(d / "int33.log"), "");
  const std::string state = ReadAll(d / "state.txt");
  // The cursor follows from the message: the first line break leads from row 1 to row 2, the text
  // stands there, and the second break leads to row 3, column 1.
  EXPECT_EQ(state.substr(0, state.find("graphics=")),
            "ending=normal\nlines=25\ncolors=16\ncursor=3 1\n");
}

TEST_F(SessionTest, ScriptEndedGivesStatusThreeAndDumpsAsTheMachineStands) {
  Settings s = Base();
  s.dump = (dir_ / "d").string();
  std::string error;
  auto session = Session::Create(s, {"NAME"}, &error);
  ASSERT_NE(session, nullptr) << error;
  // The program is never run; this one character marks the screen, so the dump can be seen to come
  // from the machine as it stands.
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
  // The 21 characters reach one past the line break, so the name must end exactly there and the
  // next line must follow.
  EXPECT_EQ(ReadAll(dir_ / "d" / "state.txt").substr(0, 21),
            "ending=script-ended\nl");
  EXPECT_EQ(ReadAll(dir_ / "d" / "screen.txt").substr(0, 2), "Z ");
}

TEST_F(SessionTest, DumpThatCannotBeWrittenIsAHostFailure) {
  // An ordinary file stands where the dump folder should go, so the folder cannot be made whatever
  // the user's permissions are.
  std::ofstream(dir_ / "a-file") << "x";
  Settings s = Base();
  s.dump = (dir_ / "a-file").string();
  std::string error;
  auto session = Session::Create(s, {}, &error);
  ASSERT_NE(session, nullptr) << error;
  Outcome outcome;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(session->Finish(outcome), 2);
  ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("kazmap: ", 0), 0u) << err;
  EXPECT_NE(err.find("KAZMAP_DUMP"), std::string::npos) << err;
  // Exactly one line break: the message stays a single line.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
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
  for (const Case& c : cases) {
    for (const fs::path& path : paths) {
      Settings s = Base();
      c.set(s, path.string());
      std::string error;
      EXPECT_EQ(Session::Create(s, {}, &error), nullptr) << c.variable;
      // Searching backwards from position 0 finds the variable only at the very start of the
      // message.
      EXPECT_EQ(error.rfind(c.variable, 0), 0u) << error;
    }
  }
}

TEST_F(SessionTest, RefusedCurrentDirectoryIsOneLine) {
  Settings s = Base();
  // A line break and an escape character in the folder's name must come out as \x0A and \x1B,
  // while the backslash before NO stays as it is.
  s.current_dir = "\\NO\nNE\x1B";
  std::string error;
  EXPECT_EQ(Session::Create(s, {}, &error), nullptr);
  EXPECT_EQ(error.rfind("KAZMAP_CURDIR", 0), 0u) << error;
  EXPECT_EQ(error.find_first_of("\n\x1B"), std::string::npos) << error;
  EXPECT_NE(error.find("\\NO\\x0ANE\\x1B"), std::string::npos) << error;
}

TEST_F(SessionTest, RedirectedOutputGetsTheConsoleBytes) {
  Settings s = Base();
  s.dos_major = 2;
  s.dos_minor = 0;
  s.stdout_file = (dir_ / "out.bin").string();
  std::string error;
  auto session = Session::Create(s, {}, &error);
  ASSERT_NE(session, nullptr) << error;
  ScriptHost host({});
  const Outcome outcome = session->Run(host);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(session->Finish(outcome), 0);
  // The text plane did not show it: nothing to print at the end.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // The session is still alive here, so the bytes must have reached the file by the end of Finish,
  // without waiting for the destructor to close it.
  EXPECT_EQ(ReadAll(dir_ / "out.bin"),
            "\r\n" + pc98::Utf8ToSjis("MS-DOS 2.10 以降が必要です") + "\r\n");
}

TEST(EndingNameTest, Names) {
  Outcome o;
  EXPECT_EQ(EndingName(o), "normal");
  o.ending = {platform::Ending::Kind::kBreak, 0};
  EXPECT_EQ(EndingName(o), "break");
  o.ending = {platform::Ending::Kind::kError, 68};
  EXPECT_EQ(EndingName(o), "error 68");
  // The error ending from above is still set, so this also shows that a stop takes precedence over
  // it.
  o.stop = HostStop{HostStop::Reason::kScriptEnded, "ended"};
  EXPECT_EQ(EndingName(o), "script-ended");
}

}  // namespace
}  // namespace kazmap::host
