/*
 * Renders a flight-space file in three forms: an RGB raster, an SVG text and a list of animation
 * frames. DrawPicture paints its layers straight into the image, so the order of its calls decides
 * what covers what. AnimationFrames calls it once for a still base, then cuts rectangles from that
 * base and draws the marker on them. PictureSvg emits the same layers in the same order as
 * elements and touches no pixels. Raster and SVG agree because both take the underlay's place, the
 * legend's place and the reference colours from the same helpers, and all three forms clamp the
 * scale alike.
 */
#include "kaztool/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "pictures/host_text.h"
#include "pictures/path_overlay.h"
#include "pictures/playback.h"
#include "pictures/underlay.h"

namespace kazmap::kaztool {

namespace {

using editor::Point;

constexpr int kAreaWidth = host::kGridAreaWidth;
constexpr int kAreaHeight = host::kGridAreaHeight;
// One more line than there are cells: 16 cells of 32 span 512 and 16 of 24 span 384, and the last
// line closes the border.
constexpr int kGridLines = 17;
constexpr int kCellWidth = 32;
constexpr int kCellHeight = 24;

// Drops a pixel outside the image, so callers may pass blocks that cross an edge. Writes red,
// green and blue in that order, which fits the kRgb8 images used here.
void Put(host::Image& image, int x, int y, pc98::Rgb c) {
  if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
  std::uint8_t* p = image.data() +
                    static_cast<std::size_t>(y) * image.stride() +
                    static_cast<std::size_t>(x) * image.bytes_per_pixel();
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

// A grid pixel at scale n: an n x n block.
void PutBlock(host::Image& image, int x, int y, int n, pc98::Rgb c) {
  for (int dy = 0; dy < n; ++dy) {
    for (int dx = 0; dx < n; ++dx) Put(image, x * n + dx, y * n + dy, c);
  }
}

// The grid as the editing screen draws it: 17 vertical lines from y 0 to
// 384 and 17 horizontal ones from x 0 to 512, both ends included.
template <typename Pixel>
void ForEachGridPixel(Pixel pixel) {
  // Crossings are visited twice, which is harmless as long as pixel only sets a colour.
  for (int i = 0; i < kGridLines; ++i) {
    for (int y = 0; y <= kAreaHeight; ++y) pixel(kCellWidth * i, y);
    for (int x = 0; x <= kAreaWidth; ++x) pixel(x, kCellHeight * i);
  }
}

// The underlay averaged over each output pixel (area sampling): exact at
// 1:1, smooth when reduced.
void DrawUnderlay(host::Image& image, const host::Image& underlay, int n) {
  // The fit is computed in grid units and multiplied by n afterwards, so the underlay keeps its
  // place against the grid at each scale. A 100 x 50 picture fits as 512 x 256 at y 64; at n = 2
  // it becomes 1024 x 512 at y 128.
  const Placement p = FitUnderlay(underlay.width(), underlay.height());
  host::Image fitted;
  host::ResampleArea(underlay, p.width * n, p.height * n, fitted);
  for (int y = 0; y < fitted.height(); ++y) {
    for (int x = 0; x < fitted.width(); ++x) {
      Put(image, p.x * n + x, p.y * n + y, fitted.At(x, y));
    }
  }
}

std::string Hex(pc98::Rgb c) {
  static const char kDigits[] = "0123456789abcdef";
  std::string s = "#";
  for (std::uint8_t v : {c.r, c.g, c.b}) {
    s.push_back(kDigits[v >> 4]);
    s.push_back(kDigits[v & 15]);
  }
  return s;
}

// Escapes text for the title and the legend names. Other bytes pass through unchanged, so UTF-8
// input stays UTF-8.
std::string XmlText(std::string_view s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// Packs three bytes into 24 bits and writes them as four 6-bit digits, with "=" for each byte the
// last group lacks. "abcd" gives "YWJj" for the first three bytes and "ZA==" for the last one.
std::string Base64(std::string_view bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to an unsigned byte keeps a char of 0x80 or more from being sign-extended into the
    // bits of its neighbours.
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) v |= static_cast<std::uint8_t>(bytes[i + 2]);
    out.push_back(kAlphabet[(v >> 18) & 63]);
    out.push_back(kAlphabet[(v >> 12) & 63]);
    out.push_back(i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? kAlphabet[v & 63] : '=');
  }
  return out;
}

}  // namespace

void DrawPicture(std::span<const Point> points, const PictureOptions& options,
                 host::Image& image) {
  // A scale out of range is pulled in rather than refused: 0 draws as 1 and 20 as 8.
  const int n = std::clamp(options.scale, 1, kMaxScale);
  image.Reset(kPictureWidth * n, kPictureHeight * n, host::PixelFormat::kRgb8);
  // Zero bytes are black in RGB, the same colour as kBackground. The fill goes by stride, so any
  // padding at the row ends is cleared too.
  std::fill(
      image.data(),
      image.data() + static_cast<std::size_t>(image.height()) * image.stride(),
      std::uint8_t{0});
  if (options.underlay != nullptr && options.underlay->width() > 0 &&
      options.underlay->height() > 0) {
    DrawUnderlay(image, *options.underlay, n);
  }
  ForEachGridPixel([&](int x, int y) { PutBlock(image, x, y, n, kGridBlue); });
  const host::Canvas canvas = host::Canvas::Of(image);
  // The plane mapped as the window maps it at scale n: plane pixel (x, y)
  // is the block at (xn, yn).
  const host::PathOverlay overlay(
      {0, 0, pc98::kGraphicsWidth * n, pc98::kGraphicsHeight * n});
  host::DrawReferencePaths(options.references, overlay, canvas);
  if (options.path) {
    // Moves a line's ends from a block's corner to its centre: at n = 4, y 30 becomes 30 * 4 + 2 =
    // 122. At n = 1 it adds nothing.
    const int half = n / 2;
    // Every line's outline first, then the lines over them.
    for (const bool outline : {true, false}) {
      // Starts at 1 because each segment joins a point to the one before it; with no point or a
      // single one nothing is drawn.
      for (std::size_t i = 1; i < points.size(); ++i) {
        const int x0 = points[i - 1].x * n + half;
        const int y0 = points[i - 1].y * n + half;
        const int x1 = points[i].x * n + half, y1 = points[i].y * n + half;
        if (outline) {
          host::DrawLineOutline(canvas, x0, y0, x1, y1);
        } else {
          host::DrawLine(canvas, x0, y0, x1, y1, kPathRed);
        }
      }
    }
    const host::Rect bounds{0, 0, image.width(), image.height()};
    for (std::size_t i = 0; i < points.size(); ++i) {
      host::DrawNumber(canvas, static_cast<int>(i) + 1,
                       {points[i].x * n, points[i].y * n, n, n}, bounds,
                       kNumberWhite);
    }
  }
  // Painted after the lines and numbers so that neither hides a point, and painted even when the
  // path is switched off.
  for (const Point& p : points) PutBlock(image, p.x, p.y, n, kPointYellow);
  if (!options.references.empty()) {
    const host::Rect at =
        host::PlaceLegend(options.references, points, overlay,
                          {0, 0, image.width(), image.height()});
    host::DrawLegend(options.references, at.x, at.y, canvas);
  }
}

// Clamps as DrawPicture does, so the marker matches the picture for a scale out of range too: 2
// gives 6, and 20 gives 24 as 8 does.
int PlaybackMarkerRadius(int scale) {
  return 3 * std::clamp(scale, 1, kMaxScale);
}

// Samples the marker's place at a fixed rate and starts a new frame only when its pixel changes.
// Otherwise the time slice goes to the frame already showing, so the durations add up to the
// loop's length in whole milliseconds.
std::vector<host::AnimationFrame> AnimationFrames(std::span<const Point> points,
                                                  const PictureOptions& options,
                                                  double speed) {
  host::Image base;
  DrawPicture(points, options, base);
  const int n = std::clamp(options.scale, 1, kMaxScale);
  const int radius = PlaybackMarkerRadius(n);
  const host::Rect whole{0, 0, base.width(), base.height()};
  // The marker's centre at a moment: the point's block's centre, as the
  // path's lines join them.
  auto centre = [&](double seconds) {
    // The result is dereferenced unchecked, so centre is called only after the early return for a
    // loop without length.
    const std::optional<host::PlaybackSpot> spot =
        host::PlaybackAt(points, speed, seconds);
    return host::WindowPoint{
        static_cast<int>(std::lround(spot->x * n)) + n / 2,
        static_cast<int>(std::lround(spot->y * n)) + n / 2};
  };
  // The picture with the marker at c, within r.
  auto frame = [&](const host::Rect& r, host::WindowPoint c) {
    host::AnimationFrame f;
    f.image.Reset(r.width, r.height, host::PixelFormat::kRgb8);
    // Copies from the base, which never has a marker on it. The copy therefore wipes the old
    // marker wherever r covers it. The factor 3 is the bytes per pixel of kRgb8, and r must lie
    // inside the base.
    for (int y = 0; y < r.height; ++y) {
      std::copy_n(base.row(r.y + y) + r.x * 3, r.width * 3,
                  f.image.data() + y * f.image.stride());
    }
    host::DrawPlaybackMarker(host::Canvas::Of(f.image), c.x - r.x, c.y - r.y,
                             radius);
    f.x = r.x;
    f.y = r.y;
    return f;
  };
  // A marker near an edge has a box that reaches past the picture; cutting it keeps the row copy
  // in frame within the base.
  auto clipped = [&whole](const host::Rect& r) {
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.width, whole.width);
    const int y1 = std::min(r.y + r.height, whole.height);
    return host::Rect{x0, y0, x1 - x0, y1 - y0};
  };

  std::vector<host::AnimationFrame> frames;
  const double loop = host::PlaybackLoopSeconds(points.size(), speed);
  // Written as a negation so that a NaN takes this exit as well as zero or less. The still picture
  // is then shown for one second.
  if (!(loop > 0)) {
    frames.push_back({base, 0, 0, 1000});
    return frames;
  }
  const long long total = std::llround(loop * 1000);
  // Each start is rounded from k itself, not summed from a rounded step, so errors do not pile up:
  // k = 1, 2, 3 give 33, 67 and 100 ms.
  auto at_ms = [](long long k) {
    return (k * 1000 + kAnimationFramesPerSecond / 2) /
           kAnimationFramesPerSecond;
  };
  host::WindowPoint last = centre(0);
  frames.push_back(frame(whole, last));
  // The last slice is cut at the loop's end. For a loop of 1250 ms the last sample is k = 37 at
  // 1233 ms, and it lasts 17 ms instead of 34.
  for (long long k = 0; at_ms(k) < total; ++k) {
    const long long begin = at_ms(k), end = std::min(at_ms(k + 1), total);
    const host::WindowPoint c =
        centre(static_cast<double>(k) / kAnimationFramesPerSecond);
    host::AnimationFrame* shown = &frames.back();
    // Sample 0 is already on the full first frame. A later move needs the old box and the new one
    // together: the old to restore the picture, the new to show the marker.
    if (k > 0 && !(c.x == last.x && c.y == last.y)) {
      frames.push_back(frame(
          clipped(host::Union(host::PlaybackMarkerBox(last.x, last.y, radius),
                              host::PlaybackMarkerBox(c.x, c.y, radius))),
          c));
      // Taken again because push_back may move the frames and leave the earlier pointer dangling.
      shown = &frames.back();
    } else if (shown->milliseconds + (end - begin) > 65535) {
      // A frame shows for at most 65535 ms: the same pixels again.
      frames.push_back(
          frame(clipped(host::PlaybackMarkerBox(c.x, c.y, radius)), c));
      shown = &frames.back();
    }
    shown->milliseconds += static_cast<int>(end - begin);
    last = c;
  }
  return frames;
}

std::string PictureSvg(std::span<const Point> points, int scale, bool path,
                       const std::string& title,
                       const std::string& underlay_png, int underlay_width,
                       int underlay_height,
                       std::span<const host::ReferencePath> references) {
  // The scale affects only the document's width and height. Everything inside the viewBox stays in
  // grid units, so scale 2 gives 1026 x 770 around an unchanged 513 x 385.
  const int n = std::clamp(scale, 1, kMaxScale);
  auto num = [](int v) { return std::to_string(v); };
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
       num(kPictureWidth * n) + "\" height=\"" + num(kPictureHeight * n) +
       "\" viewBox=\"0 0 " + num(kPictureWidth) + " " + num(kPictureHeight) +
       "\" shape-rendering=\"crispEdges\">\n";
  s += "<title>" + XmlText(title) + "</title>\n";
  s += "<rect width=\"" + num(kPictureWidth) + "\" height=\"" +
       num(kPictureHeight) + "\" fill=\"" + Hex(kBackground) + "\"/>\n";
  if (!underlay_png.empty()) {
    const Placement p = FitUnderlay(underlay_width, underlay_height);
    s += "<image x=\"" + num(p.x) + "\" y=\"" + num(p.y) + "\" width=\"" +
         num(p.width) + "\" height=\"" + num(p.height) +
         "\" preserveAspectRatio=\"none\" href=\"data:image/png;base64," +
         Base64(underlay_png) + "\"/>\n";
  }
  // Each grid line as the row or column of pixels it covers.
  s += "<g fill=\"" + Hex(kGridBlue) + "\">\n";
  for (int i = 0; i < kGridLines; ++i) {
    s += "<rect x=\"" + num(kCellWidth * i) +
         "\" y=\"0\" width=\"1\" height=\"" + num(kAreaHeight + 1) + "\"/>\n";
    s += "<rect x=\"0\" y=\"" + num(kCellHeight * i) + "\" width=\"" +
         num(kAreaWidth + 1) + "\" height=\"1\"/>\n";
  }
  s += "</g>\n";
  // Appending ".5" to the whole number puts the line through the pixel's centre, 40 becoming 40.5.
  // This is text, not arithmetic, and holds for coordinates from 0 up.
  auto point_list = [&num](std::span<const Point> list) {
    std::string text;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (i > 0) text += " ";
      text += num(list[i].x) + ".5," + num(list[i].y) + ".5";
    }
    return text;
  };
  // One limit serves both the paths and the legend, so that each path drawn has its row and its
  // colour there.
  const std::size_t shown =
      std::min<std::size_t>(references.size(), host::kMaxReferencePaths);
  for (std::size_t r = 0; r < shown; ++r) {
    const std::string colour = Hex(host::ReferenceColour(static_cast<int>(r)));
    const std::vector<Point>& list = references[r].points;
    s += "<g fill=\"" + colour + "\">\n";
    if (list.size() > 1) {
      s += "<polyline fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\" "
           "points=\"" +
           point_list(list) + "\"/>\n";
    }
    for (const Point& p : list) {
      s += "<rect x=\"" + num(p.x) + "\" y=\"" + num(p.y) +
           "\" width=\"1\" height=\"1\"/>\n";
    }
    s += "</g>\n";
  }
  if (path && !points.empty()) {
    if (points.size() > 1) {
      std::string list;
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) list += " ";
        list += num(points[i].x) + ".5," + num(points[i].y) + ".5";
      }
      // The dark outline: the same line three pixels wide beneath it.
      for (const auto& [colour, width] :
           {std::pair{kOutline, "3"}, std::pair{kPathRed, "1"}}) {
        // The stroke does not scale, so its widths count output pixels. Red covers the middle one
        // of the three and leaves one dark pixel on each side.
        s += "<polyline fill=\"none\" stroke=\"" + Hex(colour) +
             "\" stroke-width=\"" + width +
             "\" vector-effect=\"non-scaling-stroke\" points=\"" + list +
             "\"/>\n";
      }
    }
    s += "<g fill=\"" + Hex(kNumberWhite) + "\" stroke=\"" + Hex(kOutline) +
         "\" stroke-width=\"2\" stroke-linejoin=\"round\" "
         "paint-order=\"stroke\" font-family=\"monospace\" "
         "font-size=\"8\">\n";
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point& p = points[i];
      const std::string number = num(static_cast<int>(i) + 1);
      // Up and to the right, as in the raster picture; to the left at the
      // right edge, below at the top edge (a digit is about 5 x 8 units).
      const bool right =
          p.x + 2 + 5 * static_cast<int>(number.size()) <= kPictureWidth;
      // An SVG text's y is its baseline, so a digit of 8 units needs y 8 or more to fit above. A
      // point at y 5 gets its baseline at 14, below it.
      const bool above = p.y >= 8;
      // Number 5 at x 511 would end at 511 + 2 + 5 = 518, past 513, so it is anchored by its end
      // at 510. Number 12 at x 500 ends at 512 and stays on the right.
      s += "<text x=\"" + num(right ? p.x + 2 : p.x - 1) + "\" y=\"" +
           num(above ? p.y : p.y + 9) + "\"" +
           (right ? "" : " text-anchor=\"end\"") + ">" + number + "</text>\n";
    }
    s += "</g>\n";
  }
  s += "<g fill=\"" + Hex(kPointYellow) + "\">\n";
  for (const Point& p : points) {
    s += "<rect x=\"" + num(p.x) + "\" y=\"" + num(p.y) +
         "\" width=\"1\" height=\"1\"/>\n";
  }
  s += "</g>\n";
  if (shown > 0) {
    // The legend where the raster picture puts it, one row of 16 units a
    // file.
    const host::PathOverlay overlay(
        {0, 0, pc98::kGraphicsWidth, pc98::kGraphicsHeight});
    const host::Rect at = host::PlaceLegend(
        references, points, overlay, {0, 0, kPictureWidth, kPictureHeight});
    s += "<g font-family=\"monospace\" font-size=\"14\">\n";
    // A stroke one unit wide is centred on its edge. The half-unit shift and the size less 1 make
    // the frame fill exactly the outer pixels of the legend's rectangle.
    s += "<rect x=\"" + num(at.x) + ".5\" y=\"" + num(at.y) + ".5\" width=\"" +
         num(at.width - 1) + "\" height=\"" + num(at.height - 1) +
         "\" fill=\"#000000\" stroke=\"#808080\"/>\n";
    for (std::size_t r = 0; r < shown; ++r) {
      const std::string colour =
          Hex(host::ReferenceColour(static_cast<int>(r)));
      // Rows are 16 units apart below a margin of 2. The 10-unit colour square sits 3 units down,
      // which centres it in the row, and the text's baseline is 12 down.
      const int top = at.y + 2 + 16 * static_cast<int>(r);
      s += "<rect x=\"" + num(at.x + 3) + "\" y=\"" + num(top + 3) +
           "\" width=\"10\" height=\"10\" fill=\"" + colour + "\"/>\n";
      // The name is fitted before it is escaped, so the column limit counts the name's own
      // characters and no entity such as "&amp;" is cut in two.
      s +=
          "<text x=\"" + num(at.x + 2 + 24) + "\" y=\"" + num(top + 12) +
          "\" fill=\"" + colour + "\">" +
          XmlText(host::FitText(references[r].name, host::kLegendNameColumns)) +
          "</text>\n";
    }
    s += "</g>\n";
  }
  s += "</svg>\n";
  return s;
}

}  // namespace kazmap::kaztool
