// Text the host draws in places of its own, beside the machine's planes
// and never in them: the start screen, the close question, the strip with
// a run's result. A panel of cells of 8 x 16 pixels in the text plane's
// font (the glyphs compiled from Unifont), each character one cell
// (half-width) or two (full-width), each cell with its own colours.
#ifndef KAZMAP_PICTURES_HOST_TEXT_H_
#define KAZMAP_PICTURES_HOST_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc98/graphics_plane.h"
#include "pictures/render.h"

namespace kazmap::host {

inline constexpr int kCellWidth = 8;
inline constexpr int kCellHeight = 16;

class TextPanel {
 public:
  TextPanel(int columns, int rows, pc98::Rgb background);

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // Writes the text (UTF-8) from the cell at (column, row), counted from
  // 0, in these colours; what passes the panel's right edge is left out,
  // and a full-width character is never cut in two. A character without a
  // Shift-JIS form, or without a glyph, shows as a hollow box; control
  // characters as one too. Returns the column after the text.
  int Write(int column, int row, std::string_view utf8, pc98::Rgb fg,
            pc98::Rgb bg);
  // Blank cells of one colour.
  void Fill(int column, int row, int width, int height, pc98::Rgb bg);

  // The cells as pixels: columns x 8 by rows x 16, in the image's format.
  void Render(Image& image) const;

  // The text of a row as written (a full-width character once), for
  // tests and for the window's title.
  std::string RowText(int row) const;
  // The colours of a cell.
  pc98::Rgb Foreground(int column, int row) const;
  pc98::Rgb Background(int column, int row) const;

 private:
  struct Cell {
    const std::uint8_t* glyph = nullptr;  // nullptr: blank
    std::uint8_t part = 0;  // 0 a half-width glyph; 1, 2 a full one's halves
    pc98::Rgb fg{255, 255, 255};
    pc98::Rgb bg{0, 0, 0};
    std::string text;  // the character, on the cell where it begins
  };
  Cell& At(int column, int row) {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }
  const Cell& At(int column, int row) const {
    return cells_[static_cast<std::size_t>(row * columns_ + column)];
  }

  int columns_, rows_;
  std::vector<Cell> cells_;
};

// The cells a text (UTF-8) takes: one a half-width character, two a
// full-width one.
int TextColumns(std::string_view utf8);

// The text cut to at most `columns` cells, whole characters only, with
// "..." in the last three when it is cut (keeping its start, or its end
// when `keep_end`: a path whose last folders matter most).
std::string FitText(std::string_view utf8, int columns, bool keep_end = false);

// The text broken into lines of at most `columns` cells, at blanks where
// it can be and anywhere where a word is longer than a line.
std::vector<std::string> WrapText(std::string_view utf8, int columns);

}  // namespace kazmap::host

#endif  // KAZMAP_PICTURES_HOST_TEXT_H_
