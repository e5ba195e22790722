#include "pc98/machine.h"

namespace kazmap::pc98 {

Machine::Machine(const MachineConfig& config)
    : text(config.lines == 20 ? 20 : 25),
      graphics(config.colors),
      console(text, keyboard),
      mouse(config.mouse_present) {
  dos.version_major = config.dos_major;
  dos.version_minor = config.dos_minor;
  mouse.SetReadingHook([this] { Step(); });
}

void Machine::Interrupt(std::uint8_t number, Registers& regs) {
  if (number == 0x33) mouse.Interrupt(regs);
}

}  // namespace kazmap::pc98
