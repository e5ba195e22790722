// The headless front end: input comes from a script, one command at each
// step of the machine, taken from its source as the steps come; no window
// opens. When a step comes and no command is left, the run stops
// (HostStop, kScriptEnded); when the next line cannot be read, it stops
// with kScriptRefused.
#ifndef KAZMAP_SESSION_SCRIPT_FRONT_END_H_
#define KAZMAP_SESSION_SCRIPT_FRONT_END_H_

#include <memory>
#include <vector>

#include "pc98/machine.h"
#include "session/script.h"

namespace kazmap::host {

class ScriptFrontEnd : public pc98::FrontEnd {
 public:
  // Commands from the source, which must outlive the front end.
  explicit ScriptFrontEnd(ScriptSource& source) : source_(&source) {}
  explicit ScriptFrontEnd(std::vector<ScriptCommand> commands)
      : own_(std::make_unique<CommandList>(std::move(commands))),
        source_(own_.get()) {}

  void Step(pc98::Machine& m) override;

 private:
  std::unique_ptr<ScriptSource> own_;
  ScriptSource* source_;
  ScriptCommand command_;     // the one taking effect
  long long waiting_ = 0;     // steps of a wait still to pass
  int release_pending_ = -1;  // the button a click lets go at the next step
};

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_SCRIPT_FRONT_END_H_
