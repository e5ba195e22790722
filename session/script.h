// The input script: one command a line, each taking effect at one step of
// the machine (a mouse reading, a pass of a pause, a look for a keystroke
// at the key prompt).
#ifndef KAZMAP_SESSION_SCRIPT_H_
#define KAZMAP_SESSION_SCRIPT_H_

#include <cstddef>
#include <memory>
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

// The longest line a script may have, its line end not counted.
inline constexpr std::size_t kMaxScriptLine = 4096;

// Parses line `number` (from 1) of a script, its line end taken off: true
// with the command in *command, or with nothing there for a blank line or a
// comment; false for a line that cannot be read, with *error set to its
// number and text ("line 3: jump 3", the text cut and escaped).
bool ParseScriptLine(std::string_view line, int number,
                     std::optional<ScriptCommand>* command, std::string* error);

// The refusal of line `number`, longer than kMaxScriptLine, of which
// `start` is read ("line 3: longer than 4096 bytes: ...").
std::string LongLineError(int number, std::string_view start);

// Parses a whole script. On a line that cannot be read returns nothing and
// sets *error to its line number and text.
std::optional<std::vector<ScriptCommand>> ParseScript(std::string_view text,
                                                      std::string* error);

// Where the script's front end takes its commands from, one at a time.
class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  // The next command: true with it in *command; false at the end of the
  // script, or with *error set when a line cannot be read (the script has
  // ended then too).
  virtual bool Next(ScriptCommand* command, std::string* error) = 0;
};

// Commands parsed beforehand.
class CommandList : public ScriptSource {
 public:
  explicit CommandList(std::vector<ScriptCommand> commands)
      : commands_(std::move(commands)) {}
  bool Next(ScriptCommand* command, std::string* error) override;

 private:
  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
};

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_SCRIPT_H_
