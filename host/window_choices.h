// The window's small decisions, apart from SDL: the title it shows and
// what closing it means.
#ifndef KAZMAP_HOST_WINDOW_CHOICES_H_
#define KAZMAP_HOST_WINDOW_CHOICES_H_

#include <cstdint>
#include <string>

#include "pc98/machine.h"

namespace kazmap::host {

// "KAZMAP — NAME.KAZ": the file the program will write for the machine's
// command tail (the base name as the program reads and upper-cases it, and
// ".KAZ"), in UTF-8; plain "KAZMAP" when the tail holds no name.
std::string WindowTitle(const pc98::Machine& machine);
// The title for a moment after a screenshot: the title and the file saved.
std::string SavedTitle(const std::string& title, const std::string& file);

// Closing the window. At the key prompt it is the keystroke the prompt
// waits for; otherwise the program is still editing and its points are not
// written, so the user is asked first, and only a break asked for breaks.
enum class CloseAnswer : std::uint8_t {
  kNotAsked,     // the question has not been put yet
  kKeepEditing,  // "Keep editing", or the question put away unanswered
  kBreak,        // "Break without saving"
  kNoQuestion,   // the question could not be shown: close as without it
};
enum class CloseStep : std::uint8_t {
  kAsk,      // put the question, then decide again with its answer
  kDeliver,  // hand the machine the close (STOP, or the prompt's key)
  kDrop,     // nothing happens
};
CloseStep DecideClose(bool awaiting_key, CloseAnswer answer);

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_WINDOW_CHOICES_H_
