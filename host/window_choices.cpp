/*
 * Builds the title texts from the machine's command tail and maps a close request to its next
 * step. The functions keep no state, so after kAsk the caller must call DecideClose again with the
 * answer.
 */
#include "host/window_choices.h"

#include "editor/editor.h"
#include "editor/flight_space_format.h"
#include "pc98/sjis.h"

namespace kazmap::host {

namespace {

constexpr const char* kName = "KAZMAP";
constexpr const char* kDash = " \u2014 ";

}  // namespace

std::string WindowTitle(const pc98::Machine& machine) {
  const std::string base = editor::ReadCommandTail(machine.dos.psp());
  if (base.empty()) return kName;
  // The name becomes UTF-8 only after the file name is complete.
  return std::string(kName) + kDash +
         pc98::SjisToUtf8(editor::FlightSpaceFileName(base));
}

std::string SavedTitle(const std::string& title, const std::string& file) {
  return title + kDash + "saved " + file;
}

CloseStep DecideClose(bool awaiting_key, CloseAnswer answer) {
  // Tested first, so a waiting prompt overrides even kKeepEditing.
  if (awaiting_key) return CloseStep::kDeliver;
  switch (answer) {
    case CloseAnswer::kNotAsked:
      return CloseStep::kAsk;
    case CloseAnswer::kKeepEditing:
      return CloseStep::kDrop;
    case CloseAnswer::kBreak:
    case CloseAnswer::kNoQuestion:
      return CloseStep::kDeliver;
  }
  return CloseStep::kDeliver;
}

}  // namespace kazmap::host
