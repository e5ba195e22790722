// The window module, kazmap-window.so, which alone links SDL: loaded at the
// first step that needs a window, so that headless runs and a program that
// ends before it waits for input (the usage text) never map SDL or its
// libraries. It is looked for beside the executable (the build folder) and
// in the install layout's library folder for kazmap, found from the
// executable's own path. Its table (window/window_module.h) is plain C.
#ifndef KAZMAP_RUN_WINDOW_MODULE_H_
#define KAZMAP_RUN_WINDOW_MODULE_H_

#include <string>
#include <vector>

#include "window/window_module.h"

namespace kazmap::host {

inline constexpr const char* kWindowModuleFile = "kazmap-window.so";

// Where the module may be, first found first: beside the executable, then
// in `install_dir` relative to the executable's folder.
std::vector<std::string> WindowModulePaths(const std::string& executable,
                                           const std::string& install_dir);

// The module loaded: its table and where it was found.
struct WindowModule {
  const KazmapWindowModule* calls = nullptr;
  std::string path;
};

// Finds and loads the module and checks that it is this build's; throws
// HostStop (kNoWindow) with one line when there is none. The module stays
// mapped: SDL may leave handlers and threads of its libraries behind until
// the process ends.
WindowModule LoadWindowModule();

}  // namespace kazmap::host

#endif  // KAZMAP_RUN_WINDOW_MODULE_H_
