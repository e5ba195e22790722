// The host's settings, as session/setting_table.h declares them, read
// from the environment (or from any lookup of the same names). A value
// outside its list is refused before the program starts.
#ifndef KAZMAP_SESSION_SETTINGS_H_
#define KAZMAP_SESSION_SETTINGS_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The refusals' quoting, which the readers of the settings use too.
#include "session/quoted_text.h"
#include "session/setting_table.h"

namespace kazmap::host {

struct Settings {
  std::optional<std::string> script;
  std::optional<std::string> dump;
  int lines = 25;
  int colors = 16;
  bool mouse_present = true;
  std::uint8_t dos_major = 3;
  std::uint8_t dos_minor = 30;
  // Host folder of each drive A..Z; empty when the drive does not exist.
  std::array<std::string, 26> drives;
  char current_drive = 'A';
  // The current directory of the current drive, without the drive:
  // "\" or e.g. "\MAPS", in Shift-JIS.
  std::string current_dir = "\\";
  std::optional<std::string> stdin_file;
  std::optional<std::string> stdout_file;
  std::optional<std::string> printer_file;
  // The exit status tells a normal end (0), a run-time error (1) and a break
  // (130) apart; otherwise every end of the program is 0.
  bool exit_detailed = false;
  // Start with the points of NAME.KAZ when it exists.
  bool continue_file = false;
  // Keep a journal of the run's points until it saves (hostfs/run_journal.h),
  // and start with the points of the journal an unsaved run left.
  bool journal = true;
  bool recover = false;
  // Window settings (used by the window front end only).
  int scale = 0;  // 0: the largest that fits
  bool fullscreen = false;
  bool aspect_4_3 = false;
  // How the picture is scaled: whole pixels (nearest) or a whole scale
  // smoothed to fill (sharp); unset, full screen is sharp and a window
  // nearest.
  enum class Filter : std::uint8_t { kUnset, kNearest, kSharp };
  Filter filter = Filter::kUnset;
  // Page Up is ROLL DOWN and Page Down ROLL UP, instead of the other way.
  bool roll_keys_swapped = false;
  // A PNG shown beneath the grid area where the screen is black, how
  // strongly (0 to 100), and whether the path starts shown.
  std::optional<std::string> underlay;
  int underlay_opacity = 100;
  bool path_shown = false;
  // Where the line mode came from, for the line after a run-time error
  // ("KAZMAP_LINES=20", "--lines 20", "lines = 20 at FILE:LINE"); empty
  // when unset. The host fills it in; ReadSettings leaves it empty.
  std::string lines_from;
};

// Reads every setting through `lookup` (the environment, or the options,
// the environment and the files as one; tests supply their own). On a
// refused value returns nothing and sets *error to one line naming the
// variable and the values it takes.
std::optional<Settings> ReadSettings(const VariableLookup& lookup,
                                     const std::string& working_folder,
                                     std::string* error);

// Whether a value has the form its setting takes, wherever it stands, as
// when a higher source overrides it: the refusal ReadSettings would give
// for it (naming the variable), or nothing. Whether a folder it names is
// there (a drive, the dump folder, the current directory's drive) is the
// run's to check, for the value in force.
std::optional<std::string> RefuseSettingValue(std::string_view setting,
                                              const std::string& value);

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_SETTINGS_H_
