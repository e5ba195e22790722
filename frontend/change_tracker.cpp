#include "frontend/change_tracker.h"

namespace kazmap::host {

ChangeTracker::Changes ChangeTracker::Update(const pc98::Machine& m) {
  Changes c;
  if (!valid_) {
    c.picture = true;
    c.other = true;
  }
  if (m.graphics.generation() != graphics_generation_) {
    graphics_generation_ = m.graphics.generation();
    c.picture = true;
  }
  // The text plane counts only writes that change a cell: the program's
  // status rows, rewritten on every pass with what they hold, leave it as
  // it was.
  if (m.text.generation() != text_generation_) {
    text_generation_ = m.text.generation();
    c.picture = true;
  }
  const bool shown = m.mouse.shown();
  if (shown != pointer_shown_ ||
      (shown && (m.mouse.x() != pointer_x_ || m.mouse.y() != pointer_y_))) {
    c.picture = true;
  }
  pointer_shown_ = shown;
  pointer_x_ = m.mouse.x();
  pointer_y_ = m.mouse.y();
  if (m.keyboard.size() != keys_waiting_ || m.dos.input_read() != input_read_) {
    keys_waiting_ = m.keyboard.size();
    input_read_ = m.dos.input_read();
    c.other = true;
  }
  valid_ = true;
  return c;
}

}  // namespace kazmap::host
