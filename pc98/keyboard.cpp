#include "pc98/keyboard.h"

namespace kazmap::pc98 {

void KeyboardBuffer::Arrive(const Keystroke& k) {
  if (k.key == Key::kStop) {
    if (stop_handler_) stop_handler_();
    return;
  }
  if (handler_ && !handler_(k)) return;
  // A full buffer drops the newest keystroke, as the hardware does.
  if (queue_.size() < kCapacity) queue_.push_back(k);
}

Keystroke KeyboardBuffer::Take() {
  Keystroke k = queue_.front();
  queue_.pop_front();
  return k;
}

}  // namespace kazmap::pc98
