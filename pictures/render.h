// What a person sees of the machine, as pixels: the graphics plane through
// its palette, the text plane laid over it, and the mouse driver's pointer
// on top. The same frames feed the display dump and the window.
//
// Layout: the screen is 640 x 400. A text cell is 8 pixels wide and
// 400 / rows high: 8 x 16 with 25 rows, 8 x 20 with 20 rows. Glyphs are 16
// rows high; in a taller cell the glyph stands vertically centred (two blank
// pixel rows above and two below in a 20-row cell).
//
// Colours: graphics pixels show through the graphics palette (a 4-bit
// intensity i is 17 x i; 8-colour hardware is fully on or off). The text
// plane has its own fixed, digital palette: text colour n shows as colour
// table entry n mod 8 with every component fully on or off, whatever the
// graphics palette holds.
#ifndef KAZMAP_PICTURES_RENDER_H_
#define KAZMAP_PICTURES_RENDER_H_

#include <cstdint>
#include <vector>

#include "pc98/graphics_plane.h"
#include "pc98/machine.h"
#include "pictures/window_geometry.h"

namespace kazmap::host {

// Bytes of a pixel in memory order: R, G, B (and A, always 255), or B, G, R,
// A. These match SDL's RGB24, RGBA32 and BGRA32 formats; the last is also
// how a 32-bit X window surface keeps its pixels (ARGB8888), so a frame in
// it reaches the window without a conversion.
enum class PixelFormat : std::uint8_t { kRgb8, kRgba8, kBgra8 };

// A frame of pixels, rows top to bottom without padding. Resizing to the
// size it already has keeps the buffer, so one Image serves every frame.
class Image {
 public:
  explicit Image(PixelFormat format = PixelFormat::kRgb8) : format_(format) {}

  // Sets size and format; the old pixels are not kept in any order.
  void Reset(int width, int height, PixelFormat format);
  void Reset(int width, int height) { Reset(width, height, format_); }

  int width() const { return width_; }
  int height() const { return height_; }
  PixelFormat format() const { return format_; }
  int bytes_per_pixel() const { return format_ == PixelFormat::kRgb8 ? 3 : 4; }
  // Bytes from one row to the next.
  int stride() const { return width_ * bytes_per_pixel(); }
  std::uint8_t* data() { return pixels_.data(); }
  const std::uint8_t* data() const { return pixels_.data(); }
  const std::uint8_t* row(int y) const {
    return pixels_.data() + static_cast<std::size_t>(y) * stride();
  }

  // The colour at (x, y), which must lie inside the image.
  pc98::Rgb At(int x, int y) const;

 private:
  PixelFormat format_;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

// The colour that text colour number n shows.
pc98::Rgb TextColor(int n);

// The screen as a person sees it: the graphics plane while its display is
// on (black while off), the text plane's characters over it (a blank cell
// lets the graphics show through), and the mouse pointer while the driver
// shows it and the graphics display is on. The image becomes 640 x 400 in its
// own format.
void RenderDisplay(const pc98::Machine& machine, Image& image);

// The same picture, drawn only within `area` of the screen (cut to it):
// every pixel of the area becomes what RenderDisplay would give there, and
// the pixels outside it stay as they were. An image that is not 640 x 400
// becomes so first (its pixels then undefined outside the area). The
// window draws the machine's damage with it; RenderDisplay is this over
// the whole screen.
void RenderDisplayArea(const pc98::Machine& machine, const Rect& area,
                       Image& image);

// The graphics plane as stored, through the palette, whether it is shown or
// not; no text, no pointer. The image becomes 640 x 400 in its own format.
void RenderGraphics(const pc98::Machine& machine, Image& image);

// The pointer's bitmap: kPointerWidth x kPointerHeight, its hotspot (the
// pixel at the pointer's position) in the top-left corner.
inline constexpr int kPointerWidth = pc98::MouseDriver::kPointerWidth;
inline constexpr int kPointerHeight = pc98::MouseDriver::kPointerHeight;
// 'B' a black pixel, 'W' a white one, '.' transparent.
extern const char* const kPointerShape[kPointerHeight];

}  // namespace kazmap::host

#endif  // KAZMAP_PICTURES_RENDER_H_
