#include "session/continue_file.h"

#include "editor/flight_space_format.h"
#include "session/settings.h"

namespace kazmap::host {

ContinueFile FindContinueFile(const pc98::DosFiles& files,
                              const TargetName& target) {
  ContinueFile result;
  const std::string& sjis_name = target.sjis_file;
  result.name = target.file;
  if (target.base.empty()) return result;
  std::string bytes;
  // One byte more than a file may hold, to tell one that is too large.
  const pc98::DosCause cause = files.ReadFile(
      sjis_name, editor::kMaxFlightSpaceFileBytes + 1, &result.found, &bytes);
  if (cause != pc98::DosCause::kNone) {
    // A name the program refuses is refused by the program itself, as it
    // would be without going on; only a file that is there but cannot be
    // read stops the start.
    if (result.found) {
      result.refusal = Quoted(result.name) + ": cannot be read (" +
                       std::string(pc98::CauseName(cause)) + ")";
    } else {
      result.left_to_program = true;
    }
    return result;
  }
  if (!result.found) return result;
  if (bytes.size() > editor::kMaxFlightSpaceFileBytes) {
    result.refusal = Quoted(result.name) + ": larger than " +
                     std::to_string(editor::kMaxFlightSpaceFileBytes) +
                     " bytes, more than a flight-space file holds";
    return result;
  }
  const editor::FlightSpaceContents contents =
      editor::ReadFlightSpaceFile(bytes);
  if (!contents.ok()) {
    const editor::FormatFault& first = contents.faults.front();
    result.refusal = Quoted(result.name) + ":" + std::to_string(first.line) +
                     ": " + first.what;
    return result;
  }
  result.points = contents.points;
  return result;
}

}  // namespace kazmap::host
