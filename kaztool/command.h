// The kaztool command line: check, show, export, import and transform of
// flight-space files, and recover of a journal. main() only hands the
// words over.
#ifndef KAZMAP_KAZTOOL_COMMAND_H_
#define KAZMAP_KAZTOOL_COMMAND_H_

#include <ostream>
#include <string>
#include <vector>

namespace kazmap::kaztool {

// Exit statuses.
inline constexpr int kOk = 0;
inline constexpr int kRefused = 1;  // a file did not check, an input refused
inline constexpr int kUsage =
    2;  // a usage error, a file unreadable or unwritable

// Runs the command given by args (the words after the program's name),
// writing results to out and messages to err; returns the exit status.
int RunKaztool(const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err);

}  // namespace kazmap::kaztool

#endif  // KAZMAP_KAZTOOL_COMMAND_H_
