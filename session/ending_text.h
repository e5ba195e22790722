// What the terminal is told, in English, after the program ended in an
// error or a break, or showed its usage text: one line beside the
// program's own Japanese screen and console, which stay as they are.
#ifndef KAZMAP_SESSION_ENDING_TEXT_H_
#define KAZMAP_SESSION_ENDING_TEXT_H_

#include <string>
#include <vector>

#include "platform/runtime.h"

namespace kazmap::host {

// What the line may say of the run besides its ending.
struct EndingContext {
  // The file the program would write (UTF-8), for the file errors.
  std::string file_name;
  // Whether a mouse driver answered: error 68 is then the drive's.
  bool mouse_present = true;
  // The words of the command line after the options, for the hints: a
  // word starting with "--" after the name, a character without a
  // Shift-JIS form.
  std::vector<std::string> words;
  // The setting that chose the 20-line console, as the user gave it
  // (Settings::lines_from), for error 5.
  std::string lines_from;
};

// The line for a run-time error or a break (without "kazmap: " and the
// line end); empty for a normal end.
std::string EndingLine(const platform::Ending& ending,
                       const EndingContext& context);

// The line after the usage text.
std::string UsageLine();

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_ENDING_TEXT_H_
