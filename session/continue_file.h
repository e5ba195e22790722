// Going on with a saved file: NAME.KAZ found on its drive with the
// program's own name rules and read and checked as the program writes such
// files. The session hands its points to the program as the user would
// place them, before any other input (Session::Continue).
#ifndef KAZMAP_SESSION_CONTINUE_FILE_H_
#define KAZMAP_SESSION_CONTINUE_FILE_H_

#include <string>
#include <vector>

#include "editor/point_list.h"
#include "pc98/dos_files.h"
#include "session/command_tail.h"

namespace kazmap::host {

// What looking for the file to go on with found.
struct ContinueFile {
  bool found = false;  // NAME.KAZ exists on its drive
  std::string name;    // its name as the program spells it (UTF-8)
  std::vector<editor::Point> points;
  // Why it cannot be continued, one line ("NAME.KAZ:3: ..."); empty when
  // it can, or when there is none.
  std::string refusal;
  // The program refuses the name itself (a name it cannot take, a link
  // that leads out of the drive) and says why when it runs.
  bool left_to_program = false;

  // A name the program can write whose file is not there yet: the program
  // starts with no points.
  bool starts_new() const {
    return !found && !left_to_program && !name.empty() && name != ".KAZ";
  }
};

// Looks for the file the program writes for the name on these drives.
ContinueFile FindContinueFile(const pc98::DosFiles& files,
                              const TargetName& target);

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_CONTINUE_FILE_H_
