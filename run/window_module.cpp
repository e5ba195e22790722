/*
 * Finds the window module from the executable's own path, loads it and checks its table.
 * LoadWindowModule asks ThisExecutable for the path, takes the first regular file among
 * WindowModulePaths, and gets the table by calling the module's entry function. Each failure goes
 * through NoWindow, which throws, so the code after such a call can rely on the step having
 * worked.
 */
#include "run/window_module.h"

#include <dlfcn.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "session/front_end.h"
#include "session/settings.h"

// The module's folder in the install layout, relative to the executable's
// (the build gives it from CMAKE_INSTALL_BINDIR and CMAKE_INSTALL_LIBDIR).
#ifndef KAZMAP_WINDOW_MODULE_DIR
#define KAZMAP_WINDOW_MODULE_DIR "../lib/kazmap"
#endif
// Whether this build made the module at all (option KAZMAP_WINDOW).
#ifndef KAZMAP_HAVE_WINDOW
#define KAZMAP_HAVE_WINDOW 1
#endif

namespace kazmap::host {

namespace {

const char kHeadless[] = "run kazmap headless with KAZMAP_SCRIPT=FILE";

// The executable's path: the kernel's own view of it, or, where /proc is
// not mounted (a chroot), the name it was started by.
std::string ThisExecutable() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without saying so, so a result that fills the buffer is not trusted
  // and the start name is used instead.
  if (n > 0 && static_cast<std::size_t>(n) < path.size()) {
    path.resize(static_cast<std::size_t>(n));
    return path;
  }
  const char* started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
  if (started == nullptr || started[0] == '\0') return {};
  if (started[0] == '/') return started;
  std::string cwd(4096, '\0');
  // A relative start name is joined to the current folder, which gives the right path only while
  // that folder is the one the program was started in.
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return {};
  cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  return cwd + "/" + started;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

[[noreturn]] void NoWindow(const std::string& why) {
  throw HostStop{HostStop::Reason::kNoWindow, why};
}

}  // namespace

std::vector<std::string> WindowModulePaths(const std::string& executable,
                                           const std::string& install_dir) {
  const std::size_t slash = executable.rfind('/');
  if (slash == std::string::npos) return {};
  // The slash is kept: /usr/bin/kazmap with ../lib/kazmap gives /usr/bin/kazmap-window.so, then
  // /usr/bin/../lib/kazmap/kazmap-window.so.
  const std::string folder = executable.substr(0, slash + 1);
  std::vector<std::string> paths{folder + kWindowModuleFile};
  if (!install_dir.empty()) {
    paths.push_back(folder + install_dir + "/" + kWindowModuleFile);
  }
  return paths;
}

WindowModule LoadWindowModule() {
  if (!KAZMAP_HAVE_WINDOW) {
    NoWindow(std::string("this kazmap was built without its window: ") +
             kHeadless);
  }
  const std::vector<std::string> paths =
      WindowModulePaths(ThisExecutable(), KAZMAP_WINDOW_MODULE_DIR);
  WindowModule module;
  // Only the first file found is tried; if it does not load, the next path is not used in its
  // place.
  for (const std::string& path : paths) {
    if (IsFile(path)) {
      module.path = path;
      break;
    }
  }
  if (module.path.empty()) {
    NoWindow(std::string("the window module ") + kWindowModuleFile +
             " is missing (looked for " +
             (paths.empty() ? std::string("it beside kazmap") : paths[0]) +
             "): reinstall kazmap, or " + kHeadless);
  }
  // RTLD_NOW resolves the module's functions here, so a missing one is reported now and not in the
  // middle of a run; RTLD_LOCAL keeps its symbols from libraries loaded later.
  void* library = ::dlopen(module.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    NoWindow("cannot load the window (" + OneLine(why ? why : module.path) +
             "): install SDL2, or " + kHeadless);
  }
  auto entry = reinterpret_cast<KazmapWindowEntry>(
      ::dlsym(library, KAZMAP_WINDOW_MODULE_ENTRY));
  module.calls = entry != nullptr ? entry() : nullptr;
  // The number is compared before the table is handed out, so callers never use one made for
  // another interface.
  if (module.calls == nullptr ||
      module.calls->abi != KAZMAP_WINDOW_MODULE_ABI) {
    NoWindow(module.path +
             " is not the window module of this kazmap: reinstall "
             "kazmap, or " +
             std::string(kHeadless));
  }
  return module;
}

}  // namespace kazmap::host
