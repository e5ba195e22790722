// The window's pacing, apart from SDL: at each step of the machine it takes
// the events the display has gathered, waits for input while the program
// has gone quiet, hands the machine its share of the input, and presents
// what the machine's damage record says changed. The pacing limits how
// often pixels are sent, never how soon a change shows:
// - input that ends a quiet spell, when no pixels were sent for a refresh
//   interval (the display stood still), starts a burst: every change is
//   presented in the step that finds it until the program goes quiet
//   again, so all that one click brings (a point taken away, then the new
//   count) shows at once;
// - otherwise pixels go out at most once a refresh interval, so continuous
//   motion is shown at most once a refresh, its latest state each time; a
//   change held back goes out with the next input after it is due, or,
//   when none comes (the motion stopped), a refresh interval after that,
//   so that the window wakes only for input while the mouse moves;
// - while the window's own drawing moves by itself (an animation), the
//   wait wakes to present it once a refresh interval, and otherwise never;
// - a present that sent no pixels (damage that changed nothing) starts no
//   wait.
// It also keeps the one account of the host pointer against the program's
// (pointer tracking): whether the user has moved the mouse yet (the gate),
// which plane pixel was handed over last, and whether the program moved
// its pointer since the input left it, which the window may follow.
// The SDL window, the web page and the tests drive this same class, each
// through its own PacedWindow.
#ifndef KAZMAP_FRONTEND_WINDOW_PACER_H_
#define KAZMAP_FRONTEND_WINDOW_PACER_H_

#include <cstdint>

#include "frontend/change_tracker.h"
#include "frontend/input_queue.h"
#include "frontend/pointer_gate.h"
#include "pc98/machine.h"

namespace kazmap::host {

// What the pacing needs of a window (the SDL window, the page's canvas).
class PacedWindow {
 public:
  virtual ~PacedWindow() = default;
  // Milliseconds from any fixed start.
  virtual std::uint64_t NowMs() = 0;
  // Takes the events waiting, without waiting, into `input`.
  virtual void Poll(InputQueue& input) = 0;
  // Waits up to timeout_ms (-1: as long as it takes) for an event, then
  // takes it and those behind it into `input`.
  virtual void Wait(int timeout_ms, InputQueue& input) = 0;
  // Shows the machine's picture: the places its damage record names, or
  // all of it (bars included) when `everything`; the pacer clears the
  // record afterwards. Returns whether any pixels went to the display.
  virtual bool Present(const pc98::Machine& machine, bool everything) = 0;
  // Whether what the window draws of its own over the machine's picture
  // (the path, the underlay) has changed since the last present.
  virtual bool OwnChanges() { return false; }
  // Whether the window's own drawing moves by itself (the preview's
  // marker): while it does, the wait for input wakes once a refresh
  // interval to present it, and only then.
  virtual bool Animating() { return false; }
  // Whether the run's end has been asked for: the wait for input stops, so
  // that the step comes back to the host.
  virtual bool Interrupted() { return false; }
  // The program moved its pointer to plane pixel (x, y) (a set position,
  // new limits). The window may bring the host pointer there; it returns
  // whether it did, so that the motion this makes is not handed back as
  // the user's.
  virtual bool FollowPointer(int /*x*/, int /*y*/) { return false; }
};

class WindowPacer {
 public:
  explicit WindowPacer(PacedWindow& window) : window_(window) {}

  // The shortest time between two presents that send pixels: the
  // display's refresh interval.
  void SetRefreshMs(std::uint64_t ms) { refresh_ms_ = ms; }
  // The display lost what it showed (exposed, resized): the next present
  // draws everything, as soon as possible.
  void RedrawAll() { exposed_ = true; }

  // One step of the machine.
  void Step(pc98::Machine& machine);

  InputQueue& input() { return input_; }
  bool idle() const { return idle_.idle(); }

  // Whether the user has moved the mouse since the program placed its
  // pointer: until then no host position reaches the machine.
  PointerGate& gate() { return gate_; }
  // Whether the host pointer over plane pixel (x, y) is a motion to hand
  // the machine: not the pixel handed over last, nor the one the window
  // brought the host pointer to at the program's move. Takes it as the
  // last.
  bool PointerMotion(int x, int y);

 private:
  // Whether the program moved its pointer since the last step's input
  // left it; the window may follow it.
  void FollowProgramPointer(const pc98::Machine& machine);
  void WaitForInput(pc98::Machine& machine);
  // Whether the display lacks something the machine shows.
  bool Pending(const pc98::Machine& machine) const {
    return exposed_ || !machine.damage.empty() || window_.OwnChanges();
  }
  // Returns whether pixels were sent.
  bool Present(pc98::Machine& machine);

  PacedWindow& window_;
  InputQueue input_;
  ChangeTracker tracker_;
  IdleCounter idle_;
  bool exposed_ = true;  // the display must be drawn again, bars and all
  // The earliest time pixels may be sent again, outside a burst.
  std::uint64_t next_present_ms_ = 0;
  // Presents at once from input after the display stood still until the
  // program goes quiet, for at most a refresh interval.
  bool burst_ = false;
  std::uint64_t burst_end_ms_ = 0;
  // When the display was last read (at most once a millisecond).
  std::uint64_t last_poll_ms_ = 0;
  bool polled_ = false;
  std::uint64_t refresh_ms_ = 16;

  // Pointer tracking.
  PointerGate gate_;
  // The plane pixel handed over last (-1: none, the next counts).
  int handed_x_ = -1, handed_y_ = -1;
  // The program's pointer as the last step's input left it.
  bool pointer_known_ = false;
  int pointer_x_ = 0, pointer_y_ = 0;
};

}  // namespace kazmap::host

#endif  // KAZMAP_FRONTEND_WINDOW_PACER_H_
