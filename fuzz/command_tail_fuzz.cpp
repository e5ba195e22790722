// Fuzzes the command tail: the host's words made into a tail, the tail in
// the program segment prefix, and the base name read back from it.
//
// Input: byte 0 picks the form. Even: the prefix is written directly, byte
// 1 filling it and bytes 2 on placed from offset 0x80 (so tails with no
// end mark are reached too). Odd: bytes 1 on are the host's words, split at
// line feeds, going through the way the host forms a tail.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor.h"
#include "fuzz/fuzz_support.h"
#include "pc98/dos_system.h"
#include "pc98/sjis.h"
#include "pc98/text_plane.h"
#include "session/command_tail.h"

namespace {

using Psp = std::array<std::uint8_t, 256>;
constexpr std::size_t kTailStart = 0x81;

using kazmap::fuzz::Require;

bool IsLower(std::uint8_t b) { return b >= 'a' && b <= 'z'; }

// The base name read from psp obeys the reading rules: leading blanks
// skipped, the text taken up to 0x0D, 0x00 or the end of the prefix,
// letters upper-cased except the byte after a lead byte.
void CheckBaseName(const Psp& psp, const std::string& name) {
  Require(name.size() <= psp.size() - kTailStart, "longer than the tail");
  std::size_t start = kTailStart;
  while (start < psp.size() && psp[start] == 0x20) ++start;
  Require(start + name.size() <= psp.size(), "read past the prefix");
  const std::size_t end = start + name.size();
  Require(end == psp.size() || psp[end] == 0x0D || psp[end] == 0x00,
          "did not stop at the end mark");
  Require(name.empty() || name[0] != ' ', "leading blank kept");
  bool trail = false;  // the byte after a lead byte
  for (std::size_t k = 0; k < name.size(); ++k) {
    const auto b = static_cast<std::uint8_t>(name[k]);
    const std::uint8_t src = psp[start + k];
    Require(b != 0x0D && b != 0x00, "end mark inside the name");
    if (trail) {
      Require(b == src, "second byte of a double-byte character changed");
      trail = false;
      continue;
    }
    Require(!IsLower(b), "lower-case letter outside a double-byte character");
    Require(b == src || (IsLower(src) && b == src - 0x20),
            "byte changed other than by upper-casing");
    trail = kazmap::pc98::IsLeadByte(b);
  }
}

void FromPrefix(const std::uint8_t* data, std::size_t size) {
  // On the heap at its exact size, so that a read past it is caught.
  auto psp = std::make_unique<Psp>();
  psp->fill(size > 0 ? data[0] : 0x0D);
  if (size > 0) {
    ++data;
    --size;
  }
  for (std::size_t i = 0; i < size && 0x80 + i < psp->size(); ++i) {
    (*psp)[0x80 + i] = data[i];
  }
  CheckBaseName(*psp, kazmap::editor::ReadCommandTail(*psp));
}

void FromWords(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  if (!text.empty()) {
    std::size_t from = 0;
    for (;;) {
      const std::size_t nl = text.find('\n', from);
      words.emplace_back(text.substr(from, nl - from));
      if (nl == std::string_view::npos) break;
      from = nl + 1;
    }
  }
  const std::string tail = kazmap::host::FormCommandTail(words);
  Require(tail.size() <= 126, "tail longer than 126 bytes");
  if (words.empty()) {
    Require(tail.empty(), "a tail without words");
  } else {
    std::string joined;
    for (const std::string& w : words) joined += " " + w;
    const std::string whole = kazmap::pc98::Utf8ToSjis(joined);
    Require(whole.compare(0, tail.size(), tail) == 0,
            "tail is not the start of the words in Shift-JIS");
    if (tail.size() < whole.size()) {
      // Cut: only where a character ends, and no sooner than needed.
      std::size_t i = 0;
      while (i < tail.size()) {
        i += kazmap::pc98::IsLeadByte(static_cast<std::uint8_t>(tail[i])) ? 2
                                                                          : 1;
      }
      Require(i == tail.size(), "cut between the bytes of a character");
      Require(tail.size() >= 125, "cut shorter than needed");
    }
  }
  kazmap::pc98::DosSystem dos;
  dos.SetCommandTail(tail);
  auto psp = std::make_unique<Psp>(dos.psp());
  Require((*psp)[0x80] == tail.size(), "length byte");
  Require((*psp)[kTailStart + tail.size()] == 0x0D, "carriage return");
  const std::string name = kazmap::editor::ReadCommandTail(*psp);
  CheckBaseName(*psp, name);
  Require(name.size() <= 126, "base name longer than 126 bytes");
  // The name shows on the screen and in the file's first line.
  (void)kazmap::pc98::SjisToUtf8(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) {
    FromPrefix(data + 1, size - 1);
  } else {
    FromWords(data + 1, size - 1);
  }
  return 0;
}
