// How a one-line message shows the outside text it quotes (a value, a
// line, an option, a path): every refusal of kazmap and kaztool does so.
#ifndef KAZMAP_SESSION_QUOTED_TEXT_H_
#define KAZMAP_SESSION_QUOTED_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kazmap::host {

// The message as one line on a terminal: a control byte of a refused value
// (a line feed, an escape) is shown as \xNN instead.
std::string OneLine(const std::string& message);

// Input quoted in a message: control bytes (ESC, C1 controls) and bytes
// that are no UTF-8 shown as \xNN, a byte-order mark (U+FEFF, which no
// terminal shows) as "<byte-order mark>", and cut after kQuotedCharacters
// characters with "...". Every piece of outside text a refusal of either
// command quotes goes through it.
inline constexpr std::size_t kQuotedCharacters = 80;
std::string Quoted(std::string_view input);
// The same escapes without the cut: for a name given on the command line
// that a listing shows whole (kaztool check's fault lines).
std::string Escaped(std::string_view input);

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_QUOTED_TEXT_H_
