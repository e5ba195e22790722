#include "host/window_pacer.h"

namespace kazmap::host {

void WindowPacer::Step(pc98::Machine& machine) {
  backend_.Poll(input_);
  if (idle_.idle() && input_.empty()) WaitForInput(machine);
  const bool delivered = input_.Deliver(machine);
  const ChangeTracker::Changes changes = tracker_.Update(machine);
  if (changes.picture) dirty_ = true;
  if ((dirty_ || exposed_) &&
      (exposed_ || backend_.NowMs() >= next_present_ms_)) {
    Present(machine);
  }
  idle_.Observe(delivered || changes.picture || changes.other);
}

// The program has gone quiet: its next passes would be the same, so the
// window sleeps until input arrives, presenting what is still due first.
void WindowPacer::WaitForInput(const pc98::Machine& machine) {
  while (input_.empty()) {
    int timeout = -1;
    if (dirty_ || exposed_) {
      const std::uint64_t now = backend_.NowMs();
      if (now >= next_present_ms_ || exposed_) {
        Present(machine);
        continue;
      }
      timeout = static_cast<int>(next_present_ms_ - now);
    }
    backend_.Wait(timeout, input_);
  }
}

void WindowPacer::Present(const pc98::Machine& machine) {
  backend_.Present(machine, exposed_);
  dirty_ = false;
  exposed_ = false;
  next_present_ms_ = backend_.NowMs() + frame_ms_;
}

}  // namespace kazmap::host
