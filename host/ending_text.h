// What the terminal is told, in English, after the program ended in an
// error or a break, or showed its usage text: one line beside the
// program's own Japanese screen and console, which stay as they are.
#ifndef KAZMAP_HOST_ENDING_TEXT_H_
#define KAZMAP_HOST_ENDING_TEXT_H_

#include <string>

#include "platform/runtime.h"

namespace kazmap::host {

// The line for a run-time error or a break (without "kazmap: " and the
// line end); empty for a normal end. `file_name` is the file the program
// would write (UTF-8), for the file errors; `lines_from` the setting that
// chose the 20-line console, as the user gave it (Settings::lines_from).
std::string EndingLine(const platform::Ending& ending,
                       const std::string& file_name,
                       const std::string& lines_from = "");

// The line after the usage text.
std::string UsageLine();

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_ENDING_TEXT_H_
