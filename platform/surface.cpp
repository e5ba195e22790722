/*
 * Drives the machine's text plane, graphics plane and console from set-up to restore. InitSurface
 * probes the row count and colour depth that the range checks and the palette load rely on, so it
 * comes before the output calls. The first output call passes through FirstUse, which clears the
 * graphics and loads the palette once. Text that the inline paths in the class cannot place goes
 * to PutOtherString and from there, if need be, to PutChar.
 */
#include "platform/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/services.h"

namespace kazmap::platform {

namespace {

std::string CursorSequence(int row, int col) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\x1b[%02d;%02dH", row, col);
  return buf;
}

}  // namespace

Surface::Surface(Services& services)
    : services_(services), m_(services.machine) {}

void Surface::InitSurface() {
  if (set_up_) return;
  set_up_ = true;
  pc98::TextPlane& text = m_.text;
  // The console's line mode: row 21 exists only in 25-line mode.
  const int row = text.cursor_row();
  const int col = std::min(text.cursor_col(), pc98::kTextColumns);
  m_.console.WriteToDisplay(CursorSequence(21, 1));
  rows_ = text.cursor_row() == 21 ? 25 : 20;
  m_.console.WriteToDisplay(CursorSequence(row, col));
  text.SetCursor(row, col);

  m_.console.Write("\x1b[>1h");
  services_.keyboard.InitKeyboard();

  // Graphics: 640 x 400, display on; a pixel that keeps colour 15 tells
  // 16-colour hardware.
  pc98::GraphicsPlane& g = m_.graphics;
  g.SetDisplay(true);
  const std::uint8_t kept = g.Get(0, 0);
  g.Set(0, 0, 15);
  // 8-colour hardware keeps 15 as 7 (15 modulo 8), so the comparison fails there.
  colors_ = g.Get(0, 0) == 15 ? 16 : 8;
  g.Set(0, 0, kept);
  g.Fill(0);

  cursor_shown_at_start_ = text.cursor_visible();
  text.SetCursorVisible(false);
}

void Surface::LoadPalette() {
  pc98::GraphicsPlane& g = m_.graphics;
  for (int i = 0; i < colors_; ++i) {
    g.SetPalette(i, pc98::ColorTableEntry(i));
  }
}

// Setting used_ also opens the inline paths of LocateCursor and PutString; until then their slow
// paths lead here.
void Surface::FirstUse() {
  if (used_) return;
  used_ = true;
  m_.graphics.Fill(0);
  LoadPalette();
}

void Surface::ClearScreen() {
  FirstUse();
  pc98::TextPlane& text = m_.text;
  for (int r = 1; r < rows_; ++r) text.BlankRow(r);
  m_.graphics.Fill(0);
  text.BlankRow(rows_);
  // A lead byte left waiting would take the next character written as its second half.
  text.ClearPendingLead();
  text.SetCursor(1, 1);
}

// Takes the first placement as well as the refused ones, so the range is tested again here. The
// cursor moves only after the test, so an error leaves it in place.
void Surface::LocateOrRaise(std::int16_t row, std::int16_t col, CallSite site) {
  FirstUse();
  if (row < 1 || row > rows_ || col < 1 || col > pc98::kTextColumns) {
    services_.runtime.RaiseError(ErrorNumber::kArgumentOutOfRange, site);
  }
  m_.text.SetCursor(row, col);
}

void Surface::Echo(std::uint8_t b) {
  if (services_.keyboard.echo_on() && m_.printer) m_.printer(b);
}

void Surface::PutChar(std::uint8_t b) {
  FirstUse();
  pc98::TextPlane& text = m_.text;
  // A waiting lead byte claims the next byte whatever its value, so this is tested before the
  // control codes.
  if (text.has_pending_lead() || b >= 0x20) {
    text.PutByte(b, kTextColor);
    Echo(b);
  } else if (b == 0x0D || b == 0x0A) {
    text.LineEnd();
    Echo(b);
  }
  // Other control bytes write nothing.
}

void Surface::EchoString(std::string_view bytes) {
  for (char c : bytes) Echo(static_cast<std::uint8_t>(c));
}

void Surface::PutOtherString(std::string_view bytes) {
  // The first use sets the screen up; then a plain string that fits is put
  // as PutString puts it, any other byte by byte.
  FirstUse();
  // The loop below starts again at the first byte, so a false return must mean that nothing was
  // put.
  if (m_.text.PutPlainRun(bytes, kTextColor)) {
    if (m_.printer) EchoString(bytes);
    return;
  }
  for (char c : bytes) PutChar(static_cast<std::uint8_t>(c));
}

void Surface::DrawLine(int x1, int y1, int x2, int y2, int color,
                       std::uint16_t style) {
  FirstUse();
  long long ax = x1, ay = y1, bx = x2, by = y2;
  // A line that reaches far beyond the plane is first cut to the part near
  // it, so that its cost and its arithmetic stay small.
  constexpr long long kNear = 4096;
  auto far = [](long long v, long long size) {
    return v < -kNear || v > size + kNear;
  };
  if (far(ax, pc98::kGraphicsWidth) || far(ay, pc98::kGraphicsHeight) ||
      far(bx, pc98::kGraphicsWidth) || far(by, pc98::kGraphicsHeight)) {
    const double dx = static_cast<double>(bx - ax);
    const double dy = static_cast<double>(by - ay);
    double t0 = 0, t1 = 1;
    // Each edge of the box around the plane as p * t <= q.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {static_cast<double>(ax) + 1,
                         pc98::kGraphicsWidth - static_cast<double>(ax),
                         static_cast<double>(ay) + 1,
                         pc98::kGraphicsHeight - static_cast<double>(ay)};
    // The box runs from -1 to 640 and from -1 to 400. For x from -2000000000 to 2000000000, t0 and
    // t1 come out just below and just above 0.5, and the ends round to -1 and 640.
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        if (q[i] < 0) return;
      } else {
        const double t = q[i] / p[i];
        if (p[i] < 0) {
          t0 = std::max(t0, t);
        } else {
          t1 = std::min(t1, t);
        }
      }
    }
    if (t0 > t1) return;
    const long long cx1 = std::llround(static_cast<double>(ax) + t0 * dx);
    const long long cy1 = std::llround(static_cast<double>(ay) + t0 * dy);
    const long long cx2 = std::llround(static_cast<double>(ax) + t1 * dx);
    const long long cy2 = std::llround(static_cast<double>(ay) + t1 * dy);
    ax = cx1, ay = cy1, bx = cx2, by = cy2;
  }
  pc98::GraphicsPlane& g = m_.graphics;
  const long long dx = std::llabs(bx - ax), sx = ax < bx ? 1 : -1;
  const long long dy = -std::llabs(by - ay), sy = ay < by ? 1 : -1;
  long long err = dx + dy;
  long long x = ax, y = ay;
  for (unsigned step = 0;; ++step) {
    // Step 0 tests bit 15 and step 16 starts over; steps outside the plane still advance the
    // pattern.
    const bool on = (style & (0x8000u >> (step % 16))) != 0;
    if (on && x >= 0 && x < pc98::kGraphicsWidth && y >= 0 &&
        y < pc98::kGraphicsHeight) {
      g.Set(static_cast<int>(x), static_cast<int>(y), color);
    }
    if (x == bx && y == by) break;
    // Both tests use the error from before the step, so one pass may move x and y together. From
    // (0,0) to (2,1), err starts at 1 and the pixels are (0,0), (1,1), (2,1).
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void Surface::SetPixel(std::int16_t x, std::int16_t y, int color) {
  FirstUse();
  if (x >= 0 && x < pc98::kGraphicsWidth && y >= 0 &&
      y < pc98::kGraphicsHeight) {
    m_.graphics.Set(x, y, color);
  }
}

void Surface::RestoreSurface() {
  if (!set_up_ || restored_) return;
  restored_ = true;
  pc98::TextPlane& text = m_.text;
  if (used_) {
    LoadPalette();
    // The bottom row is wiped only if the program used the screen; otherwise its old text stays.
    text.BlankRow(rows_);
  }
  services_.keyboard.RemoveHandlers();
  m_.graphics.SetDisplay(false);
  text.SetCursorVisible(cursor_shown_at_start_);
  services_.keyboard.RestoreAssignments();
  m_.console.Write(CursorSequence(text.cursor_row(), text.cursor_col()));
  m_.console.Write("\x1b[>1l");
  text.SetCursorVisible(true);
}

}  // namespace kazmap::platform
