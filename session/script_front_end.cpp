/*
 * Each step of the machine does the first of three things that applies: lets go the button of a
 * click, passes one step of a wait, or takes the next command from the source and delivers it as
 * input events. When the source has nothing more to give, the run is left by a thrown HostStop.
 */
#include "session/script_front_end.h"

#include <string>

#include "session/front_end.h"

namespace kazmap::host {

void ScriptFrontEnd::Step(pc98::Machine& m) {
  if (release_pending_ >= 0) {
    Deliver(InputEvent::Release(release_pending_), m);
    release_pending_ = -1;
    return;
  }
  if (waiting_ > 0) {
    --waiting_;
    return;
  }
  for (;;) {
    std::string error;
    if (!source_->Next(&command_, &error)) {
      // Next answers false both at the end and for a bad line; the error text tells them apart.
      if (!error.empty()) {
        throw HostStop{HostStop::Reason::kScriptRefused,
                       "KAZMAP_SCRIPT: " + error};
      }
      throw HostStop{HostStop::Reason::kScriptEnded,
                     "the input script has ended"};
    }
    const ScriptCommand& c = command_;
    using Kind = ScriptCommand::Kind;
    switch (c.kind) {
      case Kind::kMove:
        Deliver(InputEvent::Move(c.x, c.y), m);
        return;
      case Kind::kPress:
        Deliver(InputEvent::Press(c.button), m);
        return;
      case Kind::kRelease:
        Deliver(InputEvent::Release(c.button), m);
        return;
      case Kind::kClick:
        Deliver(InputEvent::Press(c.button), m);
        release_pending_ = c.button;
        return;
      case Kind::kKey:
      case Kind::kType:
        for (const pc98::Keystroke& k : c.keys) {
          Deliver(InputEvent::Key(k), m);
        }
        return;
      case Kind::kWait:
        // A wait of no steps takes none: the next command acts now.
        if (c.count == 0) continue;
        // This step is the first of the wait: "wait 2" leaves 1 here, which the next step uses up.
        waiting_ = c.count - 1;
        return;
      case Kind::kClose:
        Deliver(InputEvent::Close(), m);
        return;
    }
  }
}

}  // namespace kazmap::host
