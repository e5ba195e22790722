// What every front end (pc98::FrontEnd: the script's, the window, the web
// page) shares: the one kind of input event, the one way it reaches the
// machine, and the one way a run is ended early. Each front end turns what
// it receives into InputEvents and hands them over with Deliver at the
// machine's steps; each ends a run it cannot go on with by throwing
// HostStop, which Session::Run alone catches.
#ifndef KAZMAP_SESSION_FRONT_END_H_
#define KAZMAP_SESSION_FRONT_END_H_

#include <cstdint>
#include <string>

#include "pc98/keyboard.h"
#include "pc98/machine.h"

namespace kazmap::host {

// One piece of input from the user.
struct InputEvent {
  enum class Kind : std::uint8_t { kMove, kPress, kRelease, kKey, kClose };
  Kind kind = Kind::kMove;
  int x = 0, y = 0;  // kMove: plane coordinates
  int button = 0;    // kPress, kRelease: 0 left, 1 right, 2 middle
  pc98::Keystroke key;

  static InputEvent Move(int x, int y) { return {Kind::kMove, x, y, 0, {}}; }
  static InputEvent Press(int b) { return {Kind::kPress, 0, 0, b, {}}; }
  static InputEvent Release(int b) { return {Kind::kRelease, 0, 0, b, {}}; }
  static InputEvent Key(const pc98::Keystroke& k) {
    return {Kind::kKey, 0, 0, 0, k};
  }
  // The user closes the window (or a script says close).
  static InputEvent Close() { return {Kind::kClose, 0, 0, 0, {}}; }
};

// What closing the window means: the STOP key, except while a key prompt
// waits, where it is the keystroke the prompt waits for.
pc98::Keystroke CloseKeystroke(bool awaiting_key);

// Hands the event to the machine: the mouse moves (within the driver's
// limits), a button goes down or up, a keystroke arrives at the keyboard
// (a full buffer loses it, as the hardware's does). Returns true when the
// machine received something that can change it: a position it did not
// have, a button change, a keystroke.
bool Deliver(const InputEvent& event, pc98::Machine& machine);

// Thrown from a step when the host ends the run before the program ends:
// the script has no command left, its next line cannot be read, no window
// can be opened, or a signal asked for the end (kEnded, with the signal's
// number). `message` is one line for the terminal.
struct HostStop {
  enum class Reason : std::uint8_t {
    kScriptEnded,
    kNoWindow,
    kScriptRefused,
    kEnded
  };
  Reason reason = Reason::kScriptEnded;
  std::string message;
  int signal = 0;
};

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_FRONT_END_H_
