// The text plane: 80 columns by 25 (or 20) rows of character cells with a
// cursor, shown over the graphics plane. Rows and columns count from 1.
//
// The plane knows how a console or the surface writes characters: cells,
// double-byte halves, wrapping past column 80 and scrolling of the text area
// (rows 1 to R-1; row R, the bottom line, never scrolls).
#ifndef KAZMAP_PC98_TEXT_PLANE_H_
#define KAZMAP_PC98_TEXT_PLANE_H_

#include <cstdint>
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
  void LineEnd();
  void CarriageReturn() { SetCursor(cursor_row_, 1); }
  void LineFeed();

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
