/*
 * Holds the host's settings as one table and reads each from its variable into Settings. A row
 * gives the names, the form of the value, where or how it is stored, and its help words;
 * ReadSetting goes by the form and leaves custom rows to readers of their own. Readers answer
 * nothing on success or when the variable is unset, and otherwise a refusal that says what the
 * setting takes. They share the Settings they fill, and the current directory is checked against
 * the drives, so the drives must be read first. The list of names is derived from the table and
 * points into it.
 */
#include "session/setting_table.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

#include "pc98/sjis.h"
#include "pc98/sjis_bytes.h"
#include "session/settings.h"

namespace kazmap::host {

namespace {

// stat follows symbolic links, so a link to a folder counts as one. A path that is missing or
// cannot be looked at gives false.
bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether the dump folder is there to be written, or can be made: a folder
// we may write in, or a path whose nearest existing folder we may write in.
// Otherwise why not, in *why.
bool DumpFolderPossible(const std::string& path, std::string* why) {
  // Climbs from the path to the first part that exists and judges that. With only /home/u there,
  // /home/u/a/b is tried, then /home/u/a, then /home/u, and the last must be a folder open to
  // writing. Nothing is created on the way.
  std::string at = path;
  for (;;) {
    struct stat st;
    if (::stat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        *why = at == path ? "is not a folder"
                          : "cannot be made under the file " + Quoted(at);
        return false;
      }
      // Making an entry in a folder takes both the write and the search permission.
      if (::access(at.c_str(), W_OK | X_OK) != 0) {
        *why = (at == path ? "cannot be written: "
                           : "cannot be made in " + Quoted(at) + ": ") +
               std::string(std::strerror(errno));
        return false;
      }
      return true;
    }
    // Only these two errors mean that climbing may help. ENOTDIR comes up when a part of the path
    // is a file: for /tmp/f/x with a file f, the next round finds f itself and names it in the
    // reason. Other errors, such as a folder that may not be searched, end the check here.
    if (errno != ENOENT && errno != ENOTDIR) {
      *why = std::strerror(errno);
      return false;
    }
    // The folder above, as mkdir -p would make it.
    while (at.size() > 1 && at.back() == '/') at.pop_back();
    const std::size_t slash = at.rfind('/');
    // A relative name without a slash lies in the working folder, so "dumps" goes on with ".".
    if (slash == std::string::npos) {
      at.assign(1, '.');
    } else {
      // The slash is kept only when it is the root's: "/x" becomes "/", while "/a/b" becomes "/a".
      at.resize(slash == 0 ? 1 : slash);
    }
  }
}

// Guards the calls of std::stoi below, which would throw on text without a number and would accept
// a sign or leading spaces. An empty string is refused for the same reason.
bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    // The cast is needed because isdigit is undefined for negative values, which the bytes of
    // non-ASCII text can be where char is signed.
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Keeps an unset variable (nothing) apart from one set to an empty string. The first leaves a
// default alone; the second is a value, which the readers refuse.
std::optional<std::string> Get(const VariableLookup& get,
                               const std::string& variable) {
  const char* v = get(variable.c_str());
  if (v == nullptr) return std::nullopt;
  return std::string(v);
}

// The settings of the custom form, each read by code of its own.

std::optional<std::string> ReadDumpFolder(const SettingSpec&,
                                          const VariableLookup& get,
                                          const std::string&, Settings* s) {
  // Assigned even when the variable is unset, which clears a folder set earlier.
  s->dump = Get(get, "KAZMAP_DUMP");
  if (!s->dump) return std::nullopt;
  if (s->dump->empty()) {
    return "KAZMAP_DUMP: takes the path of a folder for the dumps";
  }
  std::string why;
  // Only asks whether the folder could be made. It can still fail later, so the code that makes it
  // needs its own check.
  if (!DumpFolderPossible(*s->dump, &why)) {
    return "KAZMAP_DUMP: takes a folder for the dumps, or a path where one "
           "can be made; " +
           Quoted(*s->dump) + " " + why;
  }
  return std::nullopt;
}

std::optional<std::string> ReadSystemVersion(const SettingSpec&,
                                             const VariableLookup& get,
                                             const std::string&, Settings* s) {
  const auto v = Get(get, "KAZMAP_DOS_VERSION");
  if (!v) return std::nullopt;
  const auto dot = v->find('.');
  const std::string major = v->substr(0, dot);
  // A version without a point leaves this empty, and AllDigits refuses an empty string, so "3"
  // alone is not taken.
  const std::string minor = dot == std::string::npos ? "" : v->substr(dot + 1);
  // Two digits at most keep both numbers within 99, so neither std::stoi nor the narrowing to
  // eight bits can overflow.
  if (!AllDigits(major) || major.size() > 2 || !AllDigits(minor) ||
      minor.size() > 2) {
    return "KAZMAP_DOS_VERSION: takes MAJOR.MINOR such as 3.30 or 2.10, "
           "not '" +
           Quoted(*v) + "'";
  }
  s->dos_major = static_cast<std::uint8_t>(std::stoi(major));
  // "2.1" is 2.10, as the system writes its versions.
  const int m = std::stoi(minor);
  // The count of digits decides: "2.1" gives 10 and "3.0" gives 0, while "3.05" has two digits and
  // stays 5.
  s->dos_minor = static_cast<std::uint8_t>(minor.size() == 1 ? m * 10 : m);
  return std::nullopt;
}

std::optional<std::string> ReadDrives(const SettingSpec& decl,
                                      const VariableLookup& get,
                                      const std::string& working_folder,
                                      Settings* s) {
  for (int d = 0; d < 26; ++d) {
    // The row's variable is only a prefix here; the letter completes it, as in KAZMAP_DRIVE_C for
    // d = 2.
    const std::string name = std::string(decl.variable) + char('A' + d);
    if (auto v = Get(get, name)) {
      if (v->empty() || !IsFolder(*v)) {
        return name + ": takes an existing host folder, not '" + Quoted(*v) +
               "'";
      }
      s->drives[d] = *v;
    }
  }
  // Drive A alone has a fallback. If the working folder is empty too, A stays without a folder,
  // which ReadCurrentDirectory takes to mean that the drive does not exist.
  if (s->drives[0].empty() && !Get(get, "KAZMAP_DRIVE_A")) {
    s->drives[0] = working_folder;
  }
  return std::nullopt;
}

// Looks up s->drives, so ReadDrives must have filled the same Settings before; the rows of the
// table stand in that order.
std::optional<std::string> ReadCurrentDirectory(const SettingSpec&,
                                                const VariableLookup& get,
                                                const std::string&,
                                                Settings* s) {
  const auto v = Get(get, "KAZMAP_CURDIR");
  if (!v) {
    // Unset is fine only while drive A exists, since the default directory is on it. Without A the
    // user has to name a drive.
    if (!s->drives[0].empty()) return std::nullopt;
    return "KAZMAP_CURDIR: drive A does not exist, so it takes another "
           "drive such as B:\\";
  }
  // Converted and upper-cased before the checks, so that the drive letter may be typed in lower
  // case and the stored directory has the form the machine uses.
  const std::string sjis = pc98::UpperCaseName(pc98::Utf8ToSjis(*v));
  // The order of these tests matters. The length keeps the indexes in range, and a letter in front
  // means that the next two bytes are characters of their own and not the second half of a
  // two-byte one.
  const bool shaped = sjis.size() >= 3 &&
                      std::isalpha(static_cast<unsigned char>(sjis[0])) &&
                      sjis[1] == ':' && sjis[2] == '\\';
  // isalpha depends on the locale, so the letter's number is still held to 0..25 below before it
  // indexes the drives.
  const int d = shaped ? sjis[0] - 'A' : -1;
  if (!shaped || d < 0 || d >= 26 || s->drives[d].empty()) {
    return "KAZMAP_CURDIR: takes a drive that exists and its directory, "
           "such as A:\\ or B:\\MAPS, not '" +
           Quoted(*v) + "'";
  }
  s->current_drive = static_cast<char>('A' + d);
  // Cut after the colon, so the leading backslash stays: "b:\maps" gives drive B and "\MAPS".
  // Whether that directory exists is not looked at here.
  s->current_dir = sjis.substr(2);
  while (s->current_dir.size() > 1 && s->current_dir.back() == '\\') {
    s->current_dir.pop_back();
  }
  return std::nullopt;
}

// Points a second, a decimal number from 0.5 to 100: slow enough to
// follow a long path point by point, fast enough for a glance at its
// whole course.
std::optional<std::string> ReadPreviewSpeed(const SettingSpec&,
                                            const VariableLookup& get,
                                            const std::string&, Settings* s) {
  const auto v = Get(get, "KAZMAP_PREVIEW_SPEED");
  if (!v) return std::nullopt;
  // Digits, and a point and digits after them: at most three and six, so
  // that the value is read exactly enough and nothing overflows.
  const std::size_t point = v->find('.');
  const std::string whole = v->substr(0, point);
  const std::string part =
      point == std::string::npos ? "" : v->substr(point + 1);
  // Stays at -1, below the slowest speed, when the text has the wrong shape, so one range check
  // refuses both kinds of bad value.
  double speed = -1;
  // Digits are needed on both sides of a point: ".5" fails on the empty whole part and "5." on the
  // empty fraction, while "0.5" and "5" pass.
  if (AllDigits(whole) && whole.size() <= 3 &&
      (point == std::string::npos || (AllDigits(part) && part.size() <= 6))) {
    speed = std::stoi(whole);
    double unit = 1;
    // Adds the fraction digit by digit: "2.25" starts at 2, gains 2 tenths to reach 2.2, then 5
    // hundredths to reach 2.25. Unlike strtod, this does not depend on the locale's decimal point.
    for (char c : part) {
      unit /= 10;
      speed += (c - '0') * unit;
    }
  }
  if (speed < kSlowestPreview || speed > kFastestPreview) {
    return "KAZMAP_PREVIEW_SPEED: takes points a second, from 0.5 to 100, "
           "not '" +
           Quoted(*v) + "'";
  }
  s->preview_speed = speed;
  return std::nullopt;
}

// A row of the table, written as option and variable followed by its form
// and words: Row("lines", "KAZMAP_LINES").Choose(...).Default(...)...
struct Row : SettingSpec {
  // The steps below work on a temporary only and hand that same object on, so a row has to be
  // written as one unbroken chain.
  Row(std::string_view option_name, std::string_view variable_name) {
    option = option_name;
    variable = variable_name;
  }
  // The member pointer says which field of Settings receives the path, so ReadSetting can store it
  // without a setter.
  Row&& Path(std::string_view name, std::optional<std::string> Settings::*to,
             std::string_view what) && {
    form = Form::kPath;
    value_name = name;
    path = to;
    path_of = what;
    return std::move(*this);
  }
  // Each choice pairs the text that is typed with a number, and the setter gets the number. The
  // setter is a plain function pointer, so a lambda given here cannot capture anything.
  Row&& Choose(std::vector<SettingChoice> list,
               void (*setter)(Settings&, int)) && {
    form = Form::kChoice;
    choices = std::move(list);
    set = setter;
    return std::move(*this);
  }
  // yes or no (also 1 or 0); the option alone is yes.
  Row&& Switch(std::string_view name, void (*setter)(Settings&, int)) && {
    form = Form::kChoice;
    is_switch = true;
    value_name = name;
    // The false leaves 1 and 0 out of NamedChoices: they are read, but a refusal offers only yes
    // and no.
    choices = {{"yes", 1}, {"no", 0}, {"1", 1, false}, {"0", 0, false}};
    set = setter;
    return std::move(*this);
  }
  // Both ends belong to the range. The count of digits in the upper end also limits how long a
  // typed number may be.
  Row&& Number(int from, int to, void (*setter)(Settings&, int)) && {
    form = Form::kNumber;
    least = from;
    most = to;
    set = setter;
    return std::move(*this);
  }
  Row&& Custom(std::string_view name, CustomReader reader) && {
    form = Form::kCustom;
    value_name = name;
    read_custom = reader;
    return std::move(*this);
  }
  // Turns the option and the variable into prefixes, which MakeSettingNames completes with a
  // letter for each drive.
  Row&& PerDrive() && {
    per_drive = true;
    return std::move(*this);
  }
  Row&& NamesFolder() && {
    names_folder = true;
    return std::move(*this);
  }
  // Words for the reader only. An unset variable leaves the field as Settings holds it, so a
  // change of a default has to be made in both places.
  Row&& Default(std::string_view text) && {
    default_value = text;
    return std::move(*this);
  }
  Row&& Help(std::string_view text) && {
    help = text;
    return std::move(*this);
  }
};

std::vector<SettingSpec> MakeSettingTable() {
  using S = Settings;
  // The vector holds SettingSpec, so only that base part of each Row is kept. Row must therefore
  // add no data of its own.
  return {
      Row("script", "KAZMAP_SCRIPT")
          .Path("FILE", &S::script, "an input script file")
          .Default("unset: a window")
          .Help("run headless, input from FILE"),
      Row("dump", "KAZMAP_DUMP")
          .Custom("DIR", ReadDumpFolder)
          .NamesFolder()
          .Default("unset")
          .Help("write screen.txt, graphics.png, display.png, console.bin, "
                "int33.log and state.txt into DIR when the run ends"),
      Row("lines", "KAZMAP_LINES")
          .Choose({{"25", 25}, {"20", 20}}, [](S& s, int v) { s.lines = v; })
          .Default("`25`")
          .Help("the console's line mode"),
      Row("colors", "KAZMAP_COLORS")
          .Choose({{"16", 16}, {"8", 8}}, [](S& s, int v) { s.colors = v; })
          .Default("`16`")
          .Help("the graphics colour depth"),
      Row("mouse", "KAZMAP_MOUSE")
          .Choose({{"present", 1}, {"none", 0}},
                  [](S& s, int v) { s.mouse_present = v != 0; })
          .Default("`present`")
          .Help("whether a mouse driver answers"),
      Row("dos-version", "KAZMAP_DOS_VERSION")
          .Custom("X.Y", ReadSystemVersion)
          .Default("`3.30`")
          .Help("the system version (3.30)"),
      Row("drive-", "KAZMAP_DRIVE_")
          .Custom("FOLDER", ReadDrives)
          .PerDrive()
          .NamesFolder()
          .Default("A = the working folder")
          .Help("the host folder of a drive (drive A is the working folder "
                "unless set)"),
      Row("curdir", "KAZMAP_CURDIR")
          .Custom("D:\\DIR", ReadCurrentDirectory)
          .Default("`A:\\`")
          .Help("the current drive and directory"),
      Row("stdin", "KAZMAP_STDIN")
          .Path("FILE", &S::stdin_file, "a file")
          .Default("unset")
          .Help("standard input from FILE"),
      Row("stdout", "KAZMAP_STDOUT")
          .Path("FILE", &S::stdout_file, "a file")
          .Default("unset")
          .Help("console output to FILE"),
      Row("printer", "KAZMAP_PRINTER")
          .Path("FILE", &S::printer_file, "a file")
          .Default("unset")
          .Help("the printer of the echo"),
      Row("exit-status", "KAZMAP_EXIT")
          .Choose({{"plain", 0}, {"detailed", 1}},
                  [](S& s, int v) { s.exit_detailed = v != 0; })
          .Default("`plain`")
          .Help("detailed gives 0 after a normal end, 1 after a run-time "
                "error, 130 after a break (plain, the default: 0 for every "
                "end)"),
      Row("continue", "KAZMAP_CONTINUE")
          .Switch("", [](S& s, int v) { s.continue_file = v != 0; })
          .Default("`no`")
          .Help("start with the points of NAME.KAZ when it exists"),
      Row("recover", "KAZMAP_RECOVER")
          .Switch("", [](S& s, int v) { s.recover = v != 0; })
          .Default("`no`")
          .Help("start with the points of NAME's run that ended unsaved, "
                "from its journal"),
      Row("journal", "KAZMAP_JOURNAL")
          .Choose({{"yes", 1}, {"no", 0}},
                  [](S& s, int v) { s.journal = v != 0; })
          .Default("`yes`")
          .Help("keep each point placed or taken back in a journal until the "
                "run saves (in $XDG_STATE_HOME/kazmap)"),
      Row("scale", "KAZMAP_SCALE")
          .Number(1, 8, [](S& s, int v) { s.scale = v; })
          .Default("the largest that fits the desktop")
          .Help("the window's scale"),
      Row("fullscreen", "KAZMAP_FULLSCREEN")
          .Switch("[=yes|no]", [](S& s, int v) { s.fullscreen = v != 0; })
          .Default("`no`")
          .Help("start in full screen"),
      Row("aspect", "KAZMAP_ASPECT")
          .Choose({{"square", 0}, {"4:3", 1}},
                  [](S& s, int v) { s.aspect_4_3 = v != 0; })
          .Default("`square`")
          .Help("square pixels or a 4:3 picture"),
      Row("filter", "KAZMAP_FILTER")
          .Choose({{"nearest", static_cast<int>(S::Filter::kNearest)},
                   {"sharp", static_cast<int>(S::Filter::kSharp)}},
                  [](S& s, int v) { s.filter = static_cast<S::Filter>(v); })
          .Default("`nearest` in a window, `sharp` in full screen")
          .Help("whole pixels, or the largest whole scale smoothed to fill "
                "(full screen: sharp unless set)"),
      Row("roll-keys", "KAZMAP_ROLL_KEYS")
          .Choose({{"normal", 0}, {"swap", 1}},
                  [](S& s, int v) { s.roll_keys_swapped = v != 0; })
          .Default("`normal`")
          .Help("Page Up is ROLL UP and Page Down ROLL DOWN, or the other way "
                "round (swap)"),
      Row("underlay", "KAZMAP_UNDERLAY")
          .Path("PICTURE", &S::underlay, "a PNG picture")
          .Default("unset")
          .Help("a PNG shown beneath the grid where the screen is black "
                "(window only)"),
      Row("underlay-opacity", "KAZMAP_UNDERLAY_OPACITY")
          .Number(0, 100, [](S& s, int v) { s.underlay_opacity = v; })
          .Default("`100`")
          .Help("how strongly (100)"),
      Row("path", "KAZMAP_PATH")
          .Switch("", [](S& s, int v) { s.path_shown = v != 0; })
          .Default("`no`")
          .Help("start with the points' path, rings and order numbers drawn "
                "over the picture"),
      Row("preview-speed", "KAZMAP_PREVIEW_SPEED")
          .Custom("0.5..100", ReadPreviewSpeed)
          .Default("`4`")
          .Help("how many points a second the preview's marker passes "
                "(Ctrl+Shift+F11 plays the path)"),
  };
}

std::vector<SettingName> MakeSettingNames() {
  std::vector<SettingName> names;
  // Taken by reference, because the address of the row goes into the list; the address of a copy
  // would dangle after the loop.
  for (const SettingSpec& decl : SettingTable()) {
    if (!decl.per_drive) {
      names.push_back(
          {std::string(decl.option), std::string(decl.variable), &decl});
    }
  }
  // A second pass puts the names with drive letters after all the plain ones.
  for (const SettingSpec& decl : SettingTable()) {
    if (!decl.per_drive) continue;
    // Gives 26 names for the one row, from drive-a with KAZMAP_DRIVE_A to drive-z with
    // KAZMAP_DRIVE_Z. Subtracting 32 turns a small ASCII letter into its capital.
    for (char d = 'a'; d <= 'z'; ++d) {
      names.push_back({std::string(decl.option) + d,
                       std::string(decl.variable) + static_cast<char>(d - 32),
                       &decl});
    }
  }
  return names;
}

}  // namespace

std::vector<std::string_view> SettingSpec::NamedChoices() const {
  std::vector<std::string_view> named;
  for (const SettingChoice& c : choices) {
    if (c.named) named.push_back(c.value);
  }
  return named;
}

std::string SettingSpec::Synopsis() const {
  const std::string name = "--" + std::string(option);
  if (per_drive) {
    return name + "a " + std::string(value_name) + " ... " + name + "z " +
           std::string(value_name);
  }
  // Must come before the switch on the form: a switch is stored as a choice and would otherwise be
  // shown as needing yes or no after it.
  if (is_switch) return name + std::string(value_name);
  switch (form) {
    case Form::kChoice: {
      std::string list;
      for (std::string_view v : NamedChoices()) {
        list += (list.empty() ? "" : "|") + std::string(v);
      }
      return name + " " + list;
    }
    case Form::kNumber:
      return name + " " + std::to_string(least) + ".." + std::to_string(most);
    case Form::kPath:
    case Form::kCustom:
      break;
  }
  return name + " " + std::string(value_name);
}

std::string SettingSpec::HelpLead() const {
  if (per_drive) return std::string(variable) + "A ... _Z: ";
  // A switch without a value name has help that describes what yes does, hence
  // "KAZMAP_CONTINUE=yes: ". KAZMAP_FULLSCREEN has a value name and gets the plain colon.
  return std::string(variable) +
         (is_switch && value_name.empty() ? "=yes: " : ": ");
}

const std::vector<SettingSpec>& SettingTable() {
  // Built on the first call and not changed afterwards, so references and pointers to its rows
  // stay good until the program exits.
  static const std::vector<SettingSpec> table = MakeSettingTable();
  return table;
}

const std::vector<SettingName>& SettingNames() {
  // Building the names calls SettingTable, so the table is complete first and, as statics go in
  // reverse order, is destroyed after them.
  static const std::vector<SettingName> names = MakeSettingNames();
  return names;
}

// Takes either name, in its exact case and without the leading dashes. A bare "drive-" is not
// found, since only the names completed with a letter are in the list.
const SettingName* FindSetting(std::string_view name) {
  for (const SettingName& n : SettingNames()) {
    if (n.option == name || n.variable == name) return &n;
  }
  return nullptr;
}

std::optional<std::string> ReadSetting(const SettingSpec& decl,
                                       const VariableLookup& get,
                                       const std::string& working_folder,
                                       Settings* settings) {
  // Comes before the common lookup because a custom reader does its own: the drives' row has only
  // a prefix for a variable, which would look unset here.
  if (decl.form == SettingSpec::Form::kCustom) {
    return decl.read_custom(decl, get, working_folder, settings);
  }
  const std::string variable(decl.variable);
  const auto value = Get(get, variable);
  if (!value) return std::nullopt;
  const std::string takes = variable + ": takes ";
  switch (decl.form) {
    case SettingSpec::Form::kPath:
      // Only an empty path is refused. Whether the file can be opened is left to the code that
      // uses it.
      if (value->empty())
        return takes + "the path of " + std::string(decl.path_of);
      settings->*decl.path = *value;
      return std::nullopt;
    case SettingSpec::Form::kChoice: {
      for (const SettingChoice& c : decl.choices) {
        // The text must match exactly, so "YES" is refused where "yes" is taken.
        if (c.value == *value) {
          decl.set(*settings, c.meaning);
          return std::nullopt;
        }
      }
      const std::vector<std::string_view> named = decl.NamedChoices();
      std::string list;
      // Joins the choices as a sentence would: two give "25 or 20", three would give "a, b or c".
      // The result reads "KAZMAP_LINES: takes 25 or 20, not '30'".
      for (std::size_t i = 0; i < named.size(); ++i) {
        list += (i == 0                  ? ""
                 : i + 1 == named.size() ? " or "
                                         : ", ") +
                std::string(named[i]);
      }
      return takes + list + ", not '" + Quoted(*value) + "'";
    }
    case SettingSpec::Form::kNumber:
      // No more digits than the largest value has, so that none overflows.
      if (AllDigits(*value) &&
          value->size() <= std::to_string(decl.most).size()) {
        // For the range 0 to 100, "007" passes as 7, "0100" has already failed on its four digits,
        // and "101" fails on the range below. A minus sign is not a digit, so negative numbers
        // never get here.
        const int n = std::stoi(*value);
        if (n >= decl.least && n <= decl.most) {
          decl.set(*settings, n);
          return std::nullopt;
        }
      }
      return takes + "a whole number from " + std::to_string(decl.least) +
             " to " + std::to_string(decl.most) + ", not '" + Quoted(*value) +
             "'";
    // Custom rows have already returned above; the case is listed so that the switch names each
    // form.
    case SettingSpec::Form::kCustom:
      break;
  }
  return std::nullopt;
}

}  // namespace kazmap::host
