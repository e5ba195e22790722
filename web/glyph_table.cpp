#include "web/glyph_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "web/glyph_table_data.h"

namespace kazmap::web {
namespace {

namespace gd = glyph_data;

constexpr int kRows = 16;
constexpr std::size_t kFullBytes = 2 * kRows;

constexpr std::uint8_t kBlankHalf[kRows] = {};

// A hollow box one pixel in from the cell's edges, rows 1 to 14, as the
// native table shows a character without a glyph.
constexpr std::uint8_t kBoxHalf[kRows] = {0x00, 0x7E, 0x42, 0x42, 0x42, 0x42,
                                          0x42, 0x42, 0x42, 0x42, 0x42, 0x42,
                                          0x42, 0x42, 0x7E, 0x00};

constexpr std::uint8_t kBoxFull[kFullBytes] = {
    0x00, 0x00, 0x7F, 0xFE, 0x40, 0x02, 0x40, 0x02, 0x40, 0x02, 0x40,
    0x02, 0x40, 0x02, 0x40, 0x02, 0x40, 0x02, 0x40, 0x02, 0x40, 0x02,
    0x40, 0x02, 0x40, 0x02, 0x40, 0x02, 0x7F, 0xFE, 0x00, 0x00};

struct Table {
  std::vector<std::uint8_t> full;  // kFullCount bitmaps by slot, or empty
  bool loaded = false;
  bool wanted = false;
};

Table& TheTable() {
  static Table table;
  return table;
}

// The room for every slot's bitmap, made when a glyph only the file holds
// is first asked for or the file arrives: a quarter of a megabyte that a
// screen of the program's own texts never needs, so that the first frame
// does not wait for it.
std::vector<std::uint8_t>& FullRoom() {
  Table& t = TheTable();
  if (t.full.empty()) {
    t.full.assign(static_cast<std::size_t>(gd::kFullCount) * kFullBytes, 0);
  }
  return t.full;
}

// The module's own bitmap of a slot (kCore is in the order of the slots),
// or null. The file holds the same bytes at that slot, so the module's
// copy is the glyph before and after the file arrives.
const std::uint8_t* CoreGlyph(int slot) {
  const gd::CoreGlyph* first = gd::kCore;
  const gd::CoreGlyph* last = gd::kCore + gd::kCoreCount;
  const gd::CoreGlyph* it = std::lower_bound(
      first, last, slot,
      [](const gd::CoreGlyph& g, int s) { return g.slot < s; });
  return it != last && it->slot == slot ? it->rows : nullptr;
}

// The slot of a double-byte character, or -1: the run whose first code is
// the last at or below it, if the code falls inside it.
int FullSlot(std::uint8_t lead, std::uint8_t trail) {
  const auto code = static_cast<std::uint16_t>(lead << 8 | trail);
  const gd::FullRun* first = gd::kFullRuns;
  const gd::FullRun* last = gd::kFullRuns + gd::kFullRunCount;
  const gd::FullRun* it = std::upper_bound(
      first, last, code,
      [](std::uint16_t c, const gd::FullRun& r) { return c < r.first; });
  if (it == first) return -1;
  --it;
  if (code - it->first >= it->count) return -1;
  return it->slot + (code - it->first);
}

std::uint32_t Checksum(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 16777619u;
  return h;
}

}  // namespace

const std::uint8_t* TableHalfGlyph(std::uint8_t code) {
  if (gd::kHalfPresent[code]) return gd::kHalf[code];
  return code == 0x00 ? kBlankHalf : kBoxHalf;
}

const std::uint8_t* TableMissingHalfGlyph() { return kBoxHalf; }

bool TableHasHalfGlyph(std::uint8_t code) { return gd::kHalfPresent[code]; }

bool TableHasFullGlyph(std::uint8_t lead, std::uint8_t trail) {
  return FullSlot(lead, trail) >= 0;
}

const std::uint8_t* TableFullGlyph(std::uint8_t lead, std::uint8_t trail) {
  const int slot = FullSlot(lead, trail);
  if (slot < 0) return kBoxFull;
  if (const std::uint8_t* core = CoreGlyph(slot)) return core;
  Table& t = TheTable();
  if (!t.loaded) t.wanted = true;
  return &FullRoom()[static_cast<std::size_t>(slot) * kFullBytes];
}

std::size_t GlyphFileSize() {
  return static_cast<std::size_t>(gd::kFullCount) * kFullBytes;
}

bool LoadGlyphFile(const std::uint8_t* bytes, std::size_t size) {
  if (size != GlyphFileSize() || Checksum(bytes, size) != gd::kFileChecksum) {
    return false;
  }
  Table& t = TheTable();
  std::memcpy(FullRoom().data(), bytes, size);
  t.loaded = true;
  return true;
}

bool GlyphFileLoaded() { return TheTable().loaded; }

bool TakeGlyphFileWanted() {
  Table& t = TheTable();
  const bool wanted = t.wanted;
  t.wanted = false;
  return wanted;
}

}  // namespace kazmap::web
