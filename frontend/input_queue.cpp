/*
 * Queues window events and hands them to the machine in shares that end at a button change, while
 * buttons_down_ follows the presses and releases as they are added, not as they are delivered.
 */
#include "frontend/input_queue.h"

namespace kazmap::host {

void InputQueue::Add(const InputEvent& event) {
  using Kind = InputEvent::Kind;
  switch (event.kind) {
    case Kind::kMove:
      // Only the latest of several moves in a row matters.
      if (!items_.empty() && items_.back().kind == Kind::kMove) {
        items_.back() = event;
        return;
      }
      break;
    case Kind::kPress:
    case Kind::kRelease:
      // Refused before the shift below, so buttons_down_ holds only bits of real buttons.
      if (event.button < 0 || event.button >= pc98::MouseDriver::kButtons) {
        return;
      }
      if (event.kind == Kind::kPress) {
        buttons_down_ |= 1 << event.button;
      } else {
        buttons_down_ &= ~(1 << event.button);
      }
      break;
    case Kind::kKey:
    case Kind::kClose:
      break;
  }
  items_.push_back(event);
}

void InputQueue::ReleaseAll() {
  // Release goes through Add, which clears the bit, so a second call queues nothing.
  for (int b = 0; b < pc98::MouseDriver::kButtons; ++b) {
    if ((buttons_down_ >> b) & 1) Release(b);
  }
}

bool InputQueue::Deliver(pc98::Machine& machine) {
  bool delivered = false;
  while (!items_.empty()) {
    const InputEvent event = items_.front();
    items_.pop_front();
    if (host::Deliver(event, machine)) delivered = true;
    // A button change ends the step's share.
    if (event.kind == InputEvent::Kind::kPress ||
        event.kind == InputEvent::Kind::kRelease) {
      // Counts as news whatever host::Deliver returned.
      return true;
    }
  }
  return delivered;
}

}  // namespace kazmap::host
