// The graphics plane: 640 x 400 pixels of colour numbers, one page, a
// palette of 8 or 16 entries and the display switch.
#ifndef KAZMAP_PC98_GRAPHICS_PLANE_H_
#define KAZMAP_PC98_GRAPHICS_PLANE_H_

#include <array>
#include <cstdint>
#include <vector>

#include "pc98/damage.h"

namespace kazmap::pc98 {

inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 400;

// One palette entry: red, green and blue as 4-bit intensities (0..15).
struct PaletteEntry {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const PaletteEntry&) const = default;
};

// 8-bit channels of an RGB colour, as a person sees it.
struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

class GraphicsPlane {
 public:
  // colors: the hardware's depth, 8 or 16.
  explicit GraphicsPlane(int colors = 16);

  int colors() const { return colors_; }

  // The hardware keeps as many bits of a colour number as it has planes:
  // on 8-colour hardware colour 15 is stored (and read back) as 7.
  std::uint8_t Stored(int color) const {
    return static_cast<std::uint8_t>(color & (colors_ - 1));
  }
  // Writing the colour a pixel holds changes nothing.
  void Set(int x, int y, int color) {
    std::uint8_t& pixel =
        pixels_[static_cast<std::size_t>(y * kGraphicsWidth + x)];
    const std::uint8_t stored = Stored(color);
    if (pixel == stored) return;
    pixel = stored;
    ++generation_;
    if (damage_ != nullptr) damage_->Add(x, y, 1, 1);
  }
  std::uint8_t Get(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y * kGraphicsWidth + x)];
  }
  void Fill(int color);
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  bool display_on() const { return display_on_; }
  void SetDisplay(bool on);

  const std::array<PaletteEntry, 16>& palette() const { return palette_; }
  void SetPalette(int index, PaletteEntry entry);
  // The colour a stored pixel shows: 17 x i per 4-bit intensity; on 8-colour
  // hardware each channel is fully on or off.
  Rgb Shown(std::uint8_t stored) const;

  std::uint64_t generation() const { return generation_; }

  // From now on what changes the picture goes to `damage`: the pixels set,
  // and the whole screen for a fill, the palette and the display switch
  // (none: not recorded).
  void AttachDamage(Damage* damage) { damage_ = damage; }

 private:
  void MarkAll() {
    if (damage_ != nullptr) damage_->AddAll();
  }

  int colors_;
  std::vector<std::uint8_t> pixels_;
  bool display_on_ = true;
  std::array<PaletteEntry, 16> palette_{};
  std::uint64_t generation_ = 0;
  Damage* damage_ = nullptr;
};

// The colour table of the display: colour numbers 0..15 on 16-colour
// hardware (8 grey, 9..15 the dimmer hues of 1..7).
PaletteEntry ColorTableEntry(int number);

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_GRAPHICS_PLANE_H_
