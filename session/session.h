// One run of the program on a machine set up from the host's settings,
// whatever front end presents it: the name the program takes, going on
// with its saved file, the input fed to it, and what the host does once
// it ended. The command (run/main.cpp) and the web page run it alike.
#ifndef KAZMAP_SESSION_SESSION_H_
#define KAZMAP_SESSION_SESSION_H_

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drives/file_system.h"
#include "pc98/machine.h"
#include "platform/services.h"
#include "session/command_tail.h"
#include "session/continue_file.h"
#include "session/front_end.h"
#include "session/point_view.h"
#include "session/settings.h"

namespace kazmap::host {

class DumpLogs;

struct Outcome {
  // How the program ended, when it did.
  platform::Ending ending;
  // Why the host ended the run first, when it did.
  std::optional<HostStop> stop;
  bool script_ended() const {
    return stop && stop->reason == HostStop::Reason::kScriptEnded;
  }
  bool script_refused() const {
    return stop && stop->reason == HostStop::Reason::kScriptRefused;
  }
  // A signal asked for the end (the front end stopped at its step).
  bool ended_by_signal() const {
    return stop && stop->reason == HostStop::Reason::kEnded;
  }
};

class Session {
 public:
  // Sets the machine up: the command tail from the words, drives,
  // redirections, printer. The drives are folders of `file_system` (it
  // must outlive the session), or of the host's own folders when none is
  // given. A host file that cannot be used gives nothing and a message in
  // *error. (In run/session_host_io.cpp, with the host's file system.)
  static std::unique_ptr<Session> Create(
      const Settings& settings, const std::vector<std::string>& words,
      std::string* error, pc98::FileSystem* file_system = nullptr);
  // The same with the drives always on `file_system` (which must outlive
  // the session), so that a front end without host folders (the web page)
  // links no host file system.
  static std::unique_ptr<Session> CreateOn(
      pc98::FileSystem& file_system, const Settings& settings,
      const std::vector<std::string>& words, std::string* error);
  ~Session();

  pc98::Machine& machine() { return *machine_; }
  const pc98::Machine& machine() const { return *machine_; }
  const Settings& settings() const { return settings_; }
  // The command line's words the tail was formed from.
  const std::vector<std::string>& words() const { return words_; }
  // The name the program takes from the tail and the file it writes for
  // it, worked out once from the words.
  const TargetName& target() const { return target_; }
  // The program's points while Run goes on (the window's path); it
  // outlives the run and shows none outside it.
  const PointView& points() const { return points_; }
  // While Run goes on: how the program is ending once its end sequence has
  // begun (the key prompt after an error or a break waits on it); a normal
  // ending before that and outside a run.
  platform::Ending ending_so_far() const;

  // Going on with the saved file, when the settings say so
  // (Settings::continue_file): NAME.KAZ looked for on its drive and read
  // and checked as the program writes such files. Run then places its
  // points first, one after the other as the user would, before any input
  // of the front end. Without continue_file nothing is looked for and
  // nothing placed. A refusal means the run must not begin. Once, before
  // Run.
  const ContinueFile& Continue();
  // Going on with points the host holds instead (a recovered journal's):
  // Run places them first as it places a saved file's. Once, before Run,
  // in place of Continue.
  void ContinueWith(std::vector<editor::Point> points);
  // What NAME.KAZ on its drive holds now: after a normal end, what the
  // program saved.
  ContinueFile FindSavedFile() const;
  // Why the bytes cannot be continued as NAME.KAZ, with the line Continue
  // would give; "" when they can. Nothing is written.
  std::string CheckSavedFile(std::string_view bytes) const;
  // Puts the bytes where the program writes NAME.KAZ, through the
  // machine's own DOS files, so that Continue finds them as the program
  // would. Bytes that are not such a file are refused before they replace
  // anything (CheckSavedFile); a name the program refuses gets nothing
  // (the program reports it itself). Returns the refusal, or "".
  std::string PlaceSavedFile(std::string_view bytes);

  // Runs the program with front_end as its front end, until the program
  // ends or the run is stopped (the one place a HostStop is caught). When
  // end_asked is given it is asked before and after each step of the
  // front end (the continued points' steps too): a signal's number it
  // gives ends the run there (HostStop kEnded), 0 lets it go on.
  Outcome Run(pc98::FrontEnd& front_end,
              const std::function<int()>& end_asked = {});

  // What a front end says of the run's end beside the screen: why the run
  // was stopped, else the English line after an error or a break
  // (session/ending_text.h); empty after a normal end.
  std::string EndMessage(const Outcome& outcome) const;

  // After the run: the dumps (when asked for), the screen on the terminal
  // and, after an error, a break or the usage text, one English line on
  // standard error. Returns the exit status: 0 for every end of the program
  // (with exit_detailed: 0 normal, 1 error, 130 break), 3 when the script
  // ended, 2 when no window could open, a line of the script could not be
  // read or a dump could not be written (with a message on standard error),
  // 128 + N after signal N asked for the end (the dumps alone, as the
  // machine stands). The screen printed to a standard output that is
  // closed is dropped. (In run/session_host_io.cpp.)
  int Finish(const Outcome& outcome);

 private:
  Session(const Settings& settings, pc98::FileSystem& file_system);
  bool ShowedUsage() const;
  int ExitStatus(const platform::Ending& ending) const;
  // The English line after the program's ending; empty after a normal end.
  std::string EndingLineOf(const Outcome& outcome) const;

  Settings settings_;
  std::vector<std::string> words_;
  TargetName target_;
  ContinueFile continued_;
  std::unique_ptr<pc98::FileSystem> own_file_system_;
  std::unique_ptr<pc98::Machine> machine_;
  PointView points_;
  const platform::Runtime* runtime_ = nullptr;  // the running services'
  // The dumps' logs as the run writes them. Shared, so that the code
  // without host files (session.cpp) needs nothing of them to end.
  std::shared_ptr<DumpLogs> dump_logs_;
  std::FILE* stdout_file_ = nullptr;
  std::FILE* printer_file_ = nullptr;
};

// The ending as state.txt names it.
std::string EndingName(const Outcome& outcome);

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_SESSION_H_
