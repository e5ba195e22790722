// The command tail the program sees: the host's words joined as a shell on
// the original system would hand them over; and the name the program takes
// from it, worked out by the host that formed it rather than read back out
// of the machine.
#ifndef KAZMAP_SESSION_COMMAND_TAIL_H_
#define KAZMAP_SESSION_COMMAND_TAIL_H_

#include <string>
#include <string_view>
#include <vector>

namespace kazmap::host {

// A blank followed by the words joined by single blanks, in Shift-JIS
// ("?" for a character without a Shift-JIS form), cut to 126 bytes, never
// between the two bytes of a double-byte character. No words: empty.
std::string FormCommandTail(const std::vector<std::string>& utf8_words);

// The name the program reads from its command tail and the file it writes
// for it, by the program's own rules: the base name with leading blanks
// skipped and letters upper-cased, then ".KAZ".
struct TargetName {
  // Shift-JIS, as the program reads it; empty when the tail holds no name
  // (the program then shows its usage text).
  std::string base;
  // NAME.KAZ in Shift-JIS (".KAZ" without a name), and the same in UTF-8.
  std::string sjis_file;
  std::string file;
};

// The name for the tail FormCommandTail makes of the words.
TargetName TargetNameFor(const std::vector<std::string>& utf8_words);

// The characters of the text (UTF-8) that have no Shift-JIS form and so
// become "?" in the tail, each once, in the order they first appear; a
// byte sequence that is no UTF-8 character shows as \xNN.
std::vector<std::string> CharactersWithoutShiftJis(std::string_view utf8);

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_COMMAND_TAIL_H_
