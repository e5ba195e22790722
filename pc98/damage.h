// What of the screen changed since a front end last drew it: the places
// where the text plane's cells, the graphics plane's pixels or the mouse
// driver's pointer changed, as rectangles of the 640 x 400 screen, or the
// whole screen (palette, display switch, a cleared plane). The planes and
// the driver add to it as they change; a front end reads it, draws those
// places and clears it. A few rectangles are kept; one that lies close to
// another is merged into it, and when no room is left the new one merges
// into the rectangle it enlarges least, so the record never grows.
#ifndef KAZMAP_PC98_DAMAGE_H_
#define KAZMAP_PC98_DAMAGE_H_

#include <array>
#include <cstdint>

namespace kazmap::pc98 {

struct DamageRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const DamageRect&) const = default;
};

class Damage {
 public:
  static constexpr int kMaxRects = 16;
  // Two rectangles merge when their union covers at most this many pixels
  // beyond the two: a few text cells, or the pointer's two boxes of a
  // small move.
  static constexpr long kMergeSlack = 512;

  // A rectangle of the screen changed; the part outside the screen is cut
  // off, and nothing is kept of an empty one. Once all of the screen has
  // changed (until a front end draws it) there is nothing to add: the
  // capture loop adds on every pass, so that is looked at here inline.
  void Add(int x, int y, int width, int height) {
    if (!all_) AddRect(x, y, width, height);
  }
  // All of the screen changed.
  void AddAll() {
    all_ = true;
    count_ = 0;
  }
  void Clear() {
    all_ = false;
    count_ = 0;
  }

  bool all() const { return all_; }
  bool empty() const { return !all_ && count_ == 0; }
  // The rectangles changed (none while all() holds); they may overlap.
  const DamageRect* begin() const { return rects_.data(); }
  const DamageRect* end() const { return rects_.data() + count_; }
  int count() const { return count_; }

 private:
  void AddRect(int x, int y, int width, int height);

  bool all_ = false;
  int count_ = 0;
  std::array<DamageRect, kMaxRects> rects_{};
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_DAMAGE_H_
