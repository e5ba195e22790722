// One run of the program on a machine set up from the host's settings,
// whatever front end presents it; and what the host does once it ended.
#ifndef KAZMAP_SESSION_SESSION_H_
#define KAZMAP_SESSION_SESSION_H_

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drives/file_system.h"
#include "pc98/machine.h"
#include "platform/services.h"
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
  // *error. (In run/session_host.cpp, with the host's file system.)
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
  // The program's points while Run goes on (the window's path); it
  // outlives the run and shows none outside it.
  const PointView& points() const { return points_; }

  // Runs the program with host as its front end, until the program ends or
  // the host stops the run (the one place a HostStop is caught).
  Outcome Run(pc98::HostPort& host);

  // After the run: the dumps (when asked for), the screen on the terminal
  // and, after an error, a break or the usage text, one English line on
  // standard error. Returns the exit status: 0 for every end of the program
  // (with exit_detailed: 0 normal, 1 error, 130 break), 3 when the script
  // ended, 2 when no window could open, a line of the script could not be
  // read or a dump could not be written (with a message on standard error),
  // 128 + N after signal N asked for the end (the dumps alone, as the
  // machine stands). The screen printed to a standard output that is
  // closed is dropped. (In run/session_host.cpp.)
  int Finish(const Outcome& outcome);

 private:
  Session(const Settings& settings, pc98::FileSystem& file_system);
  bool ShowedUsage() const;
  int ExitStatus(const platform::Ending& ending) const;

  Settings settings_;
  std::vector<std::string> words_;
  std::unique_ptr<pc98::FileSystem> own_file_system_;
  std::unique_ptr<pc98::Machine> machine_;
  PointView points_;
  // The dumps' logs as the run writes them. Shared, so that the code
  // without host files (session.cpp) needs nothing of them to end.
  std::shared_ptr<DumpLogs> dump_logs_;
  std::FILE* stdout_file_ = nullptr;
  std::FILE* printer_file_ = nullptr;
};

// The ending as state.txt names it.
std::string EndingName(const Outcome& outcome);

// The English line after the run's ending for the session's machine and
// words (session/ending_text.h); empty after a normal end.
std::string EndingLineOf(const Session& session, const Outcome& outcome);

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_SESSION_H_
