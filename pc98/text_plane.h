// The text plane: 80 columns by 25 (or 20) rows of character cells with a
// cursor, shown over the graphics plane. Rows and columns count from 1.
//
// The plane knows how a console or the surface writes characters: cells,
// double-byte halves, wrapping past column 80 and scrolling of the text area
// (rows 1 to R-1; row R, the bottom line, never scrolls).
#ifndef KAZMAP_PC98_TEXT_PLANE_H_
#define KAZMAP_PC98_TEXT_PLANE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "pc98/damage.h"
#include "pc98/graphics_plane.h"
#include "pc98/sjis_bytes.h"

namespace kazmap::pc98 {

inline constexpr int kTextColumns = 80;

// What part of a character a cell holds.
enum class CellHalf : std::uint8_t { kSingle, kLeft, kRight };

struct Cell {
  // A single-byte character, or for a double-byte one the lead byte in the
  // left half and the second byte in the right half.
  std::uint8_t code = 0x20;
  CellHalf half = CellHalf::kSingle;
  std::uint8_t color = 7;
  bool operator==(const Cell&) const = default;
};

// The bytes a write always puts in one cell of their own, as they stand.
constexpr bool IsPlainTextByte(std::uint8_t b) {
  return (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}
inline constexpr std::array<bool, 256> kPlainTextBytes = [] {
  std::array<bool, 256> plain{};
  for (int b = 0; b < 256; ++b) {
    plain[b] = IsPlainTextByte(static_cast<std::uint8_t>(b));
  }
  return plain;
}();

class TextPlane {
 public:
  explicit TextPlane(int rows = 25);

  int rows() const { return rows_; }
  // The height of a cell on the 400-row screen: 16 or 20 pixels.
  int cell_height() const { return kGraphicsHeight / rows_; }
  // Cells by row 1..rows and column 1..80. A write through at() is not
  // recorded as damage; the write functions below record theirs.
  Cell& at(int row, int col) { return cells_[Index(row, col)]; }
  const Cell& at(int row, int col) const { return cells_[Index(row, col)]; }

  // The cursor: row 1..rows, column 1..81 (81: past the last column).
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  void SetCursor(int row, int col) {
    cursor_row_ = row < 1 ? 1 : (row > rows_ ? rows_ : row);
    cursor_col_ =
        col < 1 ? 1 : (col > kTextColumns + 1 ? kTextColumns + 1 : col);
  }
  bool cursor_visible() const { return cursor_visible_; }
  void SetCursorVisible(bool visible);

  // Writes one character at (row, col) without moving the cursor. A cell that
  // held half of a double-byte character leaves no stray half behind.
  void WriteSingle(int row, int col, std::uint8_t code, std::uint8_t color);
  void WriteDouble(int row, int col, std::uint8_t lead, std::uint8_t trail,
                   std::uint8_t color);
  // Fills a row with blanks in colour 7.
  void BlankRow(int row);
  // Rows 1..rows-1 move up by one; row rows-1 becomes blank.
  void ScrollTextArea();

  // Cursor movements of a line end: column 1 and one row down, scrolling
  // from the last row of the text area; on the bottom line the text area
  // scrolls and the cursor goes to row rows-1.
  void LineEnd() {
    cursor_col_ = 1;
    LineFeed();
  }
  void CarriageReturn() { SetCursor(cursor_row_, 1); }
  void LineFeed() {
    if (cursor_row_ <= rows_ - 2) {
      ++cursor_row_;
    } else {
      ScrollLineFeed();
    }
  }

  // Writes a byte at the cursor as a character, holding a lead byte until its
  // second byte arrives; wraps to the next row when the row is full.
  void PutByte(std::uint8_t b, std::uint8_t color = 7);
  void ClearPendingLead() { pending_lead_ = 0; }
  bool has_pending_lead() const { return pending_lead_ != 0; }
  // Writes single-byte characters from (row, col) on in one store; they
  // must fit in the row. The cursor does not move.
  void WriteRun(int row, int col, const std::uint8_t* bytes, int count,
                std::uint8_t color) {
    // The program rewrites its status rows on every pass, mostly with what
    // they hold: cells that hold the run already change nothing (and have
    // no partner to break), and cost no more than the look.
    const int same = SameCells(row, col, bytes, count, color);
    if (same < count) StoreRun(row, col, same, bytes, count, color);
  }
  // Writes `bytes` at the cursor as PutByte would, one after another, and
  // moves the cursor past them, when no lead byte is pending and they are
  // all plain single-byte characters (0x20-0x7E, 0xA1-0xDF) that fit in the
  // cursor's row; otherwise does nothing and returns false. The program
  // rewrites its status rows on every pass, mostly with what they hold:
  // cells that hold their byte already are only looked at, and the store
  // runs from the first that differs to the last.
  bool PutPlainRun(std::string_view bytes, std::uint8_t color) {
    const int count = static_cast<int>(bytes.size());
    if (pending_lead_ != 0 || count == 0 ||
        cursor_col_ + count - 1 > kTextColumns) {
      return false;
    }
    const Cell* cell = cells_.data() + Index(cursor_row_, cursor_col_);
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::uint16_t single_in_color = SingleInColor(color);
    int same = 0;
    // A plain byte's cell: the byte, a single half, the colour.
    while (same < count && cell[same].code == b[same] &&
           HalfAndColor(cell[same]) == single_in_color &&
           kPlainTextBytes[b[same]]) {
      ++same;
    }
    if (same < count && !StorePlainRun(same, b, count, color)) return false;
    cursor_col_ += count;
    return true;
  }
  // PutPlainRun for bytes the caller knows to be plain single-byte
  // characters (a print statement's numbers and looked-at strings): the
  // same cells and cursor, without the look at each byte.
  bool PutKnownPlainRun(std::string_view bytes, std::uint8_t color) {
    const int count = static_cast<int>(bytes.size());
    if (pending_lead_ != 0 || count == 0 ||
        cursor_col_ + count - 1 > kTextColumns) {
      return false;
    }
    StoreChangedCells(0, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                      count, color);
    cursor_col_ += count;
    return true;
  }
  // How many of the cells from (row, col) on hold bytes[0], bytes[1], ...
  // as single-byte characters in `color`, up to `count`.
  int SameCells(int row, int col, const std::uint8_t* bytes, int count,
                std::uint8_t color) const {
    static_assert(static_cast<int>(CellHalf::kSingle) == 0);
    const Cell* cell = cells_.data() + Index(row, col);
    int same = 0;
    while (same < count && cell[same].code == bytes[same] &&
           ((cell[same].color ^ color) | static_cast<int>(cell[same].half)) ==
               0) {
      ++same;
    }
    return same;
  }

  // Bumped on every change that alters what the plane shows.
  std::uint64_t generation() const { return generation_; }
  void Touch() { ++generation_; }

  // From now on the screen places of changed cells go to `damage` (none:
  // not recorded).
  void AttachDamage(Damage* damage) { damage_ = damage; }

 private:
  static constexpr int kCellWidth = 8;

  // A cell's half and colour in one load (they stand side by side), and
  // what they read for a single-byte character in `color`.
  static std::uint16_t HalfAndColor(const Cell& cell) {
    static_assert(offsetof(Cell, color) == offsetof(Cell, half) + 1);
    std::uint16_t v;
    std::memcpy(&v, &cell.half, sizeof v);
    return v;
  }
  static std::uint16_t SingleInColor(std::uint8_t color) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(CellHalf::kSingle),
                                   color};
    std::uint16_t v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
  }

  // Records `count` cells from (row, col) on as changed.
  void MarkCells(int row, int col, int count) {
    if (damage_ != nullptr) {
      damage_->Add((col - 1) * kCellWidth, (row - 1) * cell_height(),
                   count * kCellWidth, cell_height());
    }
  }
  // Records rows first..last as changed.
  void MarkRows(int first, int last) {
    if (damage_ != nullptr) {
      damage_->Add(0, (first - 1) * cell_height(), kGraphicsWidth,
                   (last - first + 1) * cell_height());
    }
  }
  int Index(int row, int col) const {
    return (row - 1) * kTextColumns + (col - 1);
  }
  void BreakHalf(int row, int col, std::uint8_t color);
  // BreakHalf at both ends of the `count` cells from (row, col) on, where
  // either holds half of a character.
  void BreakEndHalves(int row, int col, int count, std::uint8_t color);
  // LineFeed from the last row of the text area or the bottom line.
  void ScrollLineFeed();
  // PutPlainRun's store at the cursor from the first cell that differs
  // (`same`) on; false, with nothing stored, when a byte from there on is
  // not plain.
  bool StorePlainRun(int same, const std::uint8_t* bytes, int count,
                     std::uint8_t color);
  // Puts plain `bytes` into the `count` cells at the cursor, of which the
  // first `from` hold theirs already; only the cells from the first to the
  // last that differ are stored and recorded.
  void StoreChangedCells(int from, const std::uint8_t* bytes, int count,
                         std::uint8_t color);
  // WriteRun's store, from the first cell that differs (`same`) on.
  void StoreRun(int row, int col, int same, const std::uint8_t* bytes,
                int count, std::uint8_t color);

  int rows_;
  std::vector<Cell> cells_;
  int cursor_row_ = 1;
  int cursor_col_ = 1;
  bool cursor_visible_ = true;
  std::uint8_t pending_lead_ = 0;
  std::uint64_t generation_ = 0;
  Damage* damage_ = nullptr;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_TEXT_PLANE_H_
