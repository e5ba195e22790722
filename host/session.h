// One run of the program on a machine set up from the host's settings,
// whatever front end presents it; and what the host does once it ended.
#ifndef KAZMAP_HOST_SESSION_H_
#define KAZMAP_HOST_SESSION_H_

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/settings.h"
#include "pc98/machine.h"
#include "platform/frame.h"

namespace kazmap::host {

struct Outcome {
  bool script_ended = false;
  platform::Ending ending;
};

class Session {
 public:
  // Sets the machine up: the command tail from the words, drives,
  // redirections, printer. A host file that cannot be used gives nothing
  // and a message in *error.
  static std::unique_ptr<Session> Create(const Settings& settings,
                                         const std::vector<std::string>& words,
                                         std::string* error);
  ~Session();

  pc98::Machine& machine() { return *machine_; }
  const Settings& settings() const { return settings_; }

  // Runs the program with host as its front end.
  Outcome Run(pc98::HostPort& host);

  // After the run: the dumps (when asked for) and the screen on the
  // terminal. Returns the exit status: 0, 3 when the script ended, 2 when a
  // dump could not be written (with a message on standard error).
  int Finish(const Outcome& outcome);

 private:
  explicit Session(const Settings& settings);

  Settings settings_;
  std::unique_ptr<pc98::Machine> machine_;
  std::FILE* stdout_file_ = nullptr;
  std::FILE* printer_file_ = nullptr;
};

// The ending as state.txt names it.
std::string EndingName(const Outcome& outcome);

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_SESSION_H_
