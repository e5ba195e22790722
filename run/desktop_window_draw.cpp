// The window's pixels: the kept picture scaled into the pixels the module
// lends, with the underlay in it and the reference paths, the path and the
// preview's marker over it, the close question and the result strip, the
// bars around it, and the start screen; only the rectangles that changed
// are sent.
#include <algorithm>
#include <cmath>

#include "pictures/path_overlay.h"
#include "pictures/playback.h"
#include "pictures/underlay.h"
#include "run/desktop_window.h"

namespace kazmap::host {

namespace {

PixelLayout LayoutOf(const KazmapPixels& px) {
  return {px.red_shift, px.green_shift, px.blue_shift, px.opaque};
}

Size SizeOf(const KazmapPixels& px) { return {px.width, px.height}; }

KazmapRect Sent(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// Black, cut to the pixels.
void FillBlack(const KazmapPixels& px, const Rect& r) {
  const int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
  const int x1 = std::min(px.width, r.x + r.width);
  const int y1 = std::min(px.height, r.y + r.height);
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(
        px.pixels + static_cast<std::ptrdiff_t>(y) * px.pitch);
    std::fill(row + x0, row + std::max(x0, x1), px.opaque);
  }
}

}  // namespace

// Sends the window what changed since it was last drawn: the pixels of the
// damaged places that came out different, the places where the window's
// own drawing changed, or everything after an exposure or a new size.
// Returns whether anything was sent.
bool DesktopWindow::Present(const pc98::Machine& m, bool everything) {
  KazmapPixels px;
  if (calls_->lock_pixels(shell_, &px) == 0) return false;
  // The pixels have the window's size; lay the picture out on them.
  if (picture_ != PictureFor(SizeOf(px))) {
    picture_ = PictureFor(SizeOf(px));
    everything = true;
  }
  std::vector<Rect> changed = kept_.Update(m, m.damage, everything);
  const Rect whole{0, 0, pc98::kGraphicsWidth, pc98::kGraphicsHeight};
  if (underlay_changed_) {
    underlay_changed_ = false;
    changed.push_back({0, 0, kGridAreaWidth, kGridAreaHeight});
  }
  if (!UnderlayOn()) {
    // The picture's changes from now on are not laid under the picture.
    composed_current_ = false;
  } else if (everything || !composed_current_) {
    ComposeUnderlay(kept_.image(), prepared_underlay_, whole, composed_);
    composed_current_ = true;
  } else {
    for (const Rect& r : changed) {
      ComposeUnderlay(kept_.image(), prepared_underlay_, r, composed_);
    }
  }
  std::vector<Rect> path = PathChanges();
  for (const Rect& r : MarkerChanges()) path.push_back(r);
  // The window's own drawing lies over the picture: while the question is
  // up every change draws all of it again.
  if (everything || question_.up()) {
    if (!everything && changed.empty() && path.empty()) {
      calls_->send(shell_, nullptr, 0);
      return false;
    }
    DrawAll(px);
    if (after_present_) after_present_();
    return true;
  }
  sent_.clear();
  for (const Rect& region : changed) {
    const Rect d = DrawRegion(px, region);
    if (d.width > 0) sent_.push_back(Sent(d));
  }
  for (const Rect& part : path) {
    const Rect d = DrawRegion(px, PlaneRegion(part));
    if (d.width > 0) sent_.push_back(Sent(d));
  }
  calls_->send(shell_, sent_.data(), static_cast<int>(sent_.size()));
  if (sent_.empty()) return false;
  if (after_present_) after_present_();
  return true;
}

bool DesktopWindow::OwnChanges() {
  return underlay_changed_ || path_changed_ ||
         (path_shown_ && points_view_ != nullptr &&
          !points_view_->Shows(drawn_points_)) ||
         MarkerNow() != marker_drawn_;
}

bool DesktopWindow::Animating() {
  return preview_playing_ && !question_.up() && MarkerNow().has_value();
}

std::optional<WindowPoint> DesktopWindow::MarkerNow() {
  // The marker stands still while the question is up.
  if (question_.up()) return marker_drawn_;
  if (!preview_playing_ || points_view_ == nullptr || picture_.width <= 0) {
    return std::nullopt;
  }
  if (!points_view_->Shows(preview_points_)) {
    preview_points_ = points_view_->Points();
  }
  const double seconds =
      static_cast<double>(NowMs() - preview_start_ms_) / 1000.0;
  const std::optional<PlaybackSpot> spot =
      PlaybackAt(preview_points_, preview_speed_, seconds);
  if (!spot) return std::nullopt;
  // The middle of the plane pixel's block, as the path's lines join them.
  return WindowPoint{
      picture_.x +
          static_cast<int>(std::floor((spot->x + 0.5) * picture_.width /
                                      pc98::kGraphicsWidth)),
      picture_.y +
          static_cast<int>(std::floor((spot->y + 0.5) * picture_.height /
                                      pc98::kGraphicsHeight))};
}

int DesktopWindow::MarkerRadius() const {
  return 3 * std::max(1, picture_.width / pc98::kGraphicsWidth);
}

std::vector<Rect> DesktopWindow::MarkerChanges() {
  const std::optional<WindowPoint> now = MarkerNow();
  if (now == marker_drawn_) return {};
  std::vector<Rect> boxes;
  for (const std::optional<WindowPoint>& at : {marker_drawn_, now}) {
    if (at) boxes.push_back(PlaybackMarkerBox(at->x, at->y, MarkerRadius()));
  }
  marker_drawn_ = now;
  return boxes;
}

Rect DesktopWindow::DrawRegion(const KazmapPixels& px, const Rect& region) {
  const PixelLayout layout = LayoutOf(px);
  const Rect d = Sharp() ? sharp_.ScaleRegion(Shown(), region, picture_, layout,
                                              SizeOf(px), px.pixels, px.pitch)
                         : ScaleRegion(Shown(), region, picture_, layout,
                                       SizeOf(px), px.pixels, px.pitch);
  if (d.width <= 0 ||
      (drawn_points_.empty() && references_.empty() && !marker_drawn_)) {
    return d;
  }
  Canvas canvas;
  canvas.pixels = px.pixels;
  canvas.pitch = px.pitch;
  canvas.bytes_per_pixel = 4;
  canvas.layout = layout;
  canvas.clip = d;
  const PathOverlay overlay(picture_);
  // The other files' paths lowest, then the path, the legend, and the
  // marker over all.
  if (!references_.empty()) {
    DrawReferencePaths(references_, overlay, canvas);
    // In the corner of the grid area that the references leave freest; it
    // stays there while the points change.
    const Rect first = overlay.Block(0, 0);
    const Rect last = overlay.Block(kGridAreaWidth - 1, kGridAreaHeight - 1);
    const Rect legend =
        PlaceLegend(references_, {}, overlay,
                    {first.x, first.y, last.x + last.width - first.x,
                     last.y + last.height - first.y});
    if (Intersects(legend, d))
      DrawLegend(references_, legend.x, legend.y, canvas);
  }
  if (!drawn_points_.empty()) overlay.Draw(drawn_points_, canvas);
  if (marker_drawn_) {
    DrawPlaybackMarker(canvas, marker_drawn_->x, marker_drawn_->y,
                       MarkerRadius());
  }
  return d;
}

std::vector<Rect> DesktopWindow::PathChanges() {
  path_changed_ = false;
  std::vector<editor::Point> now;
  if (path_shown_ && points_view_ != nullptr) now = points_view_->Points();
  if (now == drawn_points_) return {};
  // The lists differ from their first unequal point on: those parts, old
  // and new, are drawn again.
  std::size_t same = 0;
  while (same < now.size() && same < drawn_points_.size() &&
         now[same] == drawn_points_[same]) {
    ++same;
  }
  const PathOverlay overlay(picture_);
  Rect box;
  for (std::size_t i = same; i < drawn_points_.size(); ++i) {
    box = Union(box, overlay.PartBox(drawn_points_, i));
  }
  for (std::size_t i = same; i < now.size(); ++i) {
    box = Union(box, overlay.PartBox(now, i));
  }
  drawn_points_ = std::move(now);
  if (box.width <= 0) return {};
  return {box};
}

Rect DesktopWindow::PlaneRegion(const Rect& r) const {
  const PlanePoint a = WindowToPlane(picture_, r.x, r.y);
  const PlanePoint b =
      WindowToPlane(picture_, r.x + r.width - 1, r.y + r.height - 1);
  const int x0 = std::max(0, a.x - 1), y0 = std::max(0, a.y - 1);
  const int x1 = std::min(pc98::kGraphicsWidth, b.x + 2);
  const int y1 = std::min(pc98::kGraphicsHeight, b.y + 2);
  return {x0, y0, x1 - x0, y1 - y0};
}

void DesktopWindow::DrawPanel(const KazmapPixels& px, const TextPanel& panel,
                              const Rect& where) {
  panel_pixels_ = Image(kept_.image().format() == PixelFormat::kBgra8
                            ? PixelFormat::kBgra8
                            : PixelFormat::kRgba8);
  panel.Render(panel_pixels_);
  DrawStretched(panel_pixels_, where, LayoutOf(px), SizeOf(px), px.pixels,
                px.pitch);
}

void DesktopWindow::DrawOwn(const KazmapPixels& px) {
  if (question_.up()) {
    TextPanel box(CloseQuestion::kColumns, CloseQuestion::kRows, {0, 0, 0});
    std::string file = title_;
    const std::string name = "KAZMAP \u2014 ";
    if (file.rfind(name, 0) == 0) file = file.substr(name.size());
    question_.Draw(box, file);
    DrawPanel(px, box,
              CellsRect(picture_, CloseQuestion::kColumn, CloseQuestion::kRow,
                        CloseQuestion::kColumns, CloseQuestion::kRows));
  }
  if (!strip_lines_.empty()) {
    TextPanel strip(kGridColumns, static_cast<int>(strip_lines_.size()),
                    {0, 0, 96});
    for (std::size_t i = 0; i < strip_lines_.size(); ++i) {
      const bool last = i + 1 == strip_lines_.size();
      strip.Write(0, static_cast<int>(i), strip_lines_[i],
                  last ? pc98::Rgb{190, 190, 190} : pc98::Rgb{255, 255, 255},
                  {0, 0, 96});
    }
    DrawPanel(px, strip, LayoutFor(SizeOf(px)).strip);
  }
}

// The whole window: black bars around the picture, the picture scaled,
// and the window's own drawing.
void DesktopWindow::DrawAll(const KazmapPixels& px) {
  const Image& shown = Shown();
  if (shown.width() != pc98::kGraphicsWidth || picture_.width <= 0) {
    // Nothing rendered yet: bars only.
    FillBlack(px, {0, 0, px.width, px.height});
  } else {
    // Only the bars: the picture covers the rest.
    const int right = picture_.x + picture_.width;
    const int bottom = picture_.y + picture_.height;
    const Rect bars[4] = {
        {0, 0, px.width, picture_.y},
        {0, bottom, px.width, px.height - bottom},
        {0, picture_.y, picture_.x, picture_.height},
        {right, picture_.y, px.width - right, picture_.height}};
    for (const Rect& bar : bars) {
      if (bar.width > 0 && bar.height > 0) FillBlack(px, bar);
    }
    DrawRegion(px, {0, 0, pc98::kGraphicsWidth, pc98::kGraphicsHeight});
  }
  DrawOwn(px);
  calls_->send(shell_, nullptr, -1);
}

void DesktopWindow::DrawStart(const StartScreen& screen) {
  KazmapPixels px;
  if (calls_->lock_pixels(shell_, &px) == 0) return;
  picture_ = PictureFor(SizeOf(px));
  FillBlack(px, {0, 0, px.width, px.height});
  TextPanel panel(kStartColumns, kStartRows, {0, 0, 0});
  screen.Draw(panel);
  DrawPanel(px, panel, picture_);
  calls_->send(shell_, nullptr, -1);
}

}  // namespace kazmap::host
