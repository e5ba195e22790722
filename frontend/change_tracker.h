// Whether the machine has gone quiet: what of its state a step can see
// change, and how many steps in a row brought nothing new.
#ifndef KAZMAP_FRONTEND_CHANGE_TRACKER_H_
#define KAZMAP_FRONTEND_CHANGE_TRACKER_H_

#include <cstddef>
#include <cstdint>

#include "pc98/machine.h"

namespace kazmap::host {

// What of the machine's state a step can see change: what the display
// shows, the keys waiting and the redirected standard input read.
class ChangeTracker {
 public:
  // Compares the machine with the last call. The first call reports both
  // as changed.
  struct Changes {
    bool picture = false;  // a plane, the palette or the pointer
    bool other = false;    // keys waiting, standard input read
  };
  Changes Update(const pc98::Machine& m);
  // The next Update reports the picture as changed.
  void Invalidate() { valid_ = false; }

 private:
  bool valid_ = false;
  std::uint64_t graphics_generation_ = 0;
  std::uint64_t text_generation_ = 0;
  int pointer_x_ = 0, pointer_y_ = 0;
  bool pointer_shown_ = false;
  std::size_t keys_waiting_ = 0;
  std::size_t input_read_ = 0;
};

// Counts the consecutive steps that brought nothing new. The program polls
// without pause; once a whole pass of its loop has gone by without input
// and without change, the next passes will be the same, and the host may
// wait for input instead of running them.
class IdleCounter {
 public:
  static constexpr int kQuietSteps = 2;
  void Observe(bool something_new) { quiet_ = something_new ? 0 : quiet_ + 1; }
  bool idle() const { return quiet_ >= kQuietSteps; }
  void Reset() { quiet_ = 0; }

 private:
  int quiet_ = 0;
};

}  // namespace kazmap::host

#endif  // KAZMAP_FRONTEND_CHANGE_TRACKER_H_
