/*
 * Joins the devices into one machine: the text plane, graphics plane and mouse share one damage
 * record, and the mouse driver's reading hook runs a step.
 */
#include "pc98/machine.h"

#include "drives/memory_file_system.h"

namespace kazmap::pc98 {

namespace {

std::unique_ptr<FileSystem> OwnDisk(const MachineConfig& config) {
  if (config.file_system != nullptr) return nullptr;
  return std::make_unique<MemoryFileSystem>();
}

}  // namespace

Machine::Machine(const MachineConfig& config)
    : own_file_system_(OwnDisk(config)),
      text(config.lines == 20 ? 20 : 25),
      graphics(config.colors),
      console(text, keyboard),
      mouse(config.mouse_present),
      files(config.file_system != nullptr ? *config.file_system
                                          : *own_file_system_) {
  dos.version_major = config.dos_major;
  dos.version_minor = config.dos_minor;
  // The hook and the pointers below refer into this object, which can be neither copied nor moved.
  mouse.SetReadingHook([this] { Step(); });
  text.AttachDamage(&damage);
  graphics.AttachDamage(&damage);
  mouse.AttachDamage(&damage);
}

}  // namespace kazmap::pc98
