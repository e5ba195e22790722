// Helpers shared by the fuzz targets: a property check that stops the run
// with a message libFuzzer reports as a crash, and every key name of the
// input script.
#ifndef KAZMAP_FUZZ_FUZZ_SUPPORT_H_
#define KAZMAP_FUZZ_FUZZ_SUPPORT_H_

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace kazmap::fuzz {

[[noreturn]] inline void Broken(const std::string& what) {
  std::fprintf(stderr, "property broken: %s\n", what.c_str());
  std::abort();
}

inline void Require(bool ok, const std::string& what) {
  if (!ok) Broken(what);
}

// Each modifier set, in the order shift, ctrl, grph, before each base name:
// every keystroke a key name can give has one of these names.
inline const std::vector<std::string>& AllKeyNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> bases = {
        "space",    "return", "esc",  "tab",   "bs",   "ins",  "del",
        "up",       "down",   "left", "right", "home", "help", "rollup",
        "rolldown", "f1",     "f2",   "f3",    "f4",   "f5",   "f6",
        "f7",       "f8",     "f9",   "f10",   "stop", "copy"};
    for (int c = 0x21; c <= 0x7E; ++c) bases.emplace_back(1, char(c));
    std::vector<std::string> out;
    for (int mods = 0; mods < 8; ++mods) {
      std::string prefix;
      if (mods & 1) prefix += "shift+";
      if (mods & 2) prefix += "ctrl+";
      if (mods & 4) prefix += "grph+";
      for (const std::string& base : bases) out.push_back(prefix + base);
    }
    return out;
  }();
  return names;
}

}  // namespace kazmap::fuzz

#endif  // KAZMAP_FUZZ_FUZZ_SUPPORT_H_
