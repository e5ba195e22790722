// The editor: the program's own steps over the run-time services, the mouse
// module and the point list. Its module-level state lives here: the base name,
// the point list and the counter shared by the grid and the redraw loops.
#ifndef KAZMAP_EDITOR_EDITOR_H_
#define KAZMAP_EDITOR_EDITOR_H_

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "editor/point_list.h"
#include "mouse/mouse_module.h"
#include "platform/file_channel.h"
#include "platform/services.h"

namespace kazmap::editor {

// The letters a-z of a base name in upper case; a Shift-JIS lead byte and
// the byte after it stay as they are.
std::string UpperCaseBaseName(std::string_view bytes);

// The base name from a program segment prefix: leading blanks skipped,
// letters a-z upper-cased (not the second byte of a double-byte
// character), ended by 0x0D or 0x00.
std::string ReadCommandTail(const std::array<std::uint8_t, 256>& psp);

// The program as a session runs it, the one way in from above: made over
// the run-time services, it runs from MainFlow to its end, and while it lives
// points() is its own point list for the host to watch.
class Editor {
 public:
  explicit Editor(platform::Services& services);

  // The main program: never returns; every way out ends the program
  // through the run-time services.
  [[noreturn]] void MainFlow();

  // The editing screen: pointer limits and position, grid, side panel,
  // pointer shown.
  void DrawEditingScreen();
  // Polls mouse and keyboard until the space key; adds and takes back
  // points.
  void CapturePoints();
  // Returns once a reading shows both buttons up.
  void WaitRelease();
  // Writes NAME.KAZ from the point list and ends the program.
  [[noreturn]] void WriteFlightSpaceFile();

  const std::string& base_name() const { return base_name_; }
  PointList& points() { return points_; }
  mouse::MouseModule& mouse() { return mouse_; }

 private:
  void Poll() { services_.keyboard.PollBreak(); }
  void StatusRows(std::int16_t vertical, std::int16_t horizontal);

  platform::Services& services_;
  mouse::MouseModule mouse_;
  PointList points_;
  std::string base_name_;
  // The counter of the grid loop, which the redraw loop uses again.
  float counter_ = 0;
  // What the status rows were last printed with, and the text plane's
  // generation after them: while both stand, printing them again would
  // put into their cells what they hold.
  struct StatusShown {
    bool valid = false;
    float count = 0;
    std::int16_t vertical = 0, horizontal = 0;
    std::uint64_t generation = 0;
  };
  StatusShown shown_;
  // The flight-space file, open from its writing to the program's end.
  std::unique_ptr<platform::FileChannel> file_;
};

}  // namespace kazmap::editor

#endif  // KAZMAP_EDITOR_EDITOR_H_
