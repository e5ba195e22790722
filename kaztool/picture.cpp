#include "kaztool/picture.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/glyphs.h"

namespace kazmap::kaztool {

namespace {

using editor::Point;

constexpr int kAreaWidth = 512;
constexpr int kAreaHeight = 384;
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

// A line one output pixel wide, both ends included.
void Line(host::Image& image, int x0, int y0, int x1, int y1, pc98::Rgb c) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Put(image, x0, y0, c);
    if (x0 == x1 && y0 == y1) return;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// The rows and columns of the digit glyphs that hold ink, so that numbers
// stand close to their points whatever blank margin the font leaves.
struct InkBox {
  int top = host::kGlyphRows, bottom = -1, left = 8, right = -1;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

const InkBox& DigitInk() {
  static const InkBox box = [] {
    InkBox b;
    for (char d = '0'; d <= '9'; ++d) {
      const std::uint8_t* g = host::HalfGlyph(static_cast<std::uint8_t>(d));
      for (int row = 0; row < host::kGlyphRows; ++row) {
        for (int col = 0; col < 8; ++col) {
          if ((g[row] & (0x80 >> col)) == 0) continue;
          b.top = std::min(b.top, row);
          b.bottom = std::max(b.bottom, row);
          b.left = std::min(b.left, col);
          b.right = std::max(b.right, col);
        }
      }
    }
    if (b.bottom < 0) b = InkBox{0, host::kGlyphRows - 1, 0, 7};
    return b;
  }();
  return box;
}

void DrawNumber(host::Image& image, int number, int point_x, int point_y,
                int n) {
  const InkBox& ink = DigitInk();
  const std::string digits = std::to_string(number);
  const int width = static_cast<int>(digits.size()) * (ink.width() + 1) - 1;
  // Up and to the right of the point's block; to the left at the right
  // edge, below it at the top edge.
  int left = point_x * n + n + 1;
  if (left + width > image.width()) left = point_x * n - 1 - width;
  int top = point_y * n - 1 - ink.height();
  if (top < 0) top = point_y * n + n + 1;
  for (char d : digits) {
    const std::uint8_t* g = host::HalfGlyph(static_cast<std::uint8_t>(d));
    for (int row = ink.top; row <= ink.bottom; ++row) {
      for (int col = ink.left; col <= ink.right; ++col) {
        if ((g[row] & (0x80 >> col)) == 0) continue;
        Put(image, left + col - ink.left, top + row - ink.top, kNumberWhite);
      }
    }
    left += ink.width() + 1;
  }
}

// Which source pixels cover destination pixel i when src pixels are spread
// over dst, and how much of it each covers (the weights add up to 1).
struct Cover {
  int first = 0;
  std::vector<double> weights;
};

std::vector<Cover> Covers(int src, int dst) {
  std::vector<Cover> covers(static_cast<std::size_t>(dst));
  for (int i = 0; i < dst; ++i) {
    // In units of 1/dst of a source pixel: [i * src, (i + 1) * src).
    const std::int64_t from = std::int64_t{i} * src;
    const std::int64_t to = from + src;
    Cover& c = covers[static_cast<std::size_t>(i)];
    c.first = static_cast<int>(from / dst);
    for (std::int64_t s = c.first; s * dst < to; ++s) {
      const std::int64_t overlap =
          std::min(to, (s + 1) * dst) - std::max(from, s * dst);
      c.weights.push_back(static_cast<double>(overlap) / src);
    }
  }
  return covers;
}

// The underlay averaged over each destination pixel (area sampling): exact
// at 1:1, smooth when reduced.
void DrawUnderlay(host::Image& image, const host::Image& underlay, int n) {
  const Placement p = FitUnderlay(underlay.width(), underlay.height());
  const int w = p.width * n, h = p.height * n;
  const std::vector<Cover> xs = Covers(underlay.width(), w);
  const std::vector<Cover> ys = Covers(underlay.height(), h);
  for (int y = 0; y < h; ++y) {
    const Cover& cy = ys[static_cast<std::size_t>(y)];
    for (int x = 0; x < w; ++x) {
      const Cover& cx = xs[static_cast<std::size_t>(x)];
      double r = 0, g = 0, b = 0;
      for (std::size_t j = 0; j < cy.weights.size(); ++j) {
        for (std::size_t i = 0; i < cx.weights.size(); ++i) {
          const double weight = cy.weights[j] * cx.weights[i];
          const pc98::Rgb s = underlay.At(cx.first + static_cast<int>(i),
                                          cy.first + static_cast<int>(j));
          r += weight * s.r;
          g += weight * s.g;
          b += weight * s.b;
        }
      }
      auto channel = [](double v) {
        return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
      };
      Put(image, p.x * n + x, p.y * n + y,
          pc98::Rgb{channel(r), channel(g), channel(b)});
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

Placement FitUnderlay(int width, int height) {
  Placement p;
  if (width <= 0 || height <= 0) return p;
  const std::int64_t w = width, h = height;
  if (w * kAreaHeight >= h * kAreaWidth) {
    p.width = kAreaWidth;
    p.height = static_cast<int>((2 * h * kAreaWidth + w) / (2 * w));
  } else {
    p.height = kAreaHeight;
    p.width = static_cast<int>((2 * w * kAreaHeight + h) / (2 * h));
  }
  p.width = std::max(p.width, 1);
  p.height = std::max(p.height, 1);
  p.x = (kAreaWidth - p.width) / 2;
  p.y = (kAreaHeight - p.height) / 2;
  return p;
}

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
    const int half = n / 2;
    for (std::size_t i = 1; i < points.size(); ++i) {
      Line(image, points[i - 1].x * n + half, points[i - 1].y * n + half,
           points[i].x * n + half, points[i].y * n + half, kPathRed);
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
      DrawNumber(image, static_cast<int>(i) + 1, points[i].x, points[i].y, n);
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
