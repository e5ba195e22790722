// The window's pacing, apart from SDL: at each step of the machine it takes
// the events the display has gathered, waits for input while the program
// has gone quiet, hands the machine its share of the input, and presents
// the picture when it changed and a frame is due. The SDL window and the
// tests drive this same class, each through its own WindowBackend.
#ifndef KAZMAP_HOST_WINDOW_PACER_H_
#define KAZMAP_HOST_WINDOW_PACER_H_

#include <cstdint>

#include "host/change_tracker.h"
#include "host/input_queue.h"
#include "pc98/machine.h"

namespace kazmap::host {

// What the pacing needs of a display.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  // Milliseconds from any fixed start.
  virtual std::uint64_t NowMs() = 0;
  // Takes the events waiting, without waiting, into `input`.
  virtual void Poll(InputQueue& input) = 0;
  // Waits up to timeout_ms (-1: as long as it takes) for an event, then
  // takes it and those behind it into `input`.
  virtual void Wait(int timeout_ms, InputQueue& input) = 0;
  // Shows the machine's picture: only what changed since the last present,
  // or all of it (bars included) when `everything`.
  virtual void Present(const pc98::Machine& machine, bool everything) = 0;
};

class WindowPacer {
 public:
  explicit WindowPacer(WindowBackend& backend) : backend_(backend) {}

  // The shortest time between two presents.
  void SetFrameMs(std::uint64_t ms) { frame_ms_ = ms; }
  // The display lost what it showed (exposed, resized): the next present
  // draws everything, as soon as possible.
  void RedrawAll() { exposed_ = true; }

  // One step of the machine.
  void Step(pc98::Machine& machine);

  InputQueue& input() { return input_; }
  bool idle() const { return idle_.idle(); }

 private:
  void WaitForInput(const pc98::Machine& machine);
  void Present(const pc98::Machine& machine);

  WindowBackend& backend_;
  InputQueue input_;
  ChangeTracker tracker_;
  IdleCounter idle_;
  bool dirty_ = true;    // the machine shows what the display does not yet
  bool exposed_ = true;  // the display must be drawn again, bars and all
  std::uint64_t next_present_ms_ = 0;
  std::uint64_t frame_ms_ = 16;
};

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_WINDOW_PACER_H_
