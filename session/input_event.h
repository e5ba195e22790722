// The one kind of input event every front end turns what it receives
// into, and the one way it reaches the machine: the script's, the
// window, the web page and the point feed hand their events over with
// Deliver at the machine's steps.
#ifndef KAZMAP_SESSION_INPUT_EVENT_H_
#define KAZMAP_SESSION_INPUT_EVENT_H_

#include <cstdint>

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

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_INPUT_EVENT_H_
