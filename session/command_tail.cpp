/*
 * Turns the host's UTF-8 words into the Shift-JIS command tail and derives the target's names from
 * it. TargetNameFor runs the tail through a DosSystem of its own and the editor's reader, so cuts
 * and replaced characters show in the name too.
 */
#include "session/command_tail.h"

#include <algorithm>

#include "editor/editor.h"
#include "editor/flight_space_format.h"
#include "pc98/dos_system.h"
#include "pc98/sjis.h"
#include "pc98/text_plane.h"
#include "pc98/utf8.h"
#include "session/settings.h"

namespace kazmap::host {

std::string FormCommandTail(const std::vector<std::string>& utf8_words) {
  if (utf8_words.empty()) return {};
  std::string joined;
  for (const std::string& w : utf8_words) {
    joined += ' ';
    joined += w;
  }
  std::string sjis = pc98::Utf8ToSjis(joined);
  std::size_t keep = 0;
  while (keep < sjis.size()) {
    const auto b = static_cast<std::uint8_t>(sjis[keep]);
    const std::size_t width = pc98::IsLeadByte(b) ? 2 : 1;
    // With 125 bytes kept, a double-byte character would make 127, so the tail ends at 125.
    if (keep + width > 126) break;
    keep += width;
  }
  // A lead byte at the very end counts as two, which can take keep one past the size; resizing to
  // that would add a zero byte.
  sjis.resize(keep > sjis.size() ? sjis.size() : keep);
  return sjis;
}

TargetName TargetNameFor(const std::vector<std::string>& utf8_words) {
  // The program's own reader over a prefix holding the tail, as the
  // machine's would hold it.
  pc98::DosSystem dos;
  dos.SetCommandTail(FormCommandTail(utf8_words));
  TargetName name;
  name.base = editor::ReadCommandTail(dos.psp());
  name.sjis_file = editor::FlightSpaceFileName(name.base);
  name.file = pc98::SjisToUtf8(name.sjis_file);
  return name;
}

std::vector<std::string> CharactersWithoutShiftJis(std::string_view utf8) {
  std::vector<std::string> out;
  for (std::string_view c : pc98::Utf8Characters(utf8)) {
    // A real "?" converts to itself and must not count as a character without a form.
    if (c == "?" || pc98::Utf8ToSjis(c) != "?") continue;
    const std::string shown = Quoted(c);
    if (std::find(out.begin(), out.end(), shown) == out.end()) {
      out.push_back(shown);
    }
  }
  return out;
}

}  // namespace kazmap::host
