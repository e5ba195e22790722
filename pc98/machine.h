// The emulated PC-98 under MS-DOS as one piece of plain state: text plane,
// graphics plane, keyboard, console, mouse driver and system services. It is
// deterministic: the same inputs in the same order give the same screen,
// bytes and register traffic. A host presents it and feeds it input at each
// step, the moments at which the program waits on the machine.
#ifndef KAZMAP_PC98_MACHINE_H_
#define KAZMAP_PC98_MACHINE_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "drives/file_system.h"
#include "pc98/console.h"
#include "pc98/damage.h"
#include "pc98/dos_files.h"
#include "pc98/dos_system.h"
#include "pc98/graphics_plane.h"
#include "pc98/keyboard.h"
#include "pc98/mouse_driver.h"
#include "pc98/registers.h"
#include "pc98/text_plane.h"

namespace kazmap::pc98 {

class Machine;

// A front end: at every step it may deliver input to the machine, present
// it, or wait. It may end the run by throwing.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual void Step(Machine& machine) = 0;
};

struct MachineConfig {
  int lines = 25;   // the console's line mode: 25 or 20
  int colors = 16;  // graphics hardware: 16 or 8
  bool mouse_present = true;
  std::uint8_t dos_major = 3;
  std::uint8_t dos_minor = 30;
  // The host's folders, which the drives stand for; it must outlive the
  // machine. None: the machine keeps an empty disk of its own in memory.
  FileSystem* file_system = nullptr;
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

 private:
  // The machine's own disk when it was given none (declared before the
  // file layer, which uses it).
  std::unique_ptr<FileSystem> own_file_system_;

 public:
  TextPlane text;
  GraphicsPlane graphics;
  KeyboardBuffer keyboard;
  Console console;
  MouseDriver mouse;
  DosSystem dos;
  // Drives, current directory and the files written to them.
  DosFiles files;
  // The printer of the echo; empty when the machine has none.
  std::function<void(std::uint8_t)> printer;
  // Where the text plane, the graphics plane and the pointer changed since
  // the front end last cleared it.
  Damage damage;

  void SetFrontEnd(FrontEnd* front_end) { front_end_ = front_end; }
  // One step: the front end delivers what it has.
  void Step() {
    ++steps_;
    if (front_end_ != nullptr) front_end_->Step(*this);
  }
  std::uint64_t steps() const { return steps_; }

  // A software interrupt with a register block; 0x33 reaches the mouse
  // driver, any other number returns the registers unchanged.
  void Interrupt(std::uint8_t number, Registers& regs) {
    if (number == 0x33) mouse.Interrupt(regs);
  }

 private:
  FrontEnd* front_end_ = nullptr;
  std::uint64_t steps_ = 0;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_MACHINE_H_
