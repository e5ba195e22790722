// The window front end: presents the machine in an SDL2 window and feeds
// it the host's mouse and keyboard. The window opens at the machine's first
// step (a program that never waits for input opens none), shows the picture
// at a whole-number scale with bars around it, and sleeps in SDL's blocking
// wait once the program's polling has gone quiet.
#ifndef KAZMAP_WINDOW_SDL_WINDOW_H_
#define KAZMAP_WINDOW_SDL_WINDOW_H_

#include <memory>
#include <string>

#include "frontend/start_screen.h"
#include "frontend/window_choices.h"
#include "pc98/machine.h"
#include "pictures/render.h"
#include "session/point_view.h"
#include "session/settings.h"

namespace kazmap::host {

class SdlWindow : public pc98::FrontEnd {
 public:
  // Takes the window settings (scale, full screen, aspect, filter, keys,
  // underlay and path), the underlay's picture and the program's points
  // (either may be null; both must outlive the window), and the descriptor
  // that becomes readable when a signal asks for the run's end (-1: none),
  // which ends the window's wait for input; opens nothing.
  SdlWindow(const Settings& settings, const Image* underlay,
            const PointView* points, int end_fd = -1);
  ~SdlWindow() override;
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  // Opens the window at the first call (throws HostStop, kNoWindow, when it
  // cannot), hands the machine the input that arrived, presents the picture
  // when it changed, and waits for input while the program is idle.
  void Step(pc98::Machine& machine) override;

  // Opens the window (throws HostStop, kNoWindow, when it cannot) and
  // shows the start screen until it is done; the window then serves the
  // machine's steps.
  void Choose(StartScreen& screen);
  // The program's points from now on (null: none).
  void Watch(const PointView* points);
  // After the run: the machine's last screen with the result beneath it,
  // until a key or a close. Nothing when no window opened.
  void ShowResult(const pc98::Machine& machine, const RunResult& result);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kazmap::host

#endif  // KAZMAP_WINDOW_SDL_WINDOW_H_
