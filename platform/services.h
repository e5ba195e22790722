// The run-time services the program calls: surface, keyboard, print
// statements and the run-time errors and ends, over one machine.
#ifndef KAZMAP_PLATFORM_SERVICES_H_
#define KAZMAP_PLATFORM_SERVICES_H_

#include <functional>

#include "pc98/machine.h"
#include "platform/keyboard.h"
#include "platform/print.h"
#include "platform/runtime.h"
#include "platform/surface.h"

namespace kazmap::platform {

class Services {
 public:
  explicit Services(pc98::Machine& machine);
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  pc98::Machine& machine;
  Runtime runtime;
  Surface surface;
  Keyboard keyboard;
  Print print;

  // One run: the start-up checks, set-up, then main_flow, which must end
  // the program itself. Returns how the program ended (exit code 0); other
  // exceptions (a host stopping the run) pass through.
  Ending Run(const std::function<void()>& main_flow);
};

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_SERVICES_H_
