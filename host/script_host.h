// The headless front end: input comes from a parsed script, one command at
// each step of the machine; no window opens. When a step comes and no
// command is left, the run stops (HostStop, kScriptEnded).
#ifndef KAZMAP_HOST_SCRIPT_HOST_H_
#define KAZMAP_HOST_SCRIPT_HOST_H_

#include <cstddef>
#include <vector>

#include "host/script.h"
#include "pc98/machine.h"

namespace kazmap::host {

class ScriptHost : public pc98::HostPort {
 public:
  explicit ScriptHost(std::vector<ScriptCommand> commands)
      : commands_(std::move(commands)) {}

  void Step(pc98::Machine& m) override;

 private:
  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
  long long waiting_ = 0;     // steps of a wait still to pass
  int release_pending_ = -1;  // the button a click lets go at the next step
};

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_SCRIPT_HOST_H_
