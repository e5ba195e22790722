// The mouse module: the program's only way to the mouse. Every routine goes
// through one raw INT 33h call with a register block; the nine guarded
// routines first make sure a driver answers and raise run-time error 68
// from this module when none does. Parameters are 16-bit signed integers
// passed by reference, the vertical coordinate before the horizontal one;
// inputs are read from them and outputs written back into them. Nothing is
// checked: limits, positions and button numbers go to the driver unchanged.
// The module installs no handler in the driver and never polls the break
// key; the mouse is read by polling MouseStatus.
#ifndef KAZMAP_MOUSE_MOUSE_MODULE_H_
#define KAZMAP_MOUSE_MOUSE_MODULE_H_

#include <cstdint>

#include "pc98/registers.h"
#include "platform/call_site.h"
#include "platform/services.h"

namespace kazmap::mouse {

class MouseModule {
 public:
  explicit MouseModule(platform::Services& services) : services_(services) {}
  MouseModule(const MouseModule&) = delete;
  MouseModule& operator=(const MouseModule&) = delete;

  // One raw driver call: AX..DX go in, the driver's AX..DX come back in the
  // same variables. No presence test; MouseShown is left alone.
  // Inline: the capture loop reads the mouse on every pass.
  void MouseCall(std::int16_t& ax, std::int16_t& bx, std::int16_t& cx,
                 std::int16_t& dx) {
    pc98::Registers regs;  // BP, SI, DI and flags go in as 0
    regs.ax = static_cast<std::uint16_t>(ax);
    regs.bx = static_cast<std::uint16_t>(bx);
    regs.cx = static_cast<std::uint16_t>(cx);
    regs.dx = static_cast<std::uint16_t>(dx);
    services_.machine.Interrupt(kMouseInterrupt, regs);
    ax = static_cast<std::int16_t>(regs.ax);
    bx = static_cast<std::int16_t>(regs.bx);
    cx = static_cast<std::int16_t>(regs.cx);
    dx = static_cast<std::int16_t>(regs.dx);
  }
  // -1 when a driver answers, 0 when none. A positive answer is remembered
  // and the driver is not asked again; a negative one is not.
  std::int16_t MouseExists();

  // Each of these begins with the presence test and raises error 68 before
  // any driver call of its own when no driver answers.

  // Driver function 0. Leaves MouseShown as it is.
  void MouseReset();
  // Function 1 unless already shown by this module.
  void MouseShow();
  // Function 2 only when shown by this module.
  void MouseHide();
  // Position, and -1 or 0 for each button held down.
  void MouseStatus(std::int16_t& vertical, std::int16_t& horizontal,
                   std::int16_t& left, std::int16_t& right);
  // The caller's variables receive what the driver returns in DX and CX.
  void MouseSetPos(std::int16_t& vertical, std::int16_t& horizontal);
  // Horizontal limits (function 7), then vertical ones (function 8); the
  // caller's variables receive what the driver returns in CX and DX.
  void MouseRange(std::int16_t& vertical_min, std::int16_t& horizontal_min,
                  std::int16_t& vertical_max, std::int16_t& horizontal_max);
  // button in: the button number; out: the press (release) count. The
  // position is that of the last press (release); left and right tell the
  // buttons held down now.
  void MousePressInfo(std::int16_t& button, std::int16_t& vertical,
                      std::int16_t& horizontal, std::int16_t& left,
                      std::int16_t& right);
  void MouseReleaseInfo(std::int16_t& button, std::int16_t& vertical,
                        std::int16_t& horizontal, std::int16_t& left,
                        std::int16_t& right);
  // Hides the pointer, then mode 0: resets the driver; any other mode:
  // clears the screen and sets the text pointer. The pointer stays hidden.
  void MouseTextCursor(std::int16_t& mode);

  // MouseShown: -1 after the module has shown the pointer, else 0.
  std::int16_t mouse_shown() const { return mouse_shown_; }
  // MousePresent: -1 once a presence test has found the driver, else 0.
  std::int16_t mouse_present() const { return mouse_present_; }

 private:
  static constexpr std::uint8_t kMouseInterrupt = 0x33;

  // The presence guard; site is the guarded routine, for the error report.
  void RequireDriver(platform::CallSite site) {
    if (mouse_present_ == 0) RequireDriverFirst(site);
  }
  // The driver asked for at the first call, or error 68 without one.
  void RequireDriverFirst(platform::CallSite site);
  // Function 5 or 6 with its outputs.
  void ButtonInfo(std::int16_t function, std::int16_t& button,
                  std::int16_t& vertical, std::int16_t& horizontal,
                  std::int16_t& left, std::int16_t& right);

  platform::Services& services_;
  std::int16_t mouse_shown_ = 0;
  std::int16_t mouse_present_ = 0;
};

}  // namespace kazmap::mouse

#endif  // KAZMAP_MOUSE_MOUSE_MODULE_H_
