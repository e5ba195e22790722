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
  // pass, mostly with what they hold: such a string is only compared with
  // its cells, here inline, and the cursor moves past it.
  void PutString(std::string_view bytes) {
    if (!used_ || !m_.text.HoldsRun(bytes, kTextColor)) {
      PutChangedString(bytes);
      return;
    }
    m_.text.SkipRun(static_cast<int>(bytes.size()));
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
  void PutChangedString(std::string_view bytes);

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
