/*
 * Builds the services over one machine and runs a program on them, turning the ProgramEnded that
 * any end throws into the returned Ending.
 */
#include "platform/services.h"

namespace kazmap::platform {

Services::Services(pc98::Machine& m)
    : machine(m),
      runtime(*this),
      surface(*this),
      keyboard(*this),
      print(*this) {}

Ending Services::Run(const std::function<void()>& main_flow) {
  try {
    if (!runtime.StartUpChecks()) return Ending{};
    surface.InitSurface();
    main_flow();
    runtime.EndProgram();
  } catch (const ProgramEnded& ended) {
    return ended.ending;
  }
}

}  // namespace kazmap::platform
