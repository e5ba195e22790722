#include "host/command_tail.h"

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
    if (keep + width > 126) break;
    keep += width;
  }
  sjis.resize(keep > sjis.size() ? sjis.size() : keep);
  return sjis;
}

}  // namespace kazmap::host
