// Every host setting, declared once: its long option (also its name in a
// configuration file), its variable, the values it takes, its default, its
// words in --help, and how its value is read into Settings. The option
// parser, the readers of the environment and of the configuration files,
// and --help all come from this table; a test holds the README's and the
// manual page's tables to it.
#ifndef KAZMAP_SESSION_SETTING_TABLE_H_
#define KAZMAP_SESSION_SETTING_TABLE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kazmap::host {

struct Settings;

// The preview's speed, in points a second: what --preview-speed takes.
inline constexpr double kSlowestPreview = 0.5;
inline constexpr double kFastestPreview = 100;

// Where the settings are read from: a variable's value, or nullptr when it
// is not set (the environment, or the options, the environment and the
// files as one).
using VariableLookup = std::function<const char*(const char*)>;

// One of the values of a setting that takes a list.
struct SettingChoice {
  std::string_view value;  // as given: "25", "sharp"
  int meaning = 0;         // what the setting's setter is handed
  // Named in --help and in the refusal; the "1" and "0" that a switch
  // also takes for yes and no are not.
  bool named = true;
};

struct SettingSpec {
  enum class Form : std::uint8_t {
    kPath,    // a path; only an empty one is refused
    kChoice,  // one of `choices`
    kNumber,  // a whole number from `least` to `most`
    kCustom,  // read by `read_custom`
  };
  // Reads a setting of the kCustom form (a drive's row: all 26) into
  // *settings: the refusal, naming the variable, or nothing.
  using CustomReader = std::optional<std::string> (*)(
      const SettingSpec& decl, const VariableLookup& get,
      const std::string& working_folder, Settings* settings);

  Form form = Form::kCustom;
  // The long option and the name in a file ("lines"), and the variable
  // ("KAZMAP_LINES"). A drive's row holds the stems ("drive-",
  // "KAZMAP_DRIVE_") that each drive's letter ends.
  std::string_view option;
  std::string_view variable;
  // One setting a drive, A to Z: --drive-a ... --drive-z.
  bool per_drive = false;
  // The option alone means yes; a value is given only as --name=VALUE.
  bool is_switch = false;
  // Names a folder, which the run looks for only for the value in force.
  bool names_folder = false;
  // The value's name in --help where it is no list or range ("FILE",
  // "DIR"); for a switch, "[=yes|no]" or nothing.
  std::string_view value_name;
  std::vector<SettingChoice> choices;  // kChoice
  int least = 0;                       // kNumber
  int most = 0;
  std::string_view path_of;  // kPath: what it takes ("a file")
  std::optional<std::string> Settings::*path = nullptr;    // kPath
  void (*set)(Settings& settings, int meaning) = nullptr;  // kChoice, kNumber
  CustomReader read_custom = nullptr;                      // kCustom
  // The default as the settings tables give it ("`25`", "unset"), and
  // the words --help gives after the variable.
  std::string_view default_value;
  std::string_view help;

  // The option as --help writes it with its value: "--lines 25|20",
  // "--script FILE", "--path"; a drive's row: "--drive-a FOLDER ...
  // --drive-z FOLDER".
  std::string Synopsis() const;
  // Where --help's words begin: "KAZMAP_LINES: ", "KAZMAP_PATH=yes: " for
  // a switch that takes no written value, "KAZMAP_DRIVE_A ... _Z: ".
  std::string HelpLead() const;
  // The named values, in order.
  std::vector<std::string_view> NamedChoices() const;
};

// Every setting, in the order in which --help lists them and they are read.
const std::vector<SettingSpec>& SettingTable();

// One option and variable of a setting; a drive's row gives 26.
struct SettingName {
  std::string option;    // "drive-b"
  std::string variable;  // "KAZMAP_DRIVE_B"
  const SettingSpec* decl = nullptr;
};
// Every setting's names: the single settings' in the table's order, then
// the drives'.
const std::vector<SettingName>& SettingNames();
// The setting named by an option ("lines", "drive-b") or a variable
// ("KAZMAP_LINES"), or nullptr.
const SettingName* FindSetting(std::string_view name);

// Reads one setting from `get` into *settings: the refusal (one line,
// naming the variable), or nothing.
std::optional<std::string> ReadSetting(const SettingSpec& decl,
                                       const VariableLookup& get,
                                       const std::string& working_folder,
                                       Settings* settings);

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_SETTING_TABLE_H_
