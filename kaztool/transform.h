// The geometry of kaztool transform: operations on a path of points, each
// taking whole-number points and giving whole-number points, so that every
// step is a path a file could hold once it lies within the drawing area.
//
// Between the operations the points may lie outside the drawing area (a
// move out and back again is fine); only the result must lie within it.
// Every computed coordinate is rounded to the nearest whole number, a half
// away from zero (2.5 to 3, -2.5 to -3).
#ifndef KAZMAP_KAZTOOL_TRANSFORM_H_
#define KAZMAP_KAZTOOL_TRANSFORM_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/point_list.h"

namespace kazmap::kaztool {

// A point on the way through the operations.
struct Spot {
  int x = 0, y = 0;
  bool operator==(const Spot&) const = default;
};
using Path = std::vector<Spot>;

// How far from the drawing area a point may go between the operations;
// an operation that puts a point farther is refused (see Apply).
inline constexpr int kFarthest = 1'000'000;

// The middle of the drawing area's 512 x 384 pixels, which --mirror turns
// about and --scale scales about unless told otherwise.
inline constexpr double kMiddleX = 255.5;
inline constexpr double kMiddleY = 191.5;

// The nearest whole number, a half away from zero. A value within a
// billionth of a half counts as the half, so that decimal factors (0.7
// times 5 is 3.5, not 3.4999...) round as their decimal values do.
double RoundHalfAway(double value);

// The operations. Each gives a new path; none refuses anything.
Path Reverse(const Path& path);
Path MirrorX(const Path& path);  // x to 511 - x
Path MirrorY(const Path& path);  // y to 383 - y
Path Move(const Path& path, int dx, int dy);
// Each point p to about + (p - about) * (f, g).
Path Scale(const Path& path, double f, double g, double about_x,
           double about_y);
// count (2 or more) points evenly spaced along the path's length, the
// first and the last the path's own; a path of one point, or of one place
// only, gives count copies of it. An empty path stays empty.
Path Resample(const Path& path, int count);
// Ramer-Douglas-Peucker: the first and last points and those that lie
// more than epsilon pixels from the segment between the points kept on
// either side of them. The distance is to the segment, not to its whole
// line, so that a path that turns back keeps its turning point.
Path Simplify(const Path& path, double epsilon);
// A centripetal Catmull-Rom curve (alpha 0.5) through the points, sampled
// to count (2 or more) points evenly spaced along its length, from the
// first point to the last. The ends of the curve run on as though the
// path went on beyond them as it began and ended (a point reflected
// through each end); a point repeated at once is one point of the curve.
// Fewer than two places give what Resample gives.
Path Smooth(const Path& path, int count);
Path Join(const Path& path, const Path& other);

// One operation of the command line, in the order given.
struct Operation {
  enum class Kind : std::uint8_t {
    kReverse,
    kMirrorX,
    kMirrorY,
    kMove,
    kScale,
    kResample,
    kSimplify,
    kSmooth,
    kJoin,
  };
  Kind kind = Kind::kReverse;
  // As given, for refusals: "--scale 2,1".
  std::string given;
  double a = 0, b = 0;  // move: dx, dy; scale: f, g; simplify: epsilon
  double about_x = kMiddleX, about_y = kMiddleY;
  int count = 0;  // resample, smooth
  Path other;     // join
};

// Reads an operation's value from the command line: name is the option's
// long name ("mirror", "move", "scale", "resample", "simplify", "smooth"),
// value what follows it. On a fault, nothing and a one-line reason
// ("--mirror takes x or y, not 'z'").
std::optional<Operation> ParseOperation(std::string_view name,
                                        std::string_view value,
                                        std::string* error);
// --about X,Y for the scale before it.
bool ParseAbout(std::string_view value, Operation* scale, std::string* error);

// Runs the operations over the path in order. Refused, with one line in
// *refusal, when an operation puts a point more than kFarthest pixels from
// the origin, or when --resample or --smooth meets an empty path.
std::optional<Path> Apply(const Path& path, std::span<const Operation> ops,
                          std::string* refusal);

// The result as a file's points: at most 500 of them, each within
// 0 <= x <= 511 and 0 <= y <= 383, or with clamp moved to the nearest
// point that is. On a refusal, nothing and one line in *refusal naming the
// first point outside by its number (from 1).
std::optional<std::vector<editor::Point>> FilePoints(const Path& path,
                                                     bool clamp,
                                                     std::string* refusal);

Path PathOf(std::span<const editor::Point> points);

}  // namespace kazmap::kaztool

#endif  // KAZMAP_KAZTOOL_TRANSFORM_H_
