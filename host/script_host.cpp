/*
 * Plays a parsed script into the machine's mouse and keyboard. A click's release and the rest of a
 * wait come before any new command, so a click takes two steps. The step after the last command
 * has finished throws ScriptEnded.
 */
#include "host/script_host.h"

namespace kazmap::host {

void ScriptHost::Step(pc98::Machine& m) {
  if (release_pending_ >= 0) {
    m.mouse.Release(release_pending_);
    release_pending_ = -1;
    return;
  }
  if (waiting_ > 0) {
    --waiting_;
    return;
  }
  for (;;) {
    if (next_ >= commands_.size()) throw ScriptEnded{};
    const ScriptCommand& c = commands_[next_++];
    using Kind = ScriptCommand::Kind;
    switch (c.kind) {
      case Kind::kMove:
        m.mouse.Move(c.x, c.y);
        return;
      case Kind::kPress:
        m.mouse.Press(c.button);
        return;
      case Kind::kRelease:
        m.mouse.Release(c.button);
        return;
      case Kind::kClick:
        m.mouse.Press(c.button);
        release_pending_ = c.button;
        return;
      case Kind::kKey:
      case Kind::kType:
        for (const pc98::Keystroke& k : c.keys) m.keyboard.Arrive(k);
        return;
      case Kind::kWait:
        // A wait of no steps takes none: the next command acts now.
        if (c.count == 0) continue;
        // This step counts as the first of the wait: a count of 3 leaves 2, and the command after
        // it acts on the fourth step.
        waiting_ = c.count - 1;
        return;
      case Kind::kClose:
        m.keyboard.Arrive(CloseKeystroke(m.console.awaiting_key()));
        return;
    }
  }
}

}  // namespace kazmap::host
