// When the host's pointer starts to count. The program places its pointer
// itself (at (240, 173) when the editing screen is drawn, at the last
// point after --continue's replay), and it stays there until the user
// moves the mouse: a window appearing under a still pointer, the pointer
// entering it or a click without motion bring the host's position too,
// and none of them is a motion. The window and the web page ask this one
// gate, with the host pointer's place on the whole screen (so that the
// window or the page moving under a still pointer is no motion either).
#ifndef KAZMAP_FRONTEND_POINTER_GATE_H_
#define KAZMAP_FRONTEND_POINTER_GATE_H_

namespace kazmap::host {

class PointerGate {
 public:
  // The host pointer stood here when the program's reading was set (the
  // window opened, the pointer was moved to the program's place). Once the
  // gate is open nothing closes it again.
  void Anchor(int screen_x, int screen_y);
  // The host pointer is here at an event. Returns whether its position
  // counts: the gate is open, or opens now because the pointer is away from
  // where it was anchored. Without an anchor the first place seen becomes
  // it (and does not count).
  bool Moved(int screen_x, int screen_y);
  // Every place counts from now on: the host cannot tell where its
  // pointer was (the page saw no pointer before the run), so the first
  // place it reports is the user's motion.
  void Open() { open_ = true; }
  bool open() const { return open_; }

 private:
  bool open_ = false;
  bool anchored_ = false;
  int x_ = 0, y_ = 0;
};

}  // namespace kazmap::host

#endif  // KAZMAP_FRONTEND_POINTER_GATE_H_
