// kazmap: the point editor on an emulated PC-98. With KAZMAP_SCRIPT set the
// run is headless, driven by the script; otherwise a window presents it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "host/continue_input.h"
#include "host/file_read.h"
#include "host/options.h"
#include "host/png_reader.h"
#include "host/script.h"
#include "host/script_host.h"
#include "host/session.h"
#include "host/settings.h"
#include "host/signals.h"
#include "host/window_module.h"

namespace {

using namespace kazmap::host;

std::string WorkingFolder() {
  std::vector<char> buf(4096);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  return buf.data();
}

const char* Environment(const char* name) { return std::getenv(name); }

// A termination signal asks for the run's end (host/signals.h): the run
// stops at the step after it, through the same path as any host's stop,
// so that the dumps are written as the machine stands.
class EndWatch : public kazmap::pc98::HostPort {
 public:
  explicit EndWatch(kazmap::pc98::HostPort& front_end)
      : front_end_(front_end) {}
  void Step(kazmap::pc98::Machine& machine) override {
    StopIfAsked();
    front_end_.Step(machine);
    StopIfAsked();
  }

 private:
  static void StopIfAsked() {
    if (const int signal = EndSignal()) {
      throw HostStop{HostStop::Reason::kEnded, "", signal};
    }
  }
  kazmap::pc98::HostPort& front_end_;
};

// The most a configuration file may hold: a few settings, with room for
// comments.
constexpr FileKind kConfigFile{16 * 1024, "a configuration file"};

// The configuration files' settings, the user's over the system's. A file
// that is not there sets none, and neither does a path on which a file
// stands where a folder belongs (a HOME of /dev/null). A folder on the way
// that may not be entered is named as a file that may not be read is.
bool ReadConfig(std::map<std::string, SettingValue>* settings,
                std::string* error) {
  for (const std::string& path : ConfigFilePaths(Environment)) {
    std::string text;
    std::string why;
    const int err = ReadWholeFile(path, kConfigFile, &text, &why);
    if (err == ENOENT || err == ENOTDIR) continue;
    if (err != 0) {
      const std::string folder = path.substr(0, path.rfind('/'));
      struct stat st {};
      if (err == EACCES && ::stat(folder.c_str(), &st) == 0 &&
          ::access(folder.c_str(), X_OK) != 0) {
        *error = Quoted(folder) + ": cannot read the folder: " + why;
      } else {
        *error = Quoted(path) + ": cannot read: " + why;
      }
      return false;
    }
    auto parsed = ParseConfigFile(text, path, error);
    if (!parsed) return false;
    for (auto& [name, value] : *parsed) (*settings)[name] = std::move(value);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Signals, a closed output and a failed allocation end the run as
  // host/signals.h says (a file-size limit shows as a full disk).
  InstallEndHandlers();
  std::string error;
  const auto line =
      ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!line) {
    std::cerr << "kazmap: " << error << "\n";
    return 2;
  }
  if (line->help || line->version) {
    // What was asked for is the output: one that cannot be written (a full
    // disk, a closed output) is a failure, as for kaztool.
    std::cout << (line->help ? HelpText() : VersionText() + "\n") << std::flush;
    if (!std::cout) {
      std::cerr << "kazmap: cannot write to standard output\n";
      return 2;
    }
    return 0;
  }
  // Every value is checked where it stands, an overridden one too: the
  // options above, the files, the environment.
  std::map<std::string, SettingValue> file_settings;
  if (!ReadConfig(&file_settings, &error) ||
      !CheckEnvironment(Environment, &error)) {
    std::cerr << "kazmap: " << error << "\n";
    return 2;
  }
  const SettingLookup lookup(line->settings, Environment,
                             std::move(file_settings));
  auto settings =
      ReadSettings([&lookup](const char* name) { return lookup.Get(name); },
                   WorkingFolder(), &error);
  if (!settings) {
    std::cerr << "kazmap: " << lookup.Explain(error) << "\n";
    return 2;
  }
  settings->lines_from = OneLine(lookup.Describe("KAZMAP_LINES"));
  // The script is read as its commands are needed; a regular file is
  // checked through first, so that a bad line is refused before the run.
  std::unique_ptr<ScriptFile> script;
  if (settings->script) {
    std::string why;
    script = ScriptFile::Open(*settings->script, &why);
    if (script == nullptr) {
      std::cerr << "kazmap: "
                << lookup.Explain("KAZMAP_SCRIPT: cannot read " +
                                  Quoted(*settings->script) + ": " + why)
                << "\n";
      return 2;
    }
    if (!script->CheckAll(&error)) {
      std::cerr << "kazmap: KAZMAP_SCRIPT " << Quoted(*settings->script) << ": "
                << OneLine(error) << "\n";
      return 2;
    }
  }
  // The window's underlay is read before the program starts, so that a
  // picture that cannot be shown is refused as any setting is. Headless
  // runs show none and read none.
  Image underlay;
  const bool have_underlay = !script && settings->underlay.has_value();
  if (have_underlay) {
    std::string bytes;
    std::string why;
    const std::string& path = *settings->underlay;
    if (ReadWholeFile(path, kPictureFile, &bytes, &why) != 0) {
      std::cerr << "kazmap: "
                << lookup.Explain("KAZMAP_UNDERLAY: cannot read " +
                                  Quoted(path) + ": " + why)
                << "\n";
      return 2;
    }
    if (!DecodePng(bytes, Quoted(path), &underlay, &why)) {
      std::cerr << "kazmap: "
                << lookup.Explain(OneLine("KAZMAP_UNDERLAY: " + why +
                                          " (it takes a PNG picture)"))
                << "\n";
      return 2;
    }
  }
  auto session = Session::Create(*settings, line->words, &error);
  if (!session) {
    // A refusal of a setting names it as it was given (the option, the
    // variable, or the file and line).
    std::cerr << "kazmap: " << lookup.Explain(error) << "\n";
    return 2;
  }
  // Going on with a saved file: its points first, then the user's input.
  std::vector<kazmap::editor::Point> saved;
  if (settings->continue_file) {
    const ContinueFile file = FindContinueFile(session->machine());
    if (!file.refusal.empty()) {
      std::cerr << "kazmap: cannot continue " << OneLine(file.refusal) << "\n";
      return 2;
    }
    if (file.found) {
      saved = file.points;
    } else if (!file.left_to_program && !file.name.empty() &&
               file.name != ".KAZ") {
      std::cerr << "kazmap: " << Quoted(file.name)
                << " does not exist yet: starting with no points\n";
    }
  }
  std::unique_ptr<kazmap::pc98::HostPort> front_end;
  if (script) {
    front_end = std::make_unique<ScriptHost>(*script);
  } else {
    // Its module, and SDL with it, loads at the first step.
    front_end = std::make_unique<WindowFrontEnd>(
        *settings, have_underlay ? &underlay : nullptr, &session->points());
  }
  Outcome outcome;
  {
    PointFeed feed(saved, *front_end);
    EndWatch watch(feed);
    EndRunsThroughHost();
    outcome = session->Run(watch);
    // The window closes when the run ends, before the screen goes to the
    // terminal.
    front_end.reset();
  }
  const int status = session->Finish(outcome);
  // A signal after the program's own end still says how the process ended.
  const int signal = EndSignal();
  return signal != 0 ? 128 + signal : status;
}
