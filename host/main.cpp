// kazmap: the point editor on an emulated PC-98. With KAZMAP_SCRIPT set the
// run is headless, driven by the script; otherwise a window presents it.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/script.h"
#include "host/script_host.h"
#include "host/sdl_window.h"
#include "host/session.h"
#include "host/settings.h"
#include "host/signals.h"

namespace {

std::string WorkingFolder() {
  std::vector<char> buf(4096);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  return buf.data();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kazmap::host;
  // Signals, a closed output and a failed allocation end the run as
  // host/signals.h says (a file-size limit shows as a full disk).
  InstallEndHandlers();
  std::string error;
  const auto settings =
      ReadSettings([](const char* name) { return std::getenv(name); },
                   WorkingFolder(), &error);
  if (!settings) {
    std::cerr << "kazmap: " << error << "\n";
    return 2;
  }
  // The script is read as its commands are needed; a regular file is
  // checked through first, so that a bad line is refused before the run.
  std::unique_ptr<ScriptFile> script;
  if (settings->script) {
    std::string why;
    script = ScriptFile::Open(*settings->script, &why);
    if (script == nullptr) {
      std::cerr << "kazmap: KAZMAP_SCRIPT: cannot read "
                << Quoted(*settings->script) << ": " << why << "\n";
      return 2;
    }
    if (!script->CheckAll(&error)) {
      std::cerr << "kazmap: KAZMAP_SCRIPT " << Quoted(*settings->script) << ": "
                << OneLine(error) << "\n";
      return 2;
    }
  }
  const std::vector<std::string> words(argv + 1, argv + argc);
  auto session = Session::Create(*settings, words, &error);
  if (!session) {
    std::cerr << "kazmap: " << error << "\n";
    return 2;
  }
  Outcome outcome;
  if (script) {
    ScriptHost host(*script);
    outcome = session->Run(host);
  } else {
    // The window closes when the run ends, before the screen goes to the
    // terminal.
    SdlWindow window(*settings);
    outcome = session->Run(window);
  }
  return session->Finish(outcome);
}
