/*
 * Puts one input event into the machine's mouse or keyboard and reports whether it could have
 * changed anything. A close becomes a keystroke, chosen by whether the console awaits a key at the
 * moment of delivery.
 */
#include "session/input_event.h"

namespace kazmap::host {

pc98::Keystroke CloseKeystroke(bool awaiting_key) {
  return pc98::Keystroke::Named(awaiting_key ? pc98::Key::kReturn
                                             : pc98::Key::kStop);
}

bool Deliver(const InputEvent& event, pc98::Machine& machine) {
  switch (event.kind) {
    case InputEvent::Kind::kMove: {
      // Kept for comparison, since the limits may hold the pointer where it was.
      const int x = machine.mouse.x();
      const int y = machine.mouse.y();
      machine.mouse.Move(event.x, event.y);
      return machine.mouse.x() != x || machine.mouse.y() != y;
    }
    case InputEvent::Kind::kPress:
      machine.mouse.Press(event.button);
      return true;
    case InputEvent::Kind::kRelease:
      machine.mouse.Release(event.button);
      return true;
    case InputEvent::Kind::kKey:
      machine.keyboard.Arrive(event.key);
      return true;
    case InputEvent::Kind::kClose:
      machine.keyboard.Arrive(CloseKeystroke(machine.console.awaiting_key()));
      return true;
  }
  return false;
}

}  // namespace kazmap::host
