// The keyboard as the program sees it: a key read that never waits, and the
// check made before every step that carries the break, pause and echo keys.
#ifndef KAZMAP_PLATFORM_KEYBOARD_H_
#define KAZMAP_PLATFORM_KEYBOARD_H_

#include <string>

#include "pc98/console.h"
#include "pc98/machine.h"

namespace kazmap::platform {

class Frame;

// The program's own assignments: each function and editing key sends 0x00
// and its code.
pc98::KeyAssignments SurfaceKeyAssignments();

class Keyboard {
 public:
  explicit Keyboard(Frame& frame);

  // Saves the console's key assignments, puts the program's own in their
  // place and installs the STOP-key handler.
  void InitKeyboard();
  // The next key: "" when none waits, else its one or two bytes.
  std::string ReadKey();
  // Takes the requests set by the handlers; breaks, pauses or toggles echo.
  void PollBreak() {
    // The program polls many times a pass; mostly nothing is pending.
    if (handler_installed_ && !break_requested_ && !pause_toggle_requested_ &&
        !echo_toggle_requested_ && !paused_) {
      return;
    }
    TakeRequests();
  }
  // At the end: the program's handlers go, the system's are back.
  void RemoveHandlers();
  // At the end: the console's saved key assignments are put back.
  void RestoreAssignments();

  bool paused() const { return paused_; }
  bool echo_on() const { return echo_on_; }

 private:
  bool Handle(const pc98::Keystroke& k);

  Frame& frame_;
  pc98::Machine& m_;
  pc98::KeyAssignments saved_;
  bool initialised_ = false;
  // PollBreak's work when something is pending or paused.
  void TakeRequests();

  bool handler_installed_ = false;
  // Set by the handlers, taken by PollBreak.
  bool break_requested_ = false;
  bool pause_toggle_requested_ = false;
  bool echo_toggle_requested_ = false;
  bool paused_ = false;
  bool echo_on_ = false;
};

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_KEYBOARD_H_
