// Fuzzes the journal's reader with any bytes, as a hostile or damaged
// journal file gives them: whatever it reads is a list the program could
// hold, the good part it names reads alone to the same list with nothing
// left over, and that list written as a journal again reads back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/flight_space_format.h"
#include "fuzz/fuzz_support.h"
#include "session/journal.h"

using kazmap::fuzz::Require;
using kazmap::host::ChangesBetween;
using kazmap::host::EncodeJournal;
using kazmap::host::JournalContents;
using kazmap::host::ReadJournal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const JournalContents c = ReadJournal(bytes);
  Require(c.note.find('\n') == std::string::npos, "a note of more lines");
  if (c.refused) {
    Require(c.points.empty() && c.changes == 0, "a refused journal's points");
    Require(c.note.rfind("refused: ", 0) == 0, "a refusal without its word");
    return 0;
  }
  Require(c.points.size() <= 500, "more than 500 points");
  for (const auto& p : c.points) {
    Require(p.x >= 0 && p.x <= kazmap::editor::kMaxPointX && p.y >= 0 &&
                p.y <= kazmap::editor::kMaxPointY,
            "a point outside the drawing area");
  }
  Require(c.good_bytes <= size, "good bytes past the end");
  Require(c.note.empty() == (c.good_bytes == size),
          "a note without a cut, or a cut without a note");
  const JournalContents good = ReadJournal(bytes.substr(0, c.good_bytes));
  Require(good.note.empty() && good.points == c.points &&
              good.changes == c.changes && good.header == c.header,
          "the good part does not read alone as it did");
  const JournalContents again =
      ReadJournal(EncodeJournal(c.header, ChangesBetween({}, c.points)));
  Require(again.note.empty() && again.points == c.points,
          "the list written again does not read back");
  return 0;
}
