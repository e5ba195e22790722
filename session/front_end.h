// What every front end (pc98::FrontEnd: the script's, the window, the web
// page) shares: the input event and Deliver (session/input_event.h), and
// the one way a run is ended early: each ends a run it cannot go on with
// by throwing HostStop, which Session::Run alone catches.
#ifndef KAZMAP_SESSION_FRONT_END_H_
#define KAZMAP_SESSION_FRONT_END_H_

#include <cstdint>
#include <string>

#include "pc98/machine.h"
#include "session/input_event.h"

namespace kazmap::host {

// Thrown from a step when the host ends the run before the program ends:
// the script has no command left, its next line cannot be read, no window
// can be opened, or a signal asked for the end (kEnded, with the signal's
// number). `message` is one line for the terminal.
struct HostStop {
  enum class Reason : std::uint8_t {
    kScriptEnded,
    kNoWindow,
    kScriptRefused,
    kEnded
  };
  Reason reason = Reason::kScriptEnded;
  std::string message;
  int signal = 0;
};

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_FRONT_END_H_
