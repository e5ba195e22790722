// Fuzzes the input script reader: any text is either refused with the
// number and text of a line, or read into at most one command a line; what
// is read, written out again in plain form, reads back to the same
// commands; and played on a machine, it takes exactly the steps its
// commands say before the script ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "session/front_end.h"
#include "session/script.h"
#include "session/script_front_end.h"

namespace {

using kazmap::host::ParseKeyName;
using kazmap::host::ParseScript;
using kazmap::host::ScriptCommand;
using kazmap::pc98::Keystroke;

using kazmap::fuzz::Require;

using KeyId = std::tuple<int, int, int, int, int>;
KeyId Id(const Keystroke& k) {
  return {static_cast<int>(k.key), k.mods, k.bytes[0], k.bytes[1], k.length};
}

// One name for every keystroke a key name can give.
const std::map<KeyId, std::string>& CanonicalNames() {
  static const std::map<KeyId, std::string> names = [] {
    std::map<KeyId, std::string> out;
    for (const std::string& name : kazmap::fuzz::AllKeyNames()) {
      const auto k = ParseKeyName(name);
      Require(k.has_value(), "a listed key name is refused: " + name);
      out.emplace(Id(*k), name);
    }
    return out;
  }();
  return names;
}

bool Same(const ScriptCommand& a, const ScriptCommand& b) {
  if (a.kind != b.kind || a.keys.size() != b.keys.size()) return false;
  for (std::size_t i = 0; i < a.keys.size(); ++i) {
    if (!(a.keys[i] == b.keys[i])) return false;
  }
  using Kind = ScriptCommand::Kind;
  switch (a.kind) {
    case Kind::kMove:
      return a.x == b.x && a.y == b.y;
    case Kind::kPress:
    case Kind::kRelease:
    case Kind::kClick:
      return a.button == b.button;
    case Kind::kWait:
      return a.count == b.count;
    default:
      return true;
  }
}

// The line of the text with that number (from 1), without its line end.
std::string_view LineOf(std::string_view text, int number) {
  for (int n = 1; n < number; ++n) text.remove_prefix(text.find('\n') + 1);
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// The command in the plain form of the script.
std::string Plain(const ScriptCommand& c, std::string_view text) {
  using Kind = ScriptCommand::Kind;
  const char* button = c.button == 0 ? "left" : "right";
  switch (c.kind) {
    case Kind::kMove:
      return "move " + std::to_string(c.x) + " " + std::to_string(c.y);
    case Kind::kPress:
      return std::string("press ") + button;
    case Kind::kRelease:
      return std::string("release ") + button;
    case Kind::kClick:
      return std::string("click ") + button;
    case Kind::kKey: {
      Require(c.keys.size() == 1, "a key command of several keystrokes");
      const auto it = CanonicalNames().find(Id(c.keys[0]));
      Require(it != CanonicalNames().end(), "a keystroke no name gives");
      return "key " + it->second;
    }
    case Kind::kType: {
      // The text as written, after "type" and its separating blank.
      const std::string_view line = LineOf(text, c.line);
      const std::size_t at = line.find("type");
      Require(at != std::string_view::npos && at + 5 <= line.size(),
              "type without its text");
      return "type " + std::string(line.substr(at + 5));
    }
    case Kind::kWait:
      return "wait " + std::to_string(c.count);
    case Kind::kClose:
      return "close";
  }
  return "";
}

// Plays the commands on a machine: each takes its steps, then the next
// step ends the script.
void Play(const std::vector<ScriptCommand>& commands) {
  long long steps = 0;
  for (const ScriptCommand& c : commands) {
    using Kind = ScriptCommand::Kind;
    steps += c.kind == Kind::kWait ? c.count : c.kind == Kind::kClick ? 2 : 1;
    if (steps > 4096) return;
  }
  kazmap::pc98::Machine machine;
  kazmap::host::ScriptFrontEnd host(commands);
  machine.SetFrontEnd(&host);
  long long taken = 0;
  try {
    for (; taken <= steps; ++taken) {
      machine.Step();
      // Keystrokes pile up with no program taking them.
      machine.keyboard.Clear();
    }
  } catch (const kazmap::host::HostStop&) {
  }
  Require(taken == steps, "the script ended after " + std::to_string(taken) +
                              " steps, not " + std::to_string(steps));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (char ch : text) lines += ch == '\n';

  // A key name alone.
  if (size <= 16) {
    if (const auto k = ParseKeyName(text)) {
      Require(k->length <= 2, "a keystroke of more than two bytes");
      Require(CanonicalNames().count(Id(*k)) != 0,
              "key name outside the names: " + std::string(text));
    }
  }

  std::string error;
  const auto commands = ParseScript(text, &error);
  if (!commands) {
    Require(error.rfind("line ", 0) == 0, "error without a line: " + error);
    const int number = std::atoi(error.c_str() + 5);
    Require(number >= 1 && number <= lines, "error names no line: " + error);
    return 0;
  }
  Require(static_cast<int>(commands->size()) <= lines,
          "more commands than lines");
  int previous = 0;
  std::string plain;
  for (const ScriptCommand& c : *commands) {
    Require(c.line > previous && c.line <= lines, "command line numbers");
    previous = c.line;
    Require(c.x >= -32768 && c.x <= 32767 && c.y >= -32768 && c.y <= 32767,
            "move outside 16 bits");
    Require(c.count >= 0, "negative wait");
    Require(c.button == 0 || c.button == 1, "button");
    for (const Keystroke& k : c.keys) {
      Require(k.length <= 2, "a keystroke of more than two bytes");
    }
    // CR LF line ends, so that a typed text ending in CR keeps it.
    plain += Plain(c, text) + "\r\n";
  }
  const auto again = ParseScript(plain, &error);
  Require(again.has_value(), "the plain form is refused: " + error);
  Require(again->size() == commands->size(), "the plain form's length");
  for (std::size_t i = 0; i < again->size(); ++i) {
    Require(
        Same((*again)[i], (*commands)[i]),
        "the plain form reads differently at line " + std::to_string(i + 1));
    Require((*again)[i].line == static_cast<int>(i) + 1, "plain line number");
  }
  Play(*commands);
  return 0;
}
