// kazmap: the point editor on an emulated PC-98. With KAZMAP_SCRIPT set the
// run is headless, driven by the script; otherwise a window presents it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/flight_space_format.h"
#include "frontend/start_screen.h"
#include "hostfs/file_read.h"
#include "hostfs/map_folder.h"
#include "hostfs/png_reader.h"
#include "hostfs/run_journal.h"
#include "hostfs/signals.h"
#include "hostfs/user_dirs.h"
#include "pc98/sjis.h"
#include "pictures/reference_paths.h"
#include "run/desktop_window.h"
#include "run/options.h"
#include "run/script_file.h"
#include "run/terminal_text.h"
#include "session/continue_file.h"
#include "session/script.h"
#include "session/script_front_end.h"
#include "session/session.h"
#include "session/settings.h"

namespace {

using namespace kazmap::host;

std::string WorkingFolder() {
  std::vector<char> buf(4096);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  return buf.data();
}

const char* Environment(const char* name) { return std::getenv(name); }

// The most a configuration file may hold: a few settings, with room for
// comments.
constexpr FileKind kConfigFile{16 * 1024, "a configuration file"};

// A reference path's file: as large as the program's can be.
constexpr FileKind kReferenceFile{kazmap::editor::kMaxFlightSpaceFileBytes,
                                  "a flight-space file"};

// The files of --reference, each read and checked as kaztool check does,
// their names from their header lines; a file that cannot be read or does
// not check is refused with its first fault, in one line in *error.
bool ReadReferences(const std::vector<std::string>& files,
                    std::vector<ReferencePath>* references,
                    std::string* error) {
  for (const std::string& file : files) {
    std::string bytes, why;
    if (ReadWholeFile(file, kReferenceFile, &bytes, &why) != 0) {
      *error = OneLine("--reference: cannot read " + Quoted(file) + ": " + why);
      return false;
    }
    const kazmap::editor::FlightSpaceContents contents =
        kazmap::editor::ReadFlightSpaceFile(bytes);
    if (!contents.ok()) {
      const kazmap::editor::FormatFault& f = contents.faults.front();
      *error = OneLine("--reference " + Escaped(file) + ":" +
                       std::to_string(f.line) + ": " + f.what);
      return false;
    }
    references->push_back(
        {kazmap::pc98::SjisToUtf8(contents.file_name), contents.points});
  }
  return true;
}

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

bool ReadUserDirs(const std::string& path, std::string* text) {
  std::string why;
  return ReadWholeFile(path, kUserDirsFile, text, &why) == 0;
}

// A folder typed into the start screen as a full path: "~" is the home
// folder, a relative one lies in the working folder.
std::string ExpandFolder(std::string text) {
  const char* home = Environment("HOME");
  if ((text == "~" || text.rfind("~/", 0) == 0) && home != nullptr) {
    text = home + text.substr(1);
  } else if (text.empty() || text[0] != '/') {
    text = WorkingFolder() + "/" + text;
  }
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string LocalTime(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
  return text;
}

StartFolders HostFolders() {
  StartFolders folders;
  folders.list = ListMaps;
  folders.find = FindMap;
  folders.expand = ExpandFolder;
  folders.format_time = LocalTime;
  return folders;
}

// What the start screen remembers, kept where the desktop keeps state;
// a memory that cannot be kept is no failure.
LaunchMemory Remembered() {
  std::string text;
  const std::string path = LaunchMemoryPath(Environment);
  std::string why;
  if (path.empty() ||
      ReadWholeFile(path, kLaunchMemoryFile, &text, &why) != 0) {
    return {};
  }
  return ParseLaunchMemory(text);
}

void Remember(const LaunchMemory& memory) {
  const std::string path = LaunchMemoryPath(Environment);
  std::string why;
  if (path.empty() || !MakeFolders(path.substr(0, path.rfind('/')), &why)) {
    return;
  }
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return;
  const std::string text = FormatLaunchMemory(memory);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// The map a run from the launcher goes on with, or starts afresh.
struct LaunchedMap {
  MapPath map;
  bool go_on = true;
};

// The last map to go on with: the one last started from the launcher,
// else the newest of the folder that checks; nothing when there is none.
std::optional<LaunchedMap> LastMap(const LaunchMemory& memory,
                                   const std::string& folder) {
  std::string error;
  if (!memory.map.empty()) {
    if (auto map = SplitMapPath(memory.map, "/", &error)) {
      const FoundMap found = FindMap(map->folder, map->name);
      if (found.found && found.trouble.empty()) return LaunchedMap{*map, true};
    }
  }
  if (auto maps = ListMaps(folder, &error)) {
    for (const MapEntry& e : *maps) {
      if (e.trouble.empty()) return LaunchedMap{{folder, e.name}, true};
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  // Signals, a closed output and a failed allocation end the run as
  // hostfs/signals.h says (a file-size limit shows as a full disk).
  InstallEndHandlers();
  std::string error;
  const auto line =
      ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), &error);
  if (!line) {
    WriteError({error});
    return 2;
  }
  if (line->help || line->version) {
    // What was asked for is the output: one that cannot be written (a full
    // disk, a closed output) is a failure, as for kaztool.
    if (!WriteOutput(line->help ? HelpText() : VersionText() + "\n")) {
      WriteError({"cannot write to standard output"});
      return 2;
    }
    return 0;
  }
  // Every value is checked where it stands, an overridden one too: the
  // options above, the files, the environment.
  std::map<std::string, SettingValue> file_settings;
  if (!ReadConfig(&file_settings, &error) ||
      !CheckEnvironment(Environment, &error)) {
    WriteError({error});
    return 2;
  }
  const SettingLookup lookup(line->settings, Environment,
                             std::move(file_settings));
  auto settings =
      ReadSettings([&lookup](const char* name) { return lookup.Get(name); },
                   WorkingFolder(), &error);
  if (!settings) {
    WriteError({lookup.Explain(error)});
    return 2;
  }
  settings->lines_from = OneLine(lookup.Describe("KAZMAP_LINES"));
  if (settings->recover && settings->continue_file) {
    WriteError(
        {"--recover and --continue both give the points to "
         "start with; give one"});
    return 2;
  }
  if (settings->recover && !settings->journal) {
    WriteError(
        {"--recover takes the points from the run's journal, "
         "which --journal no turns off"});
    return 2;
  }
  // The script is read as its commands are needed; a regular file is
  // checked through first, so that a bad line is refused before the run.
  std::unique_ptr<ScriptFile> script;
  if (settings->script) {
    std::string why;
    script = ScriptFile::Open(*settings->script, &why);
    if (script == nullptr) {
      WriteError({lookup.Explain("KAZMAP_SCRIPT: cannot read " +
                                 Quoted(*settings->script) + ": " + why)});
      return 2;
    }
    if (!script->CheckAll(&error)) {
      WriteError(
          {"KAZMAP_SCRIPT ", Quoted(*settings->script), ": ", OneLine(error)});
      return 2;
    }
  }
  // The reference paths are read and checked before the program starts,
  // headless runs too, so that a bad one is refused wherever it is given.
  std::vector<ReferencePath> references;
  if (!ReadReferences(line->references, &references, &error)) {
    WriteError({error});
    return 2;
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
      WriteError({lookup.Explain("KAZMAP_UNDERLAY: cannot read " +
                                 Quoted(path) + ": " + why)});
      return 2;
    }
    if (!DecodePng(bytes, Quoted(path), &underlay, &why)) {
      WriteError({lookup.Explain(
          OneLine("KAZMAP_UNDERLAY: " + why + " (it takes a PNG picture)"))});
      return 2;
    }
  }
  // A run from the launcher: the map comes from --open, the last map or
  // the start screen, in a folder of maps made on first use; its folder is
  // drive A and its name the program's word.
  Settings run_settings = *settings;
  std::vector<std::string> words = line->words;
  std::unique_ptr<DesktopWindow> window;
  if (!script) {
    // Its module, and SDL with it, loads at the first step (or for the
    // start screen).
    window = std::make_unique<DesktopWindow>(
        *settings, have_underlay ? &underlay : nullptr, nullptr);
    window->ShowReferences(std::move(references));
  }
  const bool launched = line->from_launcher();
  CommandLine::Launch launch = line->launch;
  std::string start_message;
  LaunchMemory memory;
  std::string maps_folder;
  if (launched) {
    memory = Remembered();
    maps_folder = IsFolder(memory.folder)
                      ? memory.folder
                      : DefaultMapsFolder(Environment, ReadUserDirs);
    std::string why;
    if (maps_folder.empty() || !MakeFolders(maps_folder, &why)) {
      if (launch != CommandLine::Launch::kOpen) {
        WriteError(
            {OneLine("cannot make the folder of maps " +
                     Quoted(maps_folder.empty() ? "~/kazmap" : maps_folder) +
                     (why.empty() ? "" : ": " + why) + " (HOME is not set)")});
        return 2;
      }
    }
  }
  std::unique_ptr<Session> session;
  // The points the run places first: a continued file's or a recovery's.
  std::vector<kazmap::editor::Point> placed_first;
  for (;;) {
    if (launched) {
      std::optional<LaunchedMap> chosen;
      if (launch == CommandLine::Launch::kOpen) {
        const auto map = SplitMapPath(line->open_path, WorkingFolder(), &error);
        if (!map) {
          WriteError({error});
          return 2;
        }
        chosen = LaunchedMap{*map, true};
      } else if (launch == CommandLine::Launch::kChooseLast) {
        chosen = LastMap(memory, maps_folder);
      }
      if (!chosen) {
        if (script) {
          WriteError(
              {"--choose shows the start screen in the "
               "window; with --script give --open FILE.KAZ"});
          return 2;
        }
        if (start_message.empty() && settings->journal) {
          start_message = LeftRunsLine(maps_folder, Environment);
        }
        StartScreen screen(maps_folder, HostFolders(),
                           launch == CommandLine::Launch::kChooseNew ||
                               launch == CommandLine::Launch::kChooseLast,
                           start_message);
        const std::string failed = window->Choose(screen);
        if (!failed.empty()) {
          WriteError({failed});
          return 2;
        }
        memory.folder = screen.folder();
        if (!screen.choice()) {
          Remember(memory);
          return 0;
        }
        chosen = LaunchedMap{{screen.choice()->folder, screen.choice()->name},
                             screen.choice()->go_on};
      }
      memory.map = chosen->map.folder + "/" + chosen->map.name + ".KAZ";
      Remember(memory);
      run_settings.drives[0] = chosen->map.folder;
      run_settings.current_drive = 'A';
      run_settings.current_dir = "\\";
      // A recovery starts with the journal's points, not the file's.
      run_settings.continue_file = chosen->go_on && !run_settings.recover;
      words = {chosen->map.name};
    }
    session = Session::Create(run_settings, words, &error);
    if (!session) {
      // A refusal of a setting names it as it was given (the option, the
      // variable, or the file and line).
      WriteError({lookup.Explain(error)});
      return 2;
    }
    // Going on with a saved file: its points first, then the user's input.
    const ContinueFile& file = session->Continue();
    if (!file.refusal.empty()) {
      WriteError({"cannot continue ", OneLine(file.refusal)});
      // From the launcher the window says so too, on the start screen of
      // the map's folder.
      if (!launched || script) return 2;
      start_message = "cannot go on: " + file.refusal;
      maps_folder = run_settings.drives[0];
      launch = CommandLine::Launch::kChoose;
      continue;
    }
    if (file.starts_new()) {
      WriteError(
          {Quoted(file.name), " does not exist yet: starting with no points"});
    }
    placed_first = file.points;
    break;
  }
  // The run's journal: what an earlier run that did not save left (said in
  // one line, or taken up by a recovery), and its writer.
  RunJournal journal = BeginRunJournal(run_settings, session->target().base,
                                       placed_first, Environment);
  if (!journal.refusal.empty()) {
    WriteError({journal.refusal});
    return 2;
  }
  if (!journal.line.empty()) WriteError({journal.line});
  if (run_settings.recover) {
    placed_first = journal.recovered;
    session->ContinueWith(placed_first);
  }
  std::unique_ptr<kazmap::pc98::FrontEnd> script_front_end;
  kazmap::pc98::FrontEnd* front_end = window.get();
  if (script) {
    script_front_end = std::make_unique<ScriptFrontEnd>(*script);
    front_end = script_front_end.get();
  } else {
    window->Watch(&session->points());
    window->TitleFor(session->target());
  }
  Outcome outcome;
  {
    // Between the front end and the run, after the points a recovery or
    // a continued file places first.
    std::optional<JournalKeeper> keeper;
    if (journal.writer) {
      keeper.emplace(
          *journal.writer, session->points(), placed_first, *front_end,
          [](const std::string& why) {
            WriteError({OneLine(why), "; the run goes on without a journal"});
          });
      // The flush waits on the disk: once the window has shown the change.
      if (window && !script) {
        keeper->FlushLater();
        window->AfterPresent([&keeper] { keeper->FlushNow(); });
      }
    }
    // A termination signal asks for the run's end (hostfs/signals.h): the
    // run stops at the step after it, through the same path as any stop,
    // so that the dumps are written as the machine stands.
    EndRunsThroughHost();
    // What the program did since the last step is in the journal before
    // a signal's stop.
    outcome = session->Run(
        keeper ? static_cast<kazmap::pc98::FrontEnd&>(*keeper) : *front_end,
        [&keeper] {
          const int signal = EndSignal();
          if (signal != 0 && keeper) keeper->CatchUp();
          return signal;
        });
    // What the last steps wrote is on the disk before the run's end shows.
    if (keeper) keeper->FlushNow();
    if (window) window->AfterPresent(nullptr);
    // The window stays with the run's last screen and what became of it,
    // unless a signal asked for the end.
    if (window && launched && EndSignal() == 0) {
      RunResult result;
      result.line = session->EndMessage(outcome);
      if (!outcome.stop &&
          outcome.ending.kind == kazmap::platform::Ending::Kind::kNormal) {
        const ContinueFile file = session->FindSavedFile();
        result.saved = file.found && file.refusal.empty();
        result.file = file.name;
        result.points = static_cast<int>(file.points.size());
        result.folder = ShortPath(run_settings.drives[0], Environment);
      }
      window->ShowResult(session->machine(), result);
    }
    // The window closes when the run ends, before the screen goes to the
    // terminal.
    window.reset();
  }
  // A run that wrote its file needs its journal no more; every other end
  // keeps it.
  if (journal.writer && !outcome.stop &&
      outcome.ending.kind == kazmap::platform::Ending::Kind::kNormal) {
    const ContinueFile file = session->FindSavedFile();
    std::string why;
    if (file.found && file.refusal.empty() && !journal.writer->Remove(&why)) {
      WriteError({OneLine(why)});
    }
  }
  const int status = session->Finish(outcome);
  // A signal after the program's own end still says how the process ended.
  const int signal = EndSignal();
  return signal != 0 ? 128 + signal : status;
}
