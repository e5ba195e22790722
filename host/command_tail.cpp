/*
 * Turns the host's UTF-8 words into the Shift-JIS command tail, and separately lists the
 * characters that Shift-JIS cannot hold.
 */
#include "host/command_tail.h"

#include <algorithm>

#include "host/settings.h"
#include "pc98/sjis.h"
#include "pc98/text_plane.h"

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
  // A lead byte at the very end counts as two, so keep can pass the size by one; unclamped, resize
  // would append a NUL.
  sjis.resize(keep > sjis.size() ? sjis.size() : keep);
  return sjis;
}

std::vector<std::string_view> Utf8Characters(std::string_view utf8) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    std::size_t n = b < 0x80    ? 1
                    : b >= 0xF0 ? 4
                    : b >= 0xE0 ? 3
                    : b >= 0xC0 ? 2
                                : 1;
    std::size_t have = 1;
    while (have < n && i + have < utf8.size() &&
           (static_cast<std::uint8_t>(utf8[i + have]) & 0xC0) == 0x80) {
      ++have;
    }
    // A broken sequence gives up its first byte alone, so E3 81 41 becomes three pieces.
    if (have < n) n = 1;
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

std::vector<std::string> CharactersWithoutShiftJis(std::string_view utf8) {
  std::vector<std::string> out;
  for (std::string_view c : Utf8Characters(utf8)) {
    // A real "?" converts to itself and must not be taken for a failed conversion.
    if (c == "?" || pc98::Utf8ToSjis(c) != "?") continue;
    const std::string shown = Quoted(c);
    if (std::find(out.begin(), out.end(), shown) == out.end()) {
      out.push_back(shown);
    }
  }
  return out;
}

}  // namespace kazmap::host
