// The command tail the program sees: the host's words joined as a shell on
// the original system would hand them over.
#ifndef KAZMAP_HOST_COMMAND_TAIL_H_
#define KAZMAP_HOST_COMMAND_TAIL_H_

#include <string>
#include <vector>

namespace kazmap::host {

// A blank followed by the words joined by single blanks, in Shift-JIS
// ("?" for a character without a Shift-JIS form), cut to 126 bytes, never
// between the two bytes of a double-byte character. No words: empty.
std::string FormCommandTail(const std::vector<std::string>& utf8_words);

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_COMMAND_TAIL_H_
