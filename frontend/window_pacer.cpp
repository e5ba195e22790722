#include "frontend/window_pacer.h"

namespace kazmap::host {

void WindowPacer::Step(pc98::Machine& machine) {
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
}

// The program has gone quiet: its next passes would be the same, so the
// window sleeps until input arrives, presenting what is still due first.
void WindowPacer::WaitForInput(pc98::Machine& machine) {
  burst_ = false;
  while (input_.empty() && !window_.Interrupted()) {
    int timeout = -1;
    if (Pending(machine)) {
      const std::uint64_t now = window_.NowMs();
      if (now >= next_present_ms_ || exposed_) {
        Present(machine);
        continue;
      }
      // Input that comes before the frame is due brings it out; the timer
      // is for when the motion has stopped, so it gives the next input a
      // frame time more to come first: under continuous motion the
      // presents ride on the input's wakeups instead of waking the
      // window again in between.
      timeout = static_cast<int>(next_present_ms_ - now + refresh_ms_);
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
