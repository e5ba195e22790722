// The lines kazmap writes on the user's terminal, through C's standard
// streams: standard error unbuffered, each call one write, and standard
// output buffered until it is flushed, as the C++ streams tied to them
// write. The C++ stream library is left out of the program: linked into
// it, its locale and stream set-up would be most of a short run's start
// and some hundreds of kilobytes of the program's pages.
#ifndef KAZMAP_RUN_TERMINAL_TEXT_H_
#define KAZMAP_RUN_TERMINAL_TEXT_H_

#include <initializer_list>
#include <string_view>

namespace kazmap::host {

// Writes one line on standard error in one write: "kazmap: ", the parts
// one after the other, and the line's end.
void WriteError(std::initializer_list<std::string_view> parts);

// Writes `text` on standard output and flushes it; returns whether all of
// it was written.
bool WriteOutput(std::string_view text);

}  // namespace kazmap::host

#endif  // KAZMAP_RUN_TERMINAL_TEXT_H_
