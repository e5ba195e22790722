// The screen surface: the text plane with its cursor and character output,
// the graphics plane with line and pixel drawing, set up before the program's
// first step and put back at every end.
#ifndef KAZMAP_PLATFORM_SURFACE_H_
#define KAZMAP_PLATFORM_SURFACE_H_

#include <cstdint>
#include <string_view>

#include "pc98/machine.h"
#include "platform/call_site.h"

namespace kazmap::platform {

class Services;

class Surface {
 public:
  explicit Surface(Services& services);

  // Set-up: line count, function-key display off, keyboard, graphics.
  void InitSurface();
  // Every text cell blank, the graphics plane cleared, cursor to 1, 1.
  void ClearScreen();
  // Moves the cursor; a row or column out of range is run-time error 5.
  void LocateCursor(std::int16_t row, std::int16_t col, CallSite site) {
    if (!used_ || row < 1 || row > rows_ || col < 1 ||
        col > pc98::kTextColumns) {
      LocateOrRaise(row, col, site);
      return;
    }
    m_.text.SetCursor(row, col);
  }
  // The character output: one byte (0x0D makes a line end).
  void PutChar(std::uint8_t b);
  // The same as PutChar for each byte, with one store for a plain string
  // that fits in the row. The capture loop rewrites its status rows on every
  // pass, mostly with what they hold: such a string is compared with its
  // cells here inline, and only the cells that differ are stored.
  void PutString(std::string_view bytes) {
    if (!used_ || !m_.text.PutPlainRun(bytes, kTextColor)) {
      PutOtherString(bytes);
      return;
    }
    if (m_.printer) EchoString(bytes);
  }
  // PutString for bytes known to be plain single-byte characters (0x20-0x7E,
  // 0xA1-0xDF): the same screen, without the look at each byte.
  void PutPlainString(std::string_view bytes) {
    if (!used_ || !m_.text.PutKnownPlainRun(bytes, kTextColor)) {
      PutOtherString(bytes);
      return;
    }
    if (m_.printer) EchoString(bytes);
  }
  // A line end (as PutChar(0x0D)).
  void PutLineEnd() {
    if (!used_ || m_.text.has_pending_lead() || m_.printer) {
      PutChar(0x0D);
      return;
    }
    m_.text.LineEnd();
  }
  // Bumped on every change of what the text plane shows: the same value
  // again means every cell is as it was.
  std::uint64_t text_generation() const { return m_.text.generation(); }
  // True when the text plane is as it was at `generation` and a plain line
  // put now would only move the cursor: no lead byte waits for its second
  // byte and no printer takes an echo. Then a line that puts into its cells
  // what they hold may be passed over with PassLine.
  bool Holds(std::uint64_t generation) const {
    return used_ && !m_.printer && !m_.text.has_pending_lead() &&
           m_.text.generation() == generation;
  }
  // Where such a line's end leaves the cursor: column 1 of the next row.
  void PassLine() { m_.text.LineEnd(); }
  // A straight line, both end points included, clipped to the plane.
  void DrawLine(int x1, int y1, int x2, int y2, int color, std::uint16_t style);
  // One pixel; outside the plane nothing is drawn.
  void SetPixel(std::int16_t x, std::int16_t y, int color);
  // Puts screen, keyboard handlers and console back; run at every end.
  void RestoreSurface();

  int rows() const { return rows_; }
  // The colour depth found at set-up: 16 or 8.
  int colors() const { return colors_; }
  int cursor_row() const { return m_.text.cursor_row(); }
  int cursor_col() const { return m_.text.cursor_col(); }
  bool used() const { return used_; }

 private:
  void FirstUse();
  void LocateOrRaise(std::int16_t row, std::int16_t col, CallSite site);
  void LoadPalette();
  void Echo(std::uint8_t b);
  void EchoString(std::string_view bytes);
  void PutOtherString(std::string_view bytes);

  // The colour of the characters the program writes.
  static constexpr std::uint8_t kTextColor = 7;

  Services& services_;
  pc98::Machine& m_;
  int rows_ = 25;
  int colors_ = 16;
  bool set_up_ = false;
  bool used_ = false;
  bool restored_ = false;
  bool cursor_shown_at_start_ = true;
};

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_SURFACE_H_
