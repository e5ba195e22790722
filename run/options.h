// The host's command line and configuration file: host options before the
// program's words, each long option standing for one setting of
// session/setting_table.h, and `name = value` lines in
// $XDG_CONFIG_HOME/kazmap/kazmap.conf for the same settings. An option wins
// over the environment, the environment over the file; ReadSettings sees the
// three as one lookup.
#ifndef KAZMAP_RUN_OPTIONS_H_
#define KAZMAP_RUN_OPTIONS_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kazmap::host {

// Where a setting's value came from, for the line that refuses it.
struct SettingSource {
  enum class Kind : std::uint8_t { kEnvironment, kOption, kFile };
  Kind kind = Kind::kEnvironment;
  std::string where;  // the option as given ("--lines"), or "FILE:LINE"
};

struct SettingValue {
  std::string value;
  SettingSource source;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  // How a launcher starts kazmap: the start screen (--choose), with its
  // name field first (--choose=new), going on with the last map at once
  // (--choose=last); or going on with one map (--open PATH, also --choose
  // PATH as a desktop entry's %f gives it).
  enum class Launch : std::uint8_t {
    kNone,
    kChoose,
    kChooseNew,
    kChooseLast,
    kOpen
  };
  Launch launch = Launch::kNone;
  std::string open_path;  // kOpen: the .KAZ file
  bool from_launcher() const { return launch != Launch::kNone; }
  // The settings the options give, by variable name.
  std::map<std::string, SettingValue> settings;
  // The words after the options: the command tail.
  std::vector<std::string> words;
};

// Reads the options at the front of the arguments (argv without the
// program's name): --help or -h, --version, --choose[=new|last], --open
// PATH, a long option per setting as `--name VALUE` or `--name=VALUE`, and
// `--`, which ends the options. The first word that does not begin with
// "-" ends them too; it and the words after it are the command tail as
// they stand, except after --choose and --open, which take no tail:
// --choose takes one word at most, the map to open. Any other word that
// begins
// with "-" before that is refused, as is a value its setting does not take
// (even one a later option overrides): nothing, with one line in *error.
std::optional<CommandLine> ParseCommandLine(
    const std::vector<std::string>& args, std::string* error);

// Reads the lines of a configuration file: blank lines and lines starting
// with "#" skipped, every other line `name = value` with the name of an
// option ("lines") or of its variable ("KAZMAP_LINES"); the value runs to
// the end of the line, blanks around it dropped. A line that is neither, or
// a value its setting does not take (even where a later line, the
// environment or an option overrides it), is refused: nothing, with one
// line naming `file` and the line number.
std::optional<std::map<std::string, SettingValue>> ParseConfigFile(
    std::string_view text, const std::string& file, std::string* error);

// Refuses a variable of the environment whose value its setting does not
// take, even where an option overrides it: one line in *error.
bool CheckEnvironment(const std::function<const char*(const char*)>& getenv_fn,
                      std::string* error);

// The configuration file's path: $XDG_CONFIG_HOME/kazmap/kazmap.conf, or
// $HOME/.config/kazmap/kazmap.conf; empty when neither is set.
std::string UserConfigFilePath(
    const std::function<const char*(const char*)>& getenv_fn);

// Every configuration file, as the base-directory convention orders them,
// the least important first: kazmap/kazmap.conf in each folder of
// $XDG_CONFIG_DIRS (by default /etc/xdg), its last folder first, then the
// user's (UserConfigFilePath). A setting in a later file wins over an earlier
// one; relative folders are passed over.
std::vector<std::string> ConfigFilePaths(
    const std::function<const char*(const char*)>& getenv_fn);

// The settings as one lookup: options over the environment over the file.
class SettingLookup {
 public:
  SettingLookup(std::map<std::string, SettingValue> options,
                std::function<const char*(const char*)> environment,
                std::map<std::string, SettingValue> file)
      : options_(std::move(options)),
        environment_(std::move(environment)),
        file_(std::move(file)) {}

  // The value of the variable, or nullptr when no source sets it.
  const char* Get(const char* name) const;
  // Where the value of the variable comes from.
  SettingSource SourceOf(const std::string& name) const;
  // The variable's value as its source gives it, for a message:
  // "KAZMAP_LINES=20", "--lines 20" or "lines = 20 at FILE:LINE"; empty
  // when no source sets it.
  std::string Describe(const std::string& name) const;
  // A refusal of ReadSettings (which names the variable first, as in
  // "KAZMAP_LINES: takes 25 or 20, not '3'") told in the words of the
  // source the value came from: "--lines: takes ...", "FILE:3: lines:
  // takes ...".
  std::string Explain(const std::string& refusal) const;

 private:
  std::map<std::string, SettingValue> options_;
  std::function<const char*(const char*)> environment_;
  std::map<std::string, SettingValue> file_;
};

// The English summary that --help prints: the window's keys from the key
// table, the options from the setting table.
std::string HelpText();
// What --version prints, as GNU tools print it: "PROGRAM VERSION", the
// copyright line and the licence (no line end after the last line).
std::string VersionText(std::string_view program, std::string_view version);
// kazmap's.
std::string VersionText();

}  // namespace kazmap::host

#endif  // KAZMAP_RUN_OPTIONS_H_
