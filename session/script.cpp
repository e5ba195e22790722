/*
 * Turns script text into commands and key names into keystrokes. ParseScript cuts the text at line
 * feeds, counts lines from 1 and hands each to ParseScriptLine, which picks the form by the first
 * word and the number of words and fills one ScriptCommand. The first line that cannot be read
 * ends the parse, and its number and text become the error. Words are views into the text, so the
 * text must stay alive while it is parsed.
 */
#include "session/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "pc98/sjis.h"
#include "pc98/text_plane.h"
#include "session/settings.h"

namespace kazmap::host {

namespace {

using pc98::Key;
using pc98::Keystroke;

struct NamedKey {
  const char* name;
  Key key;
};

// Names match byte for byte, so "Return" is refused. Single characters and "space" have no entry,
// since ParseKeyName handles them before it searches here.
constexpr NamedKey kNamedKeys[] = {
    {"return", Key::kReturn}, {"esc", Key::kEsc},
    {"tab", Key::kTab},       {"bs", Key::kBs},
    {"ins", Key::kIns},       {"del", Key::kDel},
    {"up", Key::kUp},         {"down", Key::kDown},
    {"left", Key::kLeft},     {"right", Key::kRight},
    {"home", Key::kHome},     {"help", Key::kHelp},
    {"rollup", Key::kRollUp}, {"rolldown", Key::kRollDown},
    {"f1", Key::kF1},         {"f2", Key::kF2},
    {"f3", Key::kF3},         {"f4", Key::kF4},
    {"f5", Key::kF5},         {"f6", Key::kF6},
    {"f7", Key::kF7},         {"f8", Key::kF8},
    {"f9", Key::kF9},         {"f10", Key::kF10},
    {"stop", Key::kStop},     {"copy", Key::kCopy},
};

// Each word is a view into `line` and holds at least one byte; blanks at the end add no empty
// word. ParseScriptLine relies on both when it reads words[0][0] and when it measures where the
// verb lies.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

std::optional<long long> Number(std::string_view s, long long lo,
                                long long hi) {
  long long v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first byte it cannot use, so the end pointer is checked too: "1.5"
  // reads 1, stops at the point and is refused. An empty word or an overflowing number gives an
  // error code.
  if (ec != std::errc() || ptr != s.data() + s.size() || v < lo || v > hi) {
    return std::nullopt;
  }
  return v;
}

std::optional<int> Button(std::string_view s) {
  if (s == "left") return 0;
  if (s == "right") return 1;
  return std::nullopt;
}

}  // namespace

std::optional<Keystroke> ParseKeyName(std::string_view name) {
  std::uint8_t mods = 0;
  // Modifiers stand before the name, joined by "+"; a name of one
  // character may itself be "+".
  while (name.size() > 1) {
    const auto plus = name.find('+');
    // A plus at the front is no joint. "ctrl++" loses "ctrl+" in the first pass and leaves "+", a
    // valid key; "+a" stops here and matches no name below.
    if (plus == std::string_view::npos || plus == 0) break;
    const std::string_view mod = name.substr(0, plus);
    if (mod == "shift") {
      mods |= pc98::kShift;
    } else if (mod == "ctrl") {
      mods |= pc98::kCtrl;
    } else if (mod == "grph") {
      mods |= pc98::kGrph;
    } else {
      return std::nullopt;
    }
    name.remove_prefix(plus + 1);
  }
  if (name.size() == 1) {
    auto c = static_cast<std::uint8_t>(name[0]);
    if (c < 0x21 || c > 0x7E) return std::nullopt;
    if ((mods & pc98::kShift) != 0 && c >= 'a' && c <= 'z') c -= 0x20;
    // Ctrl keeps the low five bits of a letter, so both cases give one control code: 'c' (0x63)
    // and 'C' (0x43) become 0x03. Other characters keep their byte.
    if ((mods & pc98::kCtrl) != 0 && std::isalpha(c)) c &= 0x1F;
    return Keystroke::Char(c, mods);
  }
  if (name == "space") return Keystroke::Char(0x20, mods);
  for (const NamedKey& n : kNamedKeys) {
    if (name == n.name) return Keystroke::Named(n.key, mods);
  }
  return std::nullopt;
}

namespace {

std::string LineError(int number, std::string_view line) {
  return "line " + std::to_string(number) + ": " + Quoted(line);
}

}  // namespace

std::string LongLineError(int number, std::string_view start) {
  return "line " + std::to_string(number) + ": longer than " +
         std::to_string(kMaxScriptLine) + " bytes: " + Quoted(start);
}

bool ParseScriptLine(std::string_view line, int number,
                     std::optional<ScriptCommand>* command,
                     std::string* error) {
  command->reset();
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const auto words = Words(line);
  if (words.empty() || words[0][0] == '#') return true;
  ScriptCommand c;
  c.line = number;
  const std::string_view verb = words[0];
  bool ok = false;
  if (verb == "move" && words.size() == 3) {
    const auto x = Number(words[1], -32768, 32767);
    const auto y = Number(words[2], -32768, 32767);
    ok = x && y;
    if (ok) {
      c.kind = ScriptCommand::Kind::kMove;
      c.x = static_cast<int>(*x);
      c.y = static_cast<int>(*y);
    }
  } else if ((verb == "press" || verb == "release" || verb == "click") &&
             words.size() == 2) {
    const auto b = Button(words[1]);
    ok = b.has_value();
    c.button = b.value_or(0);
    c.kind = verb == "press"     ? ScriptCommand::Kind::kPress
             : verb == "release" ? ScriptCommand::Kind::kRelease
                                 : ScriptCommand::Kind::kClick;
  } else if (verb == "key" && words.size() == 2) {
    const auto k = ParseKeyName(words[1]);
    ok = k.has_value();
    if (ok) {
      c.kind = ScriptCommand::Kind::kKey;
      c.keys.push_back(*k);
    }
  } else if (verb == "type") {
    // TEXT is the rest of the line as it stands after one separating
    // blank, blanks included: "type" and two blanks types one blank.
    const std::size_t at =
        static_cast<std::size_t>(verb.data() - line.data()) + verb.size();
    // `at` is the offset just past the verb: in "  type b" the verb begins at 2, so `at` is 6 and
    // the text begins at 7. For a bare "type" it equals the line's size, and ok stays false.
    if (at < line.size()) {
      const std::string_view body = line.substr(at + 1);
      ok = !body.empty();
      c.keys = pc98::KeystrokesFromSjis(pc98::Utf8ToSjis(body));
      c.kind = ScriptCommand::Kind::kType;
    }
  } else if (verb == "wait" && words.size() == 2) {
    const auto n = Number(words[1], 0, 1'000'000'000'000LL);
    ok = n.has_value();
    c.kind = ScriptCommand::Kind::kWait;
    c.count = n.value_or(0);
  } else if (verb == "close" && words.size() == 1) {
    c.kind = ScriptCommand::Kind::kClose;
    ok = true;
  }
  if (!ok) {
    *error = LineError(number, line);
    return false;
  }
  *command = std::move(c);
  return true;
}

std::optional<std::vector<ScriptCommand>> ParseScript(std::string_view text,
                                                      std::string* error) {
  std::vector<ScriptCommand> commands;
  int number = 0;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    // With no line feed left, the rest is the last line; npos + 1 would wrap to 0, remove nothing
    // and loop for ever. A line feed at the very end starts no further line.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++number;
    if (line.size() > kMaxScriptLine) {
      *error = LongLineError(number, line);
      return std::nullopt;
    }
    std::optional<ScriptCommand> c;
    if (!ParseScriptLine(line, number, &c, error)) return std::nullopt;
    if (c) commands.push_back(std::move(*c));
  }
  return commands;
}

bool CommandList::Next(ScriptCommand* command, std::string* /*error*/) {
  // Past the end, further calls keep answering false and leave *command as it was.
  if (next_ >= commands_.size()) return false;
  *command = commands_[next_++];
  return true;
}

}  // namespace kazmap::host
