// The input script: one command a line, each taking effect at one step of
// the machine (a mouse reading, a pass of a pause, a look for a keystroke
// at the key prompt).
#ifndef KAZMAP_HOST_SCRIPT_H_
#define KAZMAP_HOST_SCRIPT_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc98/keyboard.h"

namespace kazmap::host {

struct ScriptCommand {
  enum class Kind {
    kMove,
    kPress,
    kRelease,
    kClick,
    kKey,
    kType,
    kWait,
    kClose
  };
  Kind kind = Kind::kWait;
  int x = 0, y = 0;     // kMove
  int button = 0;       // 0 left, 1 right
  long long count = 0;  // kWait
  // kKey: one keystroke; kType: one per character.
  std::vector<pc98::Keystroke> keys;
  int line = 0;
};

// Parses a key name of the script ("a", "space", "shift+f1", "ctrl+c").
std::optional<pc98::Keystroke> ParseKeyName(std::string_view name);

// Parses a whole script. On a line that cannot be read returns nothing and
// sets *error to its line number and text.
std::optional<std::vector<ScriptCommand>> ParseScript(std::string_view text,
                                                      std::string* error);

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_SCRIPT_H_
