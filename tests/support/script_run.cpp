/*
 * Runs a whole session inside the test process and lets the test look at the machine it leaves
 * behind. RunScript builds the settings, creates the session, parses the script and runs it
 * through a scripted front end. The session moves out with the result, so the accessors read the
 * machine's final state. Scratch folders are gathered in one process-wide list that clears them at
 * exit.
 */
#include "tests/support/script_run.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "pc98/sjis.h"
#include "run/dumps.h"
#include "session/script.h"
#include "session/script_front_end.h"

namespace kazmap::testing {

namespace {

// Scratch folders made by this process, removed at its end.
struct Scratch {
  std::vector<std::string> folders;
  // The error code overload keeps a failed removal from throwing out of a destructor.
  ~Scratch() {
    for (const auto& f : folders) {
      std::error_code ec;
      std::filesystem::remove_all(f, ec);
    }
  }
};

Scratch& Folders() {
  static Scratch scratch;
  return scratch;
}

}  // namespace

std::string ScratchFolder() {
  char pattern[] = "/tmp/kazmap-test-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  // The fallback is not put on the list, as everything on it is deleted at exit.
  if (made == nullptr) {
    ADD_FAILURE() << "cannot make a scratch folder";
    return "/tmp";
  }
  Folders().folders.push_back(made);
  return made;
}

std::string ScriptRun::Row(int r) {
  std::istringstream lines(host::ScreenText(machine()));
  std::string line;
  // Rows count from 1: r = 1 reads one line, and r = 0 gives an empty string.
  for (int i = 1; i <= r && std::getline(lines, line); ++i) {
  }
  return line;
}

std::vector<std::string> ScriptRun::Int33() {
  std::vector<std::string> out;
  for (const auto& e : machine().mouse.log()) {
    out.push_back(pc98::FormatLogEntry(e));
  }
  return out;
}

std::string ScriptRun::ConsoleUtf8() {
  const auto& r = machine().console.output_record();
  return pc98::SjisToUtf8(std::string(r.begin(), r.end()));
}

ScriptRun RunScript(const std::vector<std::string>& words,
                    const std::string& script,
                    const std::function<void(host::Settings&)>& tweak,
                    pc98::FileSystem* file_system) {
  host::Settings settings;
  settings.drives[0] = ScratchFolder();
  // Called after the default drive is set, so tweak can replace it, and before the session is
  // created from the settings.
  if (tweak) tweak(settings);
  std::string error;
  ScriptRun run;
  run.session = host::Session::Create(settings, words, &error, file_system);
  EXPECT_TRUE(run.session) << error;
  // The register traffic is kept in memory for the test to read.
  if (run.session && !settings.dump) {
    run.session->machine().mouse.EnableLog(true);
  }
  auto commands = host::ParseScript(script, &error);
  EXPECT_TRUE(commands) << error;
  // A script that does not parse has already failed the test above; an empty command list stands
  // in for it.
  host::ScriptFrontEnd host(commands ? std::move(*commands)
                                     : std::vector<host::ScriptCommand>{});
  run.outcome = run.session->Run(host);
  return run;
}

}  // namespace kazmap::testing
