/*
 * Stores colour numbers and turns them into RGB through the palette only when asked, so a palette
 * change recolours the picture without touching a pixel. Fill works with Set through filled_with_
 * and stray_, which record how far the plane is still uniform.
 */
#include "pc98/graphics_plane.h"

#include <algorithm>
#include <new>

namespace kazmap::pc98 {

PaletteEntry ColorTableEntry(int number) {
  if (number == 8) return {7, 7, 7};
  // Bits 4, 2 and 1 switch red, green and blue: 6 gives {15, 15, 0} and 14 gives {10, 10, 0}. By
  // this rule 8 would come out black.
  const std::uint8_t on = number < 8 ? 15 : 10;
  auto part = [&](int bit) -> std::uint8_t {
    return (number & bit) != 0 ? on : 0;
  };
  return {part(4), part(2), part(1)};
}

GraphicsPlane::GraphicsPlane(int colors)
    : colors_(colors == 8 ? 8 : 16),
      pixels_(static_cast<std::uint8_t*>(std::calloc(kPixelCount, 1))) {
  if (!pixels_) throw std::bad_alloc();
  for (int i = 0; i < 16; ++i) palette_[i] = ColorTableEntry(i);
}

void GraphicsPlane::Fill(int color) {
  const std::uint8_t stored = Stored(color);
  // kMixed is -1, which no stored colour equals, so a mixed plane is written in full.
  if (filled_with_ != stored) {
    std::fill_n(pixels_.get(), kPixelCount, stored);
    filled_with_ = stored;
  } else if (stray_ != kNone) {
    pixels_[static_cast<std::size_t>(stray_)] = stored;
  }
  stray_ = kNone;
  MarkAll();
  ++generation_;
}

void GraphicsPlane::SetDisplay(bool on) {
  if (display_on_ != on) {
    MarkAll();
    ++generation_;
  }
  display_on_ = on;
}

void GraphicsPlane::SetPalette(int index, PaletteEntry entry) {
  PaletteEntry& kept = palette_[static_cast<std::size_t>(index & 15)];
  // An equal entry marks no damage, yet the generation still rises.
  if (kept != entry) MarkAll();
  kept = entry;
  ++generation_;
}

Rgb GraphicsPlane::Shown(std::uint8_t stored) const {
  const PaletteEntry& e = palette_[stored & 15];
  if (colors_ == 8) {
    auto digital = [](std::uint8_t i) -> std::uint8_t {
      return i != 0 ? 255 : 0;
    };
    return {digital(e.r), digital(e.g), digital(e.b)};
  }
  auto scale = [](std::uint8_t i) -> std::uint8_t {
    return static_cast<std::uint8_t>(17 * i);
  };
  return {scale(e.r), scale(e.g), scale(e.b)};
}

}  // namespace kazmap::pc98
