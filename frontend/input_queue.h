// Input waiting for the machine, as the window gathers it between steps.
#ifndef KAZMAP_FRONTEND_INPUT_QUEUE_H_
#define KAZMAP_FRONTEND_INPUT_QUEUE_H_

#include <deque>

#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "session/input_event.h"

namespace kazmap::host {

// Input waiting for the machine. The window gathers its events here and
// hands them over at the machine's steps, in order: moves and keystrokes
// flow on, but a button going down or up ends a step's share, so that every
// press and every release is seen by at least one mouse reading even when a
// quick click brings both in one batch of events.
class InputQueue {
 public:
  void Add(const InputEvent& event);
  void Move(int x, int y) { Add(InputEvent::Move(x, y)); }
  void Press(int button) { Add(InputEvent::Press(button)); }
  void Release(int button) { Add(InputEvent::Release(button)); }
  void Key(const pc98::Keystroke& k) { Add(InputEvent::Key(k)); }
  void Close() { Add(InputEvent::Close()); }

  // Releases every button the queue last pressed (the window lost the
  // mouse while buttons were down).
  void ReleaseAll();

  bool empty() const { return items_.empty(); }

  // One step's share, each event handed over with host::Deliver. Returns
  // true when the machine received something that can change it.
  bool Deliver(pc98::Machine& machine);

 private:
  std::deque<InputEvent> items_;
  int buttons_down_ = 0;  // bit n: button n as the queue leaves it
};

}  // namespace kazmap::host

#endif  // KAZMAP_FRONTEND_INPUT_QUEUE_H_
