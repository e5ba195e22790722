// The dumps that describe a finished run, written into one folder.
#ifndef KAZMAP_RUN_DUMPS_H_
#define KAZMAP_RUN_DUMPS_H_

#include <cstdio>
#include <memory>
#include <string>

#include "pc98/machine.h"

namespace kazmap::host {

// The text plane as UTF-8 lines, one a row, each the row's 80 columns.
std::string ScreenText(const pc98::Machine& m);

// The key=value lines of state.txt; ending is "normal", "break", "error N"
// or "script-ended".
std::string StateText(const pc98::Machine& m, const std::string& ending);

// The dumps that grow with the run, int33.log and console.bin, written to
// their files as they grow, so that memory stays the same however long the
// run lasts. Open makes the folder (before the program starts) and the two
// files; Attach hands the machine sinks into them.
class DumpLogs {
 public:
  static std::unique_ptr<DumpLogs> Open(const std::string& folder,
                                        std::string* error);
  ~DumpLogs();
  DumpLogs(const DumpLogs&) = delete;
  DumpLogs& operator=(const DumpLogs&) = delete;

  // The machine's INT 33h log (switched on) and console record go here.
  void Attach(pc98::Machine& m);
  // Writes out what is buffered and closes both files; false with a
  // message in *error when a write failed.
  bool Close(std::string* error);

 private:
  explicit DumpLogs(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;
  pc98::Machine* machine_ = nullptr;
  std::FILE* int33_ = nullptr;
  std::FILE* console_ = nullptr;
};

// Makes the folder and every folder above it that is missing; false with a
// message in *error when it cannot, or when the path is no folder.
bool MakeFolder(const std::string& folder, std::string* error);

// Writes screen.txt, graphics.png, display.png, state.txt, and console.bin
// and int33.log unless they went to their files as they grew (DumpLogs),
// into folder (made if missing). On failure returns false with a message
// in *error.
bool WriteDumps(const pc98::Machine& m, const std::string& ending,
                const std::string& folder, std::string* error);

// Rows 1 to the cursor's row without trailing blanks and without empty rows
// at the end: what the system prompt would continue below.
std::string ScreenForTerminal(const pc98::Machine& m);

}  // namespace kazmap::host

#endif  // KAZMAP_RUN_DUMPS_H_
