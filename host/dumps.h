// The dumps that describe a finished run, written into one folder.
#ifndef KAZMAP_HOST_DUMPS_H_
#define KAZMAP_HOST_DUMPS_H_

#include <string>

#include "pc98/machine.h"

namespace kazmap::host {

// The text plane as UTF-8 lines, one a row, each the row's 80 columns.
std::string ScreenText(const pc98::Machine& m);

// The key=value lines of state.txt; ending is "normal", "break", "error N"
// or "script-ended".
std::string StateText(const pc98::Machine& m, const std::string& ending);

// Writes screen.txt, graphics.png, display.png, console.bin, int33.log and
// state.txt into folder (made if missing). On failure returns false with
// a message in *error.
bool WriteDumps(const pc98::Machine& m, const std::string& ending,
                const std::string& folder, std::string* error);

// Rows 1 to the cursor's row without trailing blanks and without empty rows
// at the end: what the system prompt would continue below.
std::string ScreenForTerminal(const pc98::Machine& m);

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_DUMPS_H_
