// The window front end as the program sees it: a FrontEnd that loads the
// window module (kazmap-window.so, which alone links SDL) at the first step
// that needs a window, so that headless runs and a program that ends before
// it waits for input (the usage text) never map SDL or its libraries. The
// module is looked for beside the executable (the build folder) and in the
// install layout's library folder for kazmap, found from the executable's
// own path. A module that is missing or cannot be loaded ends the run like
// a missing display: HostStop (kNoWindow) with one line.
#ifndef KAZMAP_RUN_WINDOW_MODULE_H_
#define KAZMAP_RUN_WINDOW_MODULE_H_

#include <string>
#include <vector>

#include "frontend/start_screen.h"
#include "frontend/window_choices.h"
#include "pc98/machine.h"
#include "pictures/render.h"
#include "session/point_view.h"
#include "session/settings.h"

// What the module gives: its one entry, kazmap_window_module(), returns
// this table. Plain C calls, so that no C++ exception crosses between the
// executable and the module: the module answers a step that must end the
// run with a status and a message.
extern "C" {
struct KazmapWindowModule {
  // kKazmapWindowModuleVersion of the module's build.
  int version;
  // A window for the settings; it opens at its first step. `underlay` is
  // the decoded picture of --underlay (or null), `points` the program's
  // points while the run goes on (or null); both outlive the window.
  // `end_fd` becomes readable when a signal asks for the run's end
  // (host::EndWakeFd), which wakes the window's wait for input (-1: none).
  void* (*create)(const kazmap::host::Settings* settings,
                  const kazmap::host::Image* underlay,
                  const kazmap::host::PointView* points, int end_fd);
  void (*destroy)(void* window);
  // One step of the machine. Returns 0, or 1 when the run must end because
  // no window can be had, with one line for the terminal in *message (kept
  // by the window until its next call).
  int (*step)(void* window, kazmap::pc98::Machine* machine,
              const char** message);
  // Opens the window and shows the start screen until it is done; 0, or 1
  // as for step.
  int (*choose)(void* window, kazmap::host::StartScreen* screen,
                const char** message);
  // The program's points from now on (null: none).
  void (*watch)(void* window, const kazmap::host::PointView* points);
  // After the run: its last screen and the result beneath it, until a key
  // or a close (nothing when no window opened).
  void (*show_result)(void* window, const kazmap::pc98::Machine* machine,
                      const kazmap::host::RunResult* result);
};
typedef const KazmapWindowModule* (*KazmapWindowEntry)(void);
}

namespace kazmap::host {

// Changes whenever the table or the types it passes change: a module of
// another build is refused.
inline constexpr int kKazmapWindowModuleVersion = 4;
inline constexpr const char* kWindowModuleEntry = "kazmap_window_module";
inline constexpr const char* kWindowModuleFile = "kazmap-window.so";

// Where the module may be, first found first: beside the executable, then
// in `install_dir` relative to the executable's folder.
std::vector<std::string> WindowModulePaths(const std::string& executable,
                                           const std::string& install_dir);

class WindowFrontEnd : public pc98::FrontEnd {
 public:
  // Takes the window settings, the underlay's picture (or null) and the
  // program's points (or null), which must outlive it; loads and opens
  // nothing.
  explicit WindowFrontEnd(const Settings& settings,
                          const Image* underlay = nullptr,
                          const PointView* points = nullptr);
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  // Loads the module at the first call (throws HostStop, kNoWindow, when it
  // cannot), then hands the step to the window, which opens at its first.
  void Step(pc98::Machine& machine) override;

  // Loads the module and shows the start screen in the window until it is
  // done; empty, or one line saying why no window could be had.
  std::string Choose(StartScreen& screen);
  // The program's points from now on.
  void Watch(const PointView* points);
  // After the run: the last screen with the result, until a key or a
  // close; nothing when no window opened.
  void ShowResult(const pc98::Machine& machine, const RunResult& result);

 private:
  void Load();

  Settings settings_;
  const Image* underlay_ = nullptr;
  const PointView* points_ = nullptr;
  void* library_ = nullptr;
  const KazmapWindowModule* module_ = nullptr;
  void* window_ = nullptr;
};

}  // namespace kazmap::host

#endif  // KAZMAP_RUN_WINDOW_MODULE_H_
