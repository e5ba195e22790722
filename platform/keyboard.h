// The keyboard as the program sees it: a key read that never waits, and the
// check made before every step that carries the break, pause and echo keys.
#ifndef KAZMAP_PLATFORM_KEYBOARD_H_
#define KAZMAP_PLATFORM_KEYBOARD_H_

#include <string>

#include "pc98/console.h"
#include "pc98/machine.h"

namespace kazmap::platform {

class Services;

// The program's own assignments: each function and editing key sends 0x00
// and its code.
pc98::KeyAssignments SurfaceKeyAssignments();

class Keyboard {
 public:
  explicit Keyboard(Services& services);

  // Saves the console's key assignments, puts the program's own in their
  // place and installs the STOP-key handler.
  void InitKeyboard();
  // The next key: "" when none waits, else its one or two bytes.
  std::string ReadKey() {
    // Mostly no key waits: the capture loop asks on every pass.
    if (!m_.dos.input_redirected() && !m_.console.KeyWaiting()) return {};
    return ReadWaitingKey();
  }
  // Takes the requests set by the handlers; breaks, pauses or toggles echo.
  void PollBreak() {
    // The program polls many times a pass; mostly nothing is pending.
    if (state_ != 0) TakeRequests();
  }
  // At the end: the program's handlers go, the system's are back.
  void RemoveHandlers();
  // At the end: the console's saved key assignments are put back.
  void RestoreAssignments();

  bool paused() const { return Has(kPaused); }
  bool echo_on() const { return echo_on_; }

 private:
  bool Handle(const pc98::Keystroke& k);
  std::string ReadWaitingKey();

  Services& services_;
  pc98::Machine& m_;
  pc98::KeyAssignments saved_;
  bool initialised_ = false;
  // PollBreak's work when something is pending or paused.
  void TakeRequests();

  // What PollBreak has to see to: nothing when the state is 0. The
  // requests are set by the handlers and taken by PollBreak.
  enum : std::uint8_t {
    kHandlerMissing = 1,
    kBreakRequested = 2,
    kPauseToggleRequested = 4,
    kEchoToggleRequested = 8,
    kPaused = 16,
  };
  bool Has(std::uint8_t bit) const { return (state_ & bit) != 0; }
  void Set(std::uint8_t bit, bool on) {
    state_ = static_cast<std::uint8_t>(on ? state_ | bit : state_ & ~bit);
  }
  std::uint8_t state_ = kHandlerMissing;
  bool echo_on_ = false;
};

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_KEYBOARD_H_
