// Going on with a saved file: its points read back and handed to the
// program as the user would place them, before any other input, so that
// the program's own list holds them when the user takes over.
#ifndef KAZMAP_SESSION_CONTINUE_INPUT_H_
#define KAZMAP_SESSION_CONTINUE_INPUT_H_

#include <cstddef>
#include <string>
#include <vector>

#include "editor/point_list.h"
#include "pc98/machine.h"

namespace kazmap::host {

// What looking for the file to go on with found.
struct ContinueFile {
  bool found = false;  // NAME.KAZ exists on its drive
  std::string name;    // its name as the program spells it (UTF-8)
  std::vector<editor::Point> points;
  // Why it cannot be continued, one line ("NAME.KAZ:3: ..."); empty when
  // it can, or when there is none.
  std::string refusal;
  // The program refuses the name itself (a name it cannot take, a link
  // that leads out of the drive) and says why when it runs.
  bool left_to_program = false;
};

// Looks for the file the program would write for the machine's command
// tail (the base name with ".KAZ", found on its drive with the program's
// own name rules) and reads and checks it as the program writes such files.
ContinueFile FindContinueFile(const pc98::Machine& machine);
// The same for a base name (Shift-JIS, as the program reads it from its
// tail) on these drives.
ContinueFile FindContinueFile(const pc98::DosFiles& files,
                              const std::string& base);

// A front end that first places the points, one after the other: at one
// step the pointer moves to the point with the left button down, at the
// next the button comes up; after the last point every step goes to `then`.
class PointFeed : public pc98::HostPort {
 public:
  PointFeed(std::vector<editor::Point> points, pc98::HostPort& then)
      : points_(std::move(points)), then_(then) {}

  void Step(pc98::Machine& m) override;
  bool done() const { return next_ == points_.size() && !pressed_; }

 private:
  std::vector<editor::Point> points_;
  pc98::HostPort& then_;
  std::size_t next_ = 0;
  bool pressed_ = false;
};

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_CONTINUE_INPUT_H_
