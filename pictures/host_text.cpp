/*
 * Turns UTF-8 text into a grid of cells holding glyph pointers and colours, and measures, cuts and
 * wraps such text by the same cell widths. Writing and measuring both split the text with
 * Utf8Characters and ask ShowCharacter for a glyph and a width, so the cells counted for a
 * character are the cells it takes when written. Write and Fill change only the cells; Render
 * turns the whole grid into pixels when it is called.
 */
#include "pictures/host_text.h"

#include <algorithm>

#include "pc98/sjis.h"
#include "pc98/utf8.h"
#include "pictures/glyphs.h"
#include "pictures/path_overlay.h"

namespace kazmap::host {

namespace {

// How a character shows: its glyph and whether it is full-width; no glyph
// (width 0) for what shows as nothing.
struct Shown {
  const std::uint8_t* glyph = nullptr;
  int width = 0;
};

// `c` is one piece from Utf8Characters and never empty, as its first byte is read unchecked.
// Printable ASCII goes straight to its glyph. The remaining single bytes below 0x80 take the box
// here, because HalfGlyph would show code 0x00 as blank.
Shown ShowCharacter(std::string_view c) {
  const auto first = static_cast<std::uint8_t>(c[0]);
  if (c.size() == 1 && first >= 0x20 && first < 0x7F) {
    return {HalfGlyph(first), 1};
  }
  if (c.size() == 1 && first < 0x80) return {MissingHalfGlyph(), 1};
  const std::string sjis = pc98::Utf8ToSjis(c);
  // Nothing to show: width 0, so Write skips the character and the measuring functions add nothing
  // for it.
  if (sjis.empty()) return {};
  if (sjis.size() == 2) {
    return {FullGlyph(static_cast<std::uint8_t>(sjis[0]),
                      static_cast<std::uint8_t>(sjis[1])),
            2};
  }
  const auto b = static_cast<std::uint8_t>(sjis[0]);
  // A "?" typed in the text has returned above as ASCII, so one that comes out of the conversion
  // stands for a character with no Shift-JIS form and shows the box.
  if (sjis == "?" || !HasHalfGlyph(b)) return {MissingHalfGlyph(), 1};
  return {HalfGlyph(b), 1};
}

}  // namespace

// Negative sizes become 0. The cell count uses the members, not the parameters, and relies on
// columns_ and rows_ being declared before cells_.
TextPanel::TextPanel(int columns, int rows, pc98::Rgb background)
    : columns_(std::max(0, columns)),
      rows_(std::max(0, rows)),
      cells_(static_cast<std::size_t>(columns_ * rows_)) {
  for (Cell& c : cells_) c.bg = background;
}

int TextPanel::Write(int column, int row, std::string_view utf8, pc98::Rgb fg,
                     pc98::Rgb bg) {
  if (row < 0 || row >= rows_) return column;
  for (std::string_view c : pc98::Utf8Characters(utf8)) {
    const Shown shown = ShowCharacter(c);
    if (shown.width == 0) continue;
    // Left of the panel a character only moves the column on. A full-width one starting at -1
    // takes it to 1 and leaves cell 0 as it was.
    if (column < 0) {
      column += shown.width;
      continue;
    }
    // Writing ends at the first character that does not fit, even if a narrower one follows, and
    // the returned column is where that one would have begun.
    if (column + shown.width > columns_) break;
    for (int part = 0; part < shown.width; ++part) {
      Cell& cell = At(column + part, row);
      cell.glyph = shown.glyph;
      cell.part = static_cast<std::uint8_t>(shown.width == 1 ? 0 : part + 1);
      cell.fg = fg;
      cell.bg = bg;
      cell.text = part == 0 ? std::string(c) : std::string();
    }
    column += shown.width;
  }
  return column;
}

void TextPanel::Fill(int column, int row, int width, int height, pc98::Rgb bg) {
  for (int y = std::max(0, row); y < std::min(rows_, row + height); ++y) {
    for (int x = std::max(0, column); x < std::min(columns_, column + width);
         ++x) {
      // The reset drops glyph, text and foreground together, so RowText reads the cell as a space.
      At(x, y) = Cell{};
      At(x, y).bg = bg;
    }
  }
}

void TextPanel::Render(Image& image) const {
  image.Reset(columns_ * kCellWidth, rows_ * kCellHeight);
  const Canvas canvas = Canvas::Of(image);
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const Cell& cell = At(column, row);
      for (int y = 0; y < kCellHeight; ++y) {
        std::uint8_t bits = 0;
        if (cell.glyph != nullptr) {
          // A full-width glyph has two bytes a row, and part 1 or 2 picks the left or right one:
          // row 3 of a right half is byte 3 * 2 + 1 = 7.
          bits = cell.part == 0 ? cell.glyph[y]
                                : cell.glyph[y * 2 + (cell.part - 1)];
        }
        for (int x = 0; x < kCellWidth; ++x) {
          const bool on = (bits & (0x80 >> x)) != 0;
          canvas.Put(column * kCellWidth + x, row * kCellHeight + y,
                     on ? cell.fg : cell.bg);
        }
      }
    }
  }
}

std::string TextPanel::RowText(int row) const {
  std::string text;
  if (row < 0 || row >= rows_) return text;
  for (int column = 0; column < columns_; ++column) {
    const Cell& cell = At(column, row);
    if (cell.glyph == nullptr) {
      text += ' ';
    } else {
      // The right half of a full-width character holds an empty string, so the character is added
      // once.
      text += cell.text;
    }
  }
  return text;
}

// Unlike Write and RowText, the colour getters do not check the cell: it must lie inside the
// panel.
pc98::Rgb TextPanel::Foreground(int column, int row) const {
  return At(column, row).fg;
}
pc98::Rgb TextPanel::Background(int column, int row) const {
  return At(column, row).bg;
}

int TextColumns(std::string_view utf8) {
  int n = 0;
  for (std::string_view c : pc98::Utf8Characters(utf8))
    n += ShowCharacter(c).width;
  return n;
}

std::string FitText(std::string_view utf8, int columns, bool keep_end) {
  if (TextColumns(utf8) <= columns) return std::string(utf8);
  // Too narrow for the three dots: the result is as many dots as there are columns, or empty for 0
  // or less.
  if (columns < 3)
    return std::string(static_cast<std::size_t>(std::max(0, columns)), '.');
  const std::vector<std::string_view> chars = pc98::Utf8Characters(utf8);
  int room = columns - 3;
  std::vector<std::string_view> kept;
  if (keep_end) {
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) {
      const int w = ShowCharacter(*it).width;
      // Stops at the first character too wide for the room left, so the result can fall short:
      // four full-width characters in 6 columns leave room 3, keep one and give 5 cells.
      if (w > room) break;
      room -= w;
      kept.insert(kept.begin(), *it);
    }
    std::string out = "...";
    for (std::string_view c : kept) out += c;
    return out;
  }
  std::string out;
  for (std::string_view c : chars) {
    const int w = ShowCharacter(c).width;
    if (w > room) break;
    room -= w;
    out += c;
  }
  return out + "...";
}

// Gathers a word until a blank or until it fills a line, then flush_word places it. Runs of blanks
// shrink to one and blanks at a line's start or end vanish. With no columns there are no lines at
// all.
std::vector<std::string> WrapText(std::string_view utf8, int columns) {
  std::vector<std::string> lines;
  if (columns <= 0) return lines;
  std::string line;
  int used = 0;
  std::string word;
  int word_used = 0;
  auto flush_word = [&] {
    if (word.empty()) return;
    const int gap = line.empty() ? 0 : 1;
    // The joining blank counts too: in 7 columns "one" and "two" make 3 + 1 + 3 = 7 and share a
    // line, while "three" would need 13 and starts the next.
    if (used + gap + word_used > columns && !line.empty()) {
      lines.push_back(line);
      line.clear();
      used = 0;
    }
    if (!line.empty()) {
      line += ' ';
      ++used;
    }
    line += word;
    used += word_used;
    word.clear();
    word_used = 0;
  };
  for (std::string_view c : pc98::Utf8Characters(utf8)) {
    if (c == " ") {
      flush_word();
      continue;
    }
    const int w = ShowCharacter(c).width;
    // With 4 columns, "abcdefghij" gets here at "e": "abcd" is flushed and its line closed at
    // once, so that "e" starts a new line with no blank put between.
    if (word_used + w > columns) {
      // A word longer than a line goes on over the next.
      flush_word();
      if (!line.empty()) {
        lines.push_back(line);
        line.clear();
        used = 0;
      }
    }
    word += c;
    word_used += w;
  }
  flush_word();
  // Empty or all-blank text still gives one empty line.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace kazmap::host
