// The graphics plane: 640 x 400 pixels of colour numbers, one page, a
// palette of 8 or 16 entries and the display switch.
#ifndef KAZMAP_PC98_GRAPHICS_PLANE_H_
#define KAZMAP_PC98_GRAPHICS_PLANE_H_

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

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
    if (filled_with_ != kMixed) Unfill(y * kGraphicsWidth + x, stored);
    ++generation_;
    if (damage_ != nullptr) damage_->Add(x, y, 1, 1);
  }
  std::uint8_t Get(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y * kGraphicsWidth + x)];
  }
  void Fill(int color);
  // Row by row, kGraphicsWidth pixels a row.
  std::span<const std::uint8_t> pixels() const {
    return {pixels_.get(), kPixelCount};
  }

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
  // A pixel of a filled plane was set to `stored`.
  void Unfill(int index, std::uint8_t stored) {
    if (stray_ == kNone) {
      stray_ = index;
    } else if (stray_ == index) {
      if (stored == filled_with_) stray_ = kNone;
    } else {
      filled_with_ = kMixed;
    }
  }
  void MarkAll() {
    if (damage_ != nullptr) damage_->AddAll();
  }

  static constexpr std::size_t kPixelCount =
      static_cast<std::size_t>(kGraphicsWidth * kGraphicsHeight);
  // What filled_with_ holds when the pixels may differ, and stray_ when
  // none does.
  static constexpr int kMixed = -1;
  static constexpr int kNone = -1;
  struct FreePixels {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };

  int colors_;
  // Taken zeroed from the allocator, which gets fresh pages already zero
  // from the system: a run that never draws (the usage text) writes none
  // of them.
  std::unique_ptr<std::uint8_t[], FreePixels> pixels_;
  // The stored colour of every pixel but stray_ while they are alike (a
  // fill of that colour then changes at most that one), else kMixed. The
  // screen's set-up tries one pixel and puts it back before its fill.
  int filled_with_ = 0;
  int stray_ = kNone;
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
