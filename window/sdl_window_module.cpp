// The window module's one entry: the table through which the executable
// makes, steps and ends an SdlWindow (run/window_module.h). Built into
// kazmap-window.so, the only part of kazmap that links SDL.
#include <exception>
#include <string>

#include "run/window_module.h"
#include "session/front_end.h"
#include "window/sdl_window.h"

namespace kazmap::host {
namespace {

struct ModuleWindow {
  ModuleWindow(const Settings& settings, const Image* underlay,
               const PointView* points, int end_fd)
      : window(settings, underlay, points, end_fd) {}
  SdlWindow window;
  std::string message;  // why the last step ended the run
};

void* Create(const Settings* settings, const Image* underlay,
             const PointView* points, int end_fd) {
  try {
    return new ModuleWindow(*settings, underlay, points, end_fd);
  } catch (...) {
    return nullptr;
  }
}

void Destroy(void* window) { delete static_cast<ModuleWindow*>(window); }

int Step(void* handle, pc98::Machine* machine, const char** message) {
  auto* w = static_cast<ModuleWindow*>(handle);
  try {
    w->window.Step(*machine);
    return 0;
  } catch (const HostStop& stop) {
    w->message = stop.message;
  } catch (const std::exception& e) {
    w->message = std::string("the window failed: ") + e.what();
  } catch (...) {
    w->message = "the window failed";
  }
  *message = w->message.c_str();
  return 1;
}

int Choose(void* handle, StartScreen* screen, const char** message) {
  auto* w = static_cast<ModuleWindow*>(handle);
  try {
    w->window.Choose(*screen);
    return 0;
  } catch (const HostStop& stop) {
    w->message = stop.message;
  } catch (const std::exception& e) {
    w->message = std::string("the window failed: ") + e.what();
  } catch (...) {
    w->message = "the window failed";
  }
  *message = w->message.c_str();
  return 1;
}

void Watch(void* handle, const PointView* points) {
  static_cast<ModuleWindow*>(handle)->window.Watch(points);
}

void ShowResult(void* handle, const pc98::Machine* machine,
                const RunResult* result) {
  try {
    static_cast<ModuleWindow*>(handle)->window.ShowResult(*machine, *result);
  } catch (...) {
    // The run has ended; a window that cannot show its result closes.
  }
}

const KazmapWindowModule kModule = {kKazmapWindowModuleVersion,
                                    &Create,
                                    &Destroy,
                                    &Step,
                                    &Choose,
                                    &Watch,
                                    &ShowResult};

}  // namespace
}  // namespace kazmap::host

extern "C" __attribute__((visibility("default"))) const KazmapWindowModule*
kazmap_window_module(void) {
  return &kazmap::host::kModule;
}
