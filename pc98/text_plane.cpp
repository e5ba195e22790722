#include "pc98/text_plane.h"

#include <algorithm>

namespace kazmap::pc98 {

TextPlane::TextPlane(int rows)
    : rows_(rows), cells_(static_cast<std::size_t>(rows * kTextColumns)) {}

void TextPlane::SetCursorVisible(bool visible) {
  if (cursor_visible_ != visible) ++generation_;
  cursor_visible_ = visible;
}

void TextPlane::BreakHalf(int row, int col, std::uint8_t color) {
  Cell& c = at(row, col);
  if (c.half == CellHalf::kLeft && col < kTextColumns) {
    at(row, col + 1) = Cell{0x20, CellHalf::kSingle, color};
    MarkCells(row, col + 1, 1);
  } else if (c.half == CellHalf::kRight && col > 1) {
    at(row, col - 1) = Cell{0x20, CellHalf::kSingle, color};
    MarkCells(row, col - 1, 1);
  }
}

void TextPlane::WriteSingle(int row, int col, std::uint8_t code,
                            std::uint8_t color) {
  // The same character again changes nothing (a single-byte cell has no
  // partner to break).
  const Cell cell{code, CellHalf::kSingle, color};
  if (at(row, col) == cell) return;
  BreakHalf(row, col, color);
  at(row, col) = cell;
  MarkCells(row, col, 1);
  ++generation_;
}

void TextPlane::WriteDouble(int row, int col, std::uint8_t lead,
                            std::uint8_t trail, std::uint8_t color) {
  // Both halves as they are already: breaking and rewriting them would
  // give the same cells.
  if (at(row, col) == Cell{lead, CellHalf::kLeft, color} &&
      at(row, col + 1) == Cell{trail, CellHalf::kRight, color}) {
    return;
  }
  BreakHalf(row, col, color);
  BreakHalf(row, col + 1, color);
  at(row, col) = Cell{lead, CellHalf::kLeft, color};
  at(row, col + 1) = Cell{trail, CellHalf::kRight, color};
  MarkCells(row, col, 2);
  ++generation_;
}

namespace {

// Single-byte characters into cells: bytes[i] into cell[i], for i from
// `first` up to `count`.
void StoreSingles(Cell* cell, int first, const std::uint8_t* bytes, int count,
                  std::uint8_t color) {
  for (int i = first; i < count; ++i) {
    cell[i] = Cell{bytes[i], CellHalf::kSingle, color};
  }
}

}  // namespace

void TextPlane::StoreRun(int row, int col, int same, const std::uint8_t* bytes,
                         int count, std::uint8_t color) {
  Cell* cell = cells_.data() + Index(row, col);
  // Only a character standing over either end of the run can lose a half;
  // the cells between are all written.
  if (cell[0].half != CellHalf::kSingle) BreakHalf(row, col, color);
  if (cell[count - 1].half != CellHalf::kSingle) {
    BreakHalf(row, col + count - 1, color);
  }
  StoreSingles(cell, same, bytes, count, color);
  MarkCells(row, col + same, count - same);
  ++generation_;
}

bool TextPlane::StorePlainRun(int same, const std::uint8_t* bytes, int count,
                              std::uint8_t color) {
  for (int i = same; i < count; ++i) {
    if (!kPlainTextBytes[bytes[i]]) return false;
  }
  StoreChangedCells(same, bytes, count, color);
  return true;
}

void TextPlane::StoreChangedCells(int from, const std::uint8_t* bytes,
                                  int count, std::uint8_t color) {
  const int row = cursor_row_, col = cursor_col_;
  Cell* cell = cells_.data() + Index(row, col);
  const std::uint16_t single_in_color = SingleInColor(color);
  const auto holds = [&](int i) {
    return cell[i].code == bytes[i] && HalfAndColor(cell[i]) == single_in_color;
  };
  int first = from;
  while (first < count && holds(first)) ++first;
  if (first == count) return;
  // Only a character standing over either end of the run can lose a half.
  if ((static_cast<int>(cell[0].half) |
       static_cast<int>(cell[count - 1].half)) != 0) {
    BreakEndHalves(row, col, count, color);
  }
  // The cells at the end that hold their bytes stay as they are: the first
  // that differs stops the look.
  int end = count;
  while (end > first && holds(end - 1)) --end;
  StoreSingles(cell, first, bytes, end, color);
  MarkCells(row, col + first, end - first);
  ++generation_;
}

void TextPlane::BreakEndHalves(int row, int col, int count,
                               std::uint8_t color) {
  if (at(row, col).half != CellHalf::kSingle) BreakHalf(row, col, color);
  const int last = col + count - 1;
  if (at(row, last).half != CellHalf::kSingle) BreakHalf(row, last, color);
}

void TextPlane::BlankRow(int row) {
  auto first = cells_.begin() + Index(row, 1);
  auto last = first + kTextColumns;
  if (std::all_of(first, last, [](const Cell& c) { return c == Cell{}; })) {
    return;
  }
  std::fill(first, last, Cell{});
  MarkRows(row, row);
  ++generation_;
}

void TextPlane::ScrollTextArea() {
  const int last = rows_ - 1;
  std::copy(cells_.begin() + Index(2, 1), cells_.begin() + Index(last + 1, 1),
            cells_.begin());
  MarkRows(1, last - 1);
  ++generation_;
  BlankRow(last);
}

void TextPlane::ScrollLineFeed() {
  ScrollTextArea();
  cursor_row_ = rows_ - 1;
}

void TextPlane::PutByte(std::uint8_t b, std::uint8_t color) {
  if (pending_lead_ != 0) {
    const std::uint8_t lead = pending_lead_;
    pending_lead_ = 0;
    if (cursor_col_ >= kTextColumns) LineEnd();
    WriteDouble(cursor_row_, cursor_col_, lead, b, color);
    cursor_col_ += 2;
    return;
  }
  if (IsLeadByte(b)) {
    pending_lead_ = b;
    return;
  }
  if (cursor_col_ > kTextColumns) LineEnd();
  WriteSingle(cursor_row_, cursor_col_, b, color);
  ++cursor_col_;
}

}  // namespace kazmap::pc98
