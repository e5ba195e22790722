#include "kaztool/picture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "pictures/path_overlay.h"
#include "pictures/underlay.h"

namespace kazmap::kaztool {

namespace {

using editor::Point;

constexpr int kAreaWidth = host::kGridAreaWidth;
constexpr int kAreaHeight = host::kGridAreaHeight;
constexpr int kGridLines = 17;
constexpr int kCellWidth = 32;
constexpr int kCellHeight = 24;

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
  for (int i = 0; i < kGridLines; ++i) {
    for (int y = 0; y <= kAreaHeight; ++y) pixel(kCellWidth * i, y);
    for (int x = 0; x <= kAreaWidth; ++x) pixel(x, kCellHeight * i);
  }
}

// The underlay averaged over each output pixel (area sampling): exact at
// 1:1, smooth when reduced.
void DrawUnderlay(host::Image& image, const host::Image& underlay, int n) {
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

std::string Base64(std::string_view bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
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
  const int n = std::clamp(options.scale, 1, kMaxScale);
  image.Reset(kPictureWidth * n, kPictureHeight * n, host::PixelFormat::kRgb8);
  std::fill(
      image.data(),
      image.data() + static_cast<std::size_t>(image.height()) * image.stride(),
      std::uint8_t{0});
  if (options.underlay != nullptr && options.underlay->width() > 0 &&
      options.underlay->height() > 0) {
    DrawUnderlay(image, *options.underlay, n);
  }
  ForEachGridPixel([&](int x, int y) { PutBlock(image, x, y, n, kGridBlue); });
  if (options.path) {
    const host::Canvas canvas = host::Canvas::Of(image);
    const int half = n / 2;
    for (std::size_t i = 1; i < points.size(); ++i) {
      host::DrawLine(canvas, points[i - 1].x * n + half,
                     points[i - 1].y * n + half, points[i].x * n + half,
                     points[i].y * n + half, kPathRed);
    }
    const host::Rect bounds{0, 0, image.width(), image.height()};
    for (std::size_t i = 0; i < points.size(); ++i) {
      host::DrawNumber(canvas, static_cast<int>(i) + 1,
                       {points[i].x * n, points[i].y * n, n, n}, bounds,
                       kNumberWhite);
    }
  }
  for (const Point& p : points) PutBlock(image, p.x, p.y, n, kPointYellow);
}

std::string PictureSvg(std::span<const Point> points, int scale, bool path,
                       const std::string& title,
                       const std::string& underlay_png, int underlay_width,
                       int underlay_height) {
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
  if (path && !points.empty()) {
    if (points.size() > 1) {
      s += "<polyline fill=\"none\" stroke=\"" + Hex(kPathRed) +
           "\" stroke-width=\"1\" vector-effect=\"non-scaling-stroke\" "
           "points=\"";
      for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0) s += " ";
        s += num(points[i].x) + ".5," + num(points[i].y) + ".5";
      }
      s += "\"/>\n";
    }
    s += "<g fill=\"" + Hex(kNumberWhite) +
         "\" font-family=\"monospace\" font-size=\"8\">\n";
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point& p = points[i];
      const std::string number = num(static_cast<int>(i) + 1);
      // Up and to the right, as in the raster picture; to the left at the
      // right edge, below at the top edge (a digit is about 5 x 8 units).
      const bool right =
          p.x + 2 + 5 * static_cast<int>(number.size()) <= kPictureWidth;
      const bool above = p.y >= 8;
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
  s += "</g>\n</svg>\n";
  return s;
}

}  // namespace kazmap::kaztool
