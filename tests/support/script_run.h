// In-process runs of the whole program for tests: a machine set up from
// settings, driven by a script, inspected afterwards.
#ifndef KAZMAP_TESTS_SUPPORT_SCRIPT_RUN_H_
#define KAZMAP_TESTS_SUPPORT_SCRIPT_RUN_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "session/session.h"
#include "session/settings.h"

namespace kazmap::testing {

struct ScriptRun {
  std::unique_ptr<host::Session> session;
  host::Outcome outcome;

  pc98::Machine& machine() { return session->machine(); }
  // Row r of the text plane as UTF-8, 80 columns.
  std::string Row(int r);
  // The register traffic as int33.log lines.
  std::vector<std::string> Int33();
  // The console's bytes converted to UTF-8.
  std::string ConsoleUtf8();
  std::string Ending() const { return host::EndingName(outcome); }
};

// Runs kazmap with the words and the script (text of an input script).
// tweak may change the settings first; drive A is a fresh scratch folder
// unless tweak sets it. The drives are folders of file_system when one is
// given (it must outlive the run), else the host's.
ScriptRun RunScript(const std::vector<std::string>& words,
                    const std::string& script,
                    const std::function<void(host::Settings&)>& tweak = {},
                    pc98::FileSystem* file_system = nullptr);

// A fresh scratch folder under /tmp, removed when the process ends.
std::string ScratchFolder();

}  // namespace kazmap::testing

#endif  // KAZMAP_TESTS_SUPPORT_SCRIPT_RUN_H_
