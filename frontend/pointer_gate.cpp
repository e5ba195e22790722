/*
 * Compares each reported place with the anchor exactly; a difference of 1 on either axis opens the
 * gate for good.
 */
#include "frontend/pointer_gate.h"

namespace kazmap::host {

void PointerGate::Anchor(int screen_x, int screen_y) {
  anchored_ = true;
  x_ = screen_x;
  y_ = screen_y;
}

bool PointerGate::Moved(int screen_x, int screen_y) {
  if (open_) return true;
  if (!anchored_) {
    Anchor(screen_x, screen_y);
    return false;
  }
  open_ = screen_x != x_ || screen_y != y_;
  return open_;
}

}  // namespace kazmap::host
