#include "frontend/window_pacer.h"

namespace kazmap::host {

void WindowPacer::Step(pc98::Machine& machine) {
  FollowProgramPointer(machine);
  // A busy program steps many times a millisecond; reading the display
  // costs system calls, and once a millisecond keeps up with any input.
  const std::uint64_t step_ms = window_.NowMs();
  if (step_ms != last_poll_ms_ || !polled_) {
    window_.Poll(input_);
    last_poll_ms_ = step_ms;
    polled_ = true;
  }
  if (idle_.idle() && input_.empty()) WaitForInput(machine);
  const bool delivered = input_.Deliver(machine);
  const ChangeTracker::Changes changes = tracker_.Update(machine);
  if (Pending(machine)) {
    const std::uint64_t now = window_.NowMs();
    if (burst_ && now >= burst_end_ms_) burst_ = false;
    if (exposed_ || burst_ || now >= next_present_ms_) Present(machine);
  }
  idle_.Observe(delivered || changes.picture || changes.other);
  pointer_x_ = machine.mouse.x();
  pointer_y_ = machine.mouse.y();
}

void WindowPacer::FollowProgramPointer(const pc98::Machine& machine) {
  const int x = machine.mouse.x();
  const int y = machine.mouse.y();
  // The first step: the program's own place, where the run begins.
  if (!pointer_known_) {
    pointer_known_ = true;
  } else if (x != pointer_x_ || y != pointer_y_) {
    // The program moved the pointer (a set position, or new limits): the
    // next host position counts even when it is the one handed last,
    // unless the window brought the host pointer here itself.
    handed_x_ = handed_y_ = -1;
    if (window_.FollowPointer(x, y)) {
      handed_x_ = x;
      handed_y_ = y;
    }
  }
  pointer_x_ = x;
  pointer_y_ = y;
}

bool WindowPacer::PointerMotion(int x, int y) {
  if (x == handed_x_ && y == handed_y_) return false;
  handed_x_ = x;
  handed_y_ = y;
  return true;
}

// The program has gone quiet: its next passes would be the same, so the
// window sleeps until input arrives, presenting what is still due first.
void WindowPacer::WaitForInput(pc98::Machine& machine) {
  burst_ = false;
  while (input_.empty() && !window_.Interrupted()) {
    int timeout = -1;
    const bool animating = window_.Animating();
    if (Pending(machine)) {
      const std::uint64_t now = window_.NowMs();
      if (now >= next_present_ms_ || exposed_) {
        Present(machine);
        continue;
      }
      // Input that comes before the present is due brings it out; the
      // timer is for when the motion has stopped, so it gives the next
      // input a refresh interval more to come first: under continuous motion
      // the presents ride on the input's wakeups instead of waking the window
      // again in between. An animation's next frame is due when it is.
      timeout = static_cast<int>(next_present_ms_ - now +
                                 (animating ? 0 : refresh_ms_));
    } else if (animating) {
      // Nothing moved since the last frame (the marker rests at a point):
      // look again a refresh interval on.
      timeout = static_cast<int>(refresh_ms_);
    }
    window_.Wait(timeout, input_);
  }
  // The wait read the display.
  last_poll_ms_ = window_.NowMs();
  // Input after a quiet spell on a display that stood still: what it
  // brings shows as it comes.
  if (last_poll_ms_ >= next_present_ms_) {
    burst_ = true;
    burst_end_ms_ = last_poll_ms_ + refresh_ms_;
  }
}

bool WindowPacer::Present(pc98::Machine& machine) {
  const bool sent = window_.Present(machine, exposed_);
  machine.damage.Clear();
  exposed_ = false;
  // A present that sent nothing leaves the display free for the next.
  if (sent) next_present_ms_ = window_.NowMs() + refresh_ms_;
  return sent;
}

}  // namespace kazmap::host
