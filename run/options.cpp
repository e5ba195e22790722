/*
 * Turns the command line, a configuration file's text and the environment into settings keyed by
 * variable name, and answers which source wins for each. The two parsers store every value
 * together with the place it was given, after RefuseSettingValue has had its say; the environment
 * is checked but never copied. SettingLookup then holds the option and file maps and asks the
 * environment function at each call. Because the place travels with the value, a refusal found
 * later can still be told in the words the user typed. The rest finds the configuration files'
 * paths and builds the --help and --version texts from the same tables the parser uses.
 */
#include "run/options.h"

#include <cctype>

#include "frontend/key_table.h"
#include "run/option_parser.h"
#include "session/setting_table.h"
#include "session/settings.h"

#ifndef KAZMAP_VERSION
// When the build defines no version, --version prints "kazmap unknown".
#define KAZMAP_VERSION "unknown"
#endif

namespace kazmap::host {

namespace {

// The command's own options, which set no setting, with their words in
// --help.
struct CommandOption {
  // Read twice: ParseCommandLine copies it into the parser's declarations, and HelpText writes its
  // name and short letter. A new entry also needs a branch of its own in ParseCommandLine, since
  // names without one are looked up there as settings.
  OptionSpec decl;
  // It carries its own separator, as in " FILE.KAZ" or "[=new|last]", because HelpText appends it
  // straight to the name.
  std::string_view value_name;  // as --help writes it after the name
  std::string_view help;
};
// The order here is the order in --help. --choose is kOptional, so in "--choose a.KAZ" the path
// stays an operand, which the end of ParseCommandLine turns into kOpen; --open and --reference
// take the next word as their value.
const CommandOption kCommandOptions[] = {
    {{"help", 'h'}, "", "print this help and end"},
    {{"version"}, "", "print the version and end"},
    {{"choose", 0, OptionSpec::Value::kOptional},
     "[=new|last]",
     "the start screen (the desktop entry's): the maps of a folder, newest "
     "first, to go on with, and a new name; =new starts at the name, =last "
     "goes on with the last map at once; --choose FILE.KAZ is --open "
     "FILE.KAZ. After the end the window shows what happened until a key is "
     "pressed"},
    {{"open", 0, OptionSpec::Value::kRequired},
     " FILE.KAZ",
     "go on with that map (its folder is drive A), as the file manager opens "
     "it; the window stays too"},
    {{"reference", 0, OptionSpec::Value::kRequired},
     " OTHER.KAZ",
     "lay OTHER.KAZ's path faintly under the picture, in a colour of its own "
     "named in a legend, to set the path beside its neighbours (up to 8 "
     "times; the window only); a file that does not check is refused with its "
     "first fault"},
};

// The result is a view into the same characters, so it lives only as long as the caller's text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
    s.remove_prefix(1);
  }
  // The '\r' is dropped at the back only, which lets files with CRLF line ends read like the
  // others.
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

}  // namespace

std::optional<CommandLine> ParseCommandLine(
    const std::vector<std::string>& args, std::string* error) {
  // The options: the command's own, and one a setting, a switch taking
  // its value only as --name=VALUE. The parser is kaztool's too.
  static const std::vector<OptionSpec> decls = [] {
    // Built at the first call and shared by later ones.
    std::vector<OptionSpec> v;
    for (const CommandOption& o : kCommandOptions) v.push_back(o.decl);
    for (const SettingName& n : SettingNames()) {
      // The 0 means no short letter; a setting has its long name alone.
      v.push_back({n.option, 0,
                   n.decl->is_switch ? OptionSpec::Value::kOptional
                                     : OptionSpec::Value::kRequired});
    }
    return v;
  }();
  OptionRefusal refusal;
  // In-order parsing leaves everything from the first operand on untouched: "MAP --help -x" gives
  // three words and no option.
  auto parsed = ParseOptions(args, decls, /*in_order=*/true, &refusal);
  // A lone "-" before the name is no name: "kazmap -- -" edits -.KAZ.
  if (parsed && !parsed->double_dash && !parsed->operands.empty() &&
      parsed->operands.front() == "-") {
    // Dropping the result sends this case through the refusal below, where kUnknown gives it the
    // same hint as other unknown options.
    parsed.reset();
    refusal = {OptionRefusal::Kind::kUnknown, "-", "unknown option '-'"};
  }
  // Only an unknown word might have been meant as a file name, so only that refusal explains "--".
  // A plain "--lines" just gets "--lines takes a value".
  if (!parsed) {
    *error = OneLine(refusal.kind == OptionRefusal::Kind::kUnknown
                         ? refusal.message + " (kazmap --help lists the " +
                               "options; kazmap -- " + Quoted(refusal.word) +
                               " edits a file of that name)"
                         : refusal.message);
    return std::nullopt;
  }
  CommandLine line;
  // Later options overwrite earlier ones for the launch and for each setting, while references add
  // up in the order given.
  for (const GivenOption& o : parsed->options) {
    if (o.decl->name == "help") {
      line.help = true;
    } else if (o.decl->name == "version") {
      line.version = true;
    } else if (o.decl->name == "choose") {
      if (!o.value) {
        line.launch = CommandLine::Launch::kChoose;
      } else if (*o.value == "new") {
        line.launch = CommandLine::Launch::kChooseNew;
      } else if (*o.value == "last") {
        line.launch = CommandLine::Launch::kChooseLast;
      } else {
        *error = OneLine("--choose takes new or last, not '" +
                         Quoted(*o.value) + "'");
        return std::nullopt;
      }
    } else if (o.decl->name == "open") {
      line.launch = CommandLine::Launch::kOpen;
      // There is a value to read because --open is declared kRequired; ParseOptions has already
      // refused it without one.
      line.open_path = *o.value;
    } else if (o.decl->name == "reference") {
      // Checked before the push, so the list never passes kMaxReferences. The number is written
      // out both in this message and in the help text of kCommandOptions, which have to change
      // with the constant.
      if (line.references.size() == CommandLine::kMaxReferences) {
        *error = "--reference may be given at most 8 times";
        return std::nullopt;
      }
      line.references.push_back(*o.value);
    } else {
      // Used without a null check: a name that gets this far matched no branch above, so it came
      // into the declarations from SettingNames().
      const SettingName* setting = FindSetting(o.decl->name);
      // Only a switch can arrive without a value, and then it means yes: "--path" is the same as
      // "--path=yes".
      const std::string value = o.value.value_or("yes");
      if (auto bad = RefuseSettingValue(setting->variable, value)) {
        *error = OneLine(o.given + bad->substr(bad->find(':')));
        return std::nullopt;
      }
      // Keyed by variable, not by option, so that SettingLookup can match it with the environment
      // and the file.
      line.settings[setting->variable] = {
          value, {SettingSource::Kind::kOption, o.given}};
    }
  }
  line.words = std::move(parsed->operands);
  // Without a launcher option the words are the command tail as they stand; with one and no words,
  // launch and open_path are already complete.
  if (line.launch == CommandLine::Launch::kNone || line.words.empty()) {
    return line;
  }
  // A launcher names the map with a path; the name comes from it.
  if (line.launch == CommandLine::Launch::kOpen || line.words.size() > 1) {
    *error = OneLine(std::string(line.launch == CommandLine::Launch::kOpen
                                     ? "--open"
                                     : "--choose") +
                     " takes no name after it, only the path of one map ('" +
                     Quoted(line.words.back()) + "' is one too many)");
    return std::nullopt;
  }
  // Only a form of --choose with exactly one word comes this far, so "--choose=new a.KAZ" opens
  // a.KAZ too. The words are cleared so that the path is not also taken for the command tail.
  line.launch = CommandLine::Launch::kOpen;
  line.open_path = line.words.front();
  line.words.clear();
  return line;
}

// Reading stops at the first bad line and gives up the whole text, even the good lines before it.
// When a setting is named twice, the later line replaces the earlier one.
std::optional<std::map<std::string, SettingValue>> ParseConfigFile(
    std::string_view text, const std::string& file, std::string* error) {
  std::map<std::string, SettingValue> settings;
  int number = 0;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    // With no '\n' left, nl is npos and substr takes the rest, so the last line needs no line end.
    std::string_view raw = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // Counted before blank and comment lines are skipped, so the number in a message is the line's
    // place in the file.
    ++number;
    const std::string_view line = Trim(raw);
    // "#" counts only as the first character after trimming: in "lines = 20 # wide" the value is
    // "20 # wide", which is then refused.
    if (line.empty() || line[0] == '#') continue;
    const std::string where = Quoted(file) + ":" + std::to_string(number);
    // The first "=" divides the line, so a value may contain others.
    const std::size_t eq = line.find('=');
    // A null setting covers both a line without "=" and an unknown name; the message below tells
    // them apart by eq.
    const SettingName* setting = eq == std::string_view::npos
                                     ? nullptr
                                     : FindSetting(Trim(line.substr(0, eq)));
    if (setting == nullptr) {
      *error = OneLine(where + ": " +
                       (eq == std::string_view::npos
                            ? "not a 'name = value' line"
                            : "no setting named '" +
                                  Quoted(Trim(line.substr(0, eq))) + "'") +
                       " (kazmap --help lists the settings)");
      return std::nullopt;
    }
    // When "=" ends the line, eq + 1 equals the line's length and substr gives an empty value,
    // which RefuseSettingValue then judges.
    const std::string value(Trim(line.substr(eq + 1)));
    // The message uses the option's name even where the line had the variable: "KAZMAP_DUMP =" is
    // refused as "dump: takes ...".
    if (auto refusal = RefuseSettingValue(setting->variable, value)) {
      *error = OneLine(where + ": " + setting->option +
                       refusal->substr(refusal->find(':')));
      return std::nullopt;
    }
    settings[setting->variable] = {value, {SettingSource::Kind::kFile, where}};
  }
  return settings;
}

std::string UserConfigFilePath(
    const std::function<const char*(const char*)>& getenv_fn) {
  const char* config = getenv_fn("XDG_CONFIG_HOME");
  // A relative or empty XDG_CONFIG_HOME fails this test and falls through to HOME, which only has
  // to be non-empty.
  if (config != nullptr && config[0] == '/') {
    return std::string(config) + "/kazmap/kazmap.conf";
  }
  const char* home = getenv_fn("HOME");
  if (home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.config/kazmap/kazmap.conf";
  }
  return "";
}

// Asks only for the names in SettingNames(), so an unknown KAZMAP_ variable goes unnoticed, and
// the first refusal in table order is the one reported. An empty variable counts as set and is
// checked.
bool CheckEnvironment(const std::function<const char*(const char*)>& getenv_fn,
                      std::string* error) {
  for (const SettingName& n : SettingNames()) {
    const char* value = getenv_fn(n.variable.c_str());
    if (value == nullptr) continue;
    if (auto refusal = RefuseSettingValue(n.variable, value)) {
      *error = OneLine(*refusal);
      return false;
    }
  }
  return true;
}

std::vector<std::string> ConfigFilePaths(
    const std::function<const char*(const char*)>& getenv_fn) {
  std::vector<std::string> folders;
  const char* dirs = getenv_fn("XDG_CONFIG_DIRS");
  // Unset and empty both mean the default folder.
  std::string_view list =
      dirs != nullptr && dirs[0] != '\0' ? dirs : "/etc/xdg";
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view folder = list.substr(0, colon);
    // Drops relative folders and the empty pieces between two colons alike: "/a:rel::/b/" leaves
    // "/a" and "/b/".
    if (folder.starts_with('/')) folders.emplace_back(folder);
    list.remove_prefix(colon == std::string_view::npos ? list.size()
                                                       : colon + 1);
  }
  std::vector<std::string> paths;
  // The variable lists the most important folder first, while the result wants it last, hence the
  // walk from the back.
  for (auto f = folders.rbegin(); f != folders.rend(); ++f) {
    paths.push_back(*f + "/kazmap/kazmap.conf");
  }
  if (std::string home = UserConfigFilePath(getenv_fn); !home.empty()) {
    paths.push_back(std::move(home));
  }
  return paths;
}

// The pointer from an option or a file points into this object's maps, so it is good only while
// the SettingLookup lives.
const char* SettingLookup::Get(const char* name) const {
  if (const auto it = options_.find(name); it != options_.end()) {
    return it->second.value.c_str();
  }
  if (const char* v = environment_(name)) return v;
  if (const auto it = file_.find(name); it != file_.end()) {
    return it->second.value.c_str();
  }
  return nullptr;
}

// Must try the sources in the same order as Get, or a message would blame a source whose value was
// not used.
SettingSource SettingLookup::SourceOf(const std::string& name) const {
  if (const auto it = options_.find(name); it != options_.end()) {
    return it->second.source;
  }
  if (environment_(name.c_str()) != nullptr) return {};
  if (const auto it = file_.find(name); it != file_.end()) {
    return it->second.source;
  }
  // An unset variable gives the same answer as one from the environment; callers that need the
  // difference ask Get, as Describe does.
  return {};
}

std::string SettingLookup::Describe(const std::string& name) const {
  const char* value = Get(name.c_str());
  const SettingName* setting = FindSetting(name);
  if (value == nullptr || setting == nullptr) return "";
  const SettingSource source = SourceOf(name);
  switch (source.kind) {
    case SettingSource::Kind::kEnvironment:
      return name + "=" + value;
    case SettingSource::Kind::kOption:
      return source.where + " " + value;
    case SettingSource::Kind::kFile:
      return setting->option + " = " + value + " at " + source.where;
  }
  return "";
}

std::string SettingLookup::Explain(const std::string& refusal) const {
  const std::size_t colon = refusal.find(':');
  // 7 is the length of "KAZMAP_". Text that does not begin with a variable's name passes through
  // unchanged.
  if (colon == std::string::npos || refusal.compare(0, 7, "KAZMAP_") != 0) {
    return refusal;
  }
  const std::string name = refusal.substr(0, colon);
  const SettingSource source = SourceOf(name);
  const SettingName* setting = FindSetting(name);
  if (setting == nullptr) return refusal;
  switch (source.kind) {
    case SettingSource::Kind::kEnvironment:
      return refusal;
    case SettingSource::Kind::kOption:
      // For "KAZMAP_LINES: takes ..." the colon is at 12, and "--lines" takes the place of the 12
      // characters before it.
      return source.where + refusal.substr(colon);
    case SettingSource::Kind::kFile:
      return source.where + ": " + setting->option + refusal.substr(colon);
  }
  return refusal;
}

std::string VersionText(std::string_view program, std::string_view version) {
  return std::string(program) + " " + std::string(version) +
         "\n"
         "Copyright (C) 2026 The KAZMAP for Linux developers\n"
         "License GPLv2+: GNU GPL version 2 or later "
         "<https://gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
         "This is free software: you are free to change and redistribute "
         "it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n"
         "The text's glyphs come from GNU Unifont (GPL-2.0-or-later).";
}

std::string VersionText() { return VersionText("kazmap", KAZMAP_VERSION); }

namespace {

// --help's lines are at most this long.
constexpr std::size_t kHelpWidth = 76;

// One entry of --help: `lead` (a key, an option), then `words` from
// `column` on, wrapped at kHelpWidth; a lead that leaves no room starts
// the words on a line of their own.
void AppendHelpEntry(std::string* out, std::string_view lead,
                     std::size_t column, std::string_view words) {
  *out += lead;
  // A lead exactly as wide as the column also gets its own line, as no blank would part it from
  // the words. "      --reference OTHER.KAZ" is 27 wide and breaks at column 27; "
  // --choose[=new|last]" is 25 and is padded by two.
  if (lead.size() < column) {
    out->append(column - lead.size(), ' ');
  } else {
    *out += '\n';
    out->append(column, ' ');
  }
  std::size_t length = column;
  bool first = true;
  while (!words.empty()) {
    const std::size_t blank = words.find(' ');
    const std::string_view word = words.substr(0, blank);
    words.remove_prefix(blank == std::string_view::npos ? words.size()
                                                        : blank + 1);
    // The 1 is the blank before the word. At column 27 this leaves 49 characters a line. The first
    // word of a line is never wrapped, so one too long for the room is written whole instead of
    // leaving an empty line.
    if (!first && length + 1 + word.size() > kHelpWidth) {
      *out += '\n';
      out->append(column, ' ');
      length = column;
      first = true;
    }
    if (!first) {
      *out += ' ';
      ++length;
    }
    *out += word;
    length += word.size();
    first = false;
  }
  *out += '\n';
}

}  // namespace

// Joins fixed text with entries made from the tables. Each fixed piece before a table ends in a
// line end, because AppendHelpEntry starts writing its lead at once.
std::string HelpText() {
  std::string help = R"(Usage: kazmap [OPTION]... [--] NAME
       kazmap [OPTION]... --choose[=new|last] [FILE.KAZ]
       kazmap [OPTION]... --open FILE.KAZ
       kazmap [OPTION]...

Places flight-space points with the mouse on an emulated PC-98 and writes
them to NAME.KAZ (Shift-JIS text) when the space key is pressed. Without a
NAME the program prints its usage text and ends.

The program itself:
  left button      place a point at the pointer
  right button     take the last point back
  space            write NAME.KAZ and end
  Pause or F12     STOP: break without writing (so does Ctrl+C)
  Ctrl+S           pause until the next key

The window's own keys:
)";
  // Matches the hand-written rows above, where "  left button" and its blanks also make 19.
  constexpr std::size_t kKeyColumn = 19;
  for (const WindowKeyRow& row : WindowKeyTable()) {
    AppendHelpEntry(&help, "  " + std::string(row.keys), kKeyColumn, row.does);
  }
  AppendHelpEntry(&help, "  closing", kKeyColumn,
                  "asks, in the window, before it breaks while the program "
                  "edits");
  // Begins with a line end to leave a blank line, unlike the last piece, whose first row continues
  // the option list.
  help += R"(
Options (each sets the setting beside it; an option wins over the
environment, the environment over the configuration file):
)";
  constexpr std::size_t kOptionColumn = 27;
  for (const CommandOption& o : kCommandOptions) {
    // Without a short letter six blanks stand in for "  -h, ", so the long names line up.
    const std::string name = "--" + std::string(o.decl.name);
    AppendHelpEntry(
        &help,
        (o.decl.short_name != 0 ? std::string("  -") + o.decl.short_name + ", "
                                : std::string("      ")) +
            name + std::string(o.value_name),
        kOptionColumn, o.help);
  }
  // A setting added to SettingTable() appears here by itself, with the synopsis and lead its own
  // row makes.
  for (const SettingSpec& decl : SettingTable()) {
    AppendHelpEntry(&help, "      " + decl.Synopsis(), kOptionColumn,
                    decl.HelpLead() + std::string(decl.help));
  }
  help +=
      R"(  --                       ends the options: kazmap -- --help edits --HELP.KAZ

Configuration file: $XDG_CONFIG_HOME/kazmap/kazmap.conf (by default
~/.config/kazmap/kazmap.conf), over the system's in $XDG_CONFIG_DIRS (by
default /etc/xdg/kazmap/kazmap.conf); one "name = value" a line, the name
of an option (scale = 2) or of its variable (KAZMAP_SCALE = 2); "#" begins
a comment line.

Input script (--script): one command a line, one taking effect at each step
of the program: move X Y, press left|right, release left|right,
click left|right, key NAME (a, space, return, esc, f1 ... f10, stop, copy,
shift+f1, ctrl+c, ...), type TEXT, wait N, close. When the script runs out
the run stops with exit status 3.

Exit status: 0 whenever the program ends in one of its own ways (see
--exit-status), 2 for a refused option or setting or a host failure, 3 when
the input script ran out, 128 + N after signal N.

The window's keys, the settings in full and the files: man kazmap.
)";
  return help;
}

}  // namespace kazmap::host
