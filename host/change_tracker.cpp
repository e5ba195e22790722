/*
 * Compares a machine with the state kept from the previous call and reports whether the picture or
 * something else has changed. Generation counters spare needless work: text cells are compared one
 * by one only when their counter has moved or nothing valid is kept. Each call stores what it saw,
 * so a change is reported once.
 */
#include "host/change_tracker.h"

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
  if (m.text.generation() != text_generation_ || !valid_) {
    text_generation_ = m.text.generation();
    // Rewriting cells with what they hold already changes nothing on the
    // screen; the program's status rows are rewritten on every pass.
    const std::size_t count =
        static_cast<std::size_t>(m.text.rows()) * pc98::kTextColumns;
    bool same = cells_.size() == count;
    // A new row count leaves same false, so the picture counts as changed even if the remaining
    // cells match.
    if (!same) cells_.resize(count);
    std::size_t i = 0;
    for (int r = 1; r <= m.text.rows(); ++r) {
      for (int col = 1; col <= pc98::kTextColumns; ++col, ++i) {
        const pc98::Cell& cell = m.text.at(r, col);
        if (cells_[i] != cell) {
          cells_[i] = cell;
          same = false;
        }
      }
    }
    if (!same) c.picture = true;
  }
  const bool shown = m.mouse.shown();
  // Movement of a hidden pointer is not a change; showing it again is.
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
