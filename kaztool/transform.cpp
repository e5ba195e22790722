/*
 * Turns command-line options into operations on a path, runs them, and converts the path from and
 * to a file's points. ParseOperation makes an Operation from an option, and ParseAbout may then
 * move the centre of a scale. Apply feeds the result of each operation to the next and checks the
 * distance limit after each one, which keeps the whole-number arithmetic of the following step
 * within int. Scale, Resample and Smooth compute in double and round once, at their end, through
 * SpotOf; the remaining operations only copy, pick or shift whole numbers. PathOf leads into this
 * chain and FilePoints out of it, and only there do the drawing area and the limit on the number
 * of points count.
 */
#include "kaztool/transform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "editor/flight_space_format.h"
#include "session/settings.h"

namespace kazmap::kaztool {

namespace {

// A computed point before it is rounded.
struct Place {
  double x = 0, y = 0;
};

Place PlaceOf(Spot s) {
  return {static_cast<double>(s.x), static_cast<double>(s.y)};
}

// A rounded coordinate; one too far to matter is held just beyond
// kFarthest, where Apply refuses it.
int Whole(double value) {
  const double r = RoundHalfAway(value);
  constexpr double kBeyond = kFarthest + 1.0;
  // Written as a negated comparison so that a NaN, which compares false with everything, is caught
  // here too. Casting a NaN or a value beyond int's range would be undefined. A value of 2e9
  // becomes 1000001, one past the limit.
  if (!(r > -kBeyond)) return -kFarthest - 1;
  if (r > kBeyond) return kFarthest + 1;
  return static_cast<int>(r);
}

Spot SpotOf(Place p) { return {Whole(p.x), Whole(p.y)}; }

double Distance(Place a, Place b) { return std::hypot(b.x - a.x, b.y - a.y); }

// count points evenly spaced along the polyline through places, the first
// and last its own.
Path EvenlyAlong(const std::vector<Place>& places, int count) {
  if (places.empty()) return {};
  // along[i] is the length of the polyline from its start to places[i], so it never decreases.
  std::vector<double> along(places.size(), 0.0);
  for (std::size_t i = 1; i < places.size(); ++i) {
    along[i] = along[i - 1] + Distance(places[i - 1], places[i]);
  }
  const double length = along.back();
  Path out;
  out.reserve(static_cast<std::size_t>(count));
  // With no length there is no direction to spread the points in, so every one of them is the same
  // place.
  if (places.size() == 1 || length == 0) {
    out.assign(static_cast<std::size_t>(count), SpotOf(places.front()));
    return out;
  }
  std::size_t j = 0;  // the piece from places[j] to places[j + 1]
  // Stops one short so that the last point is taken from places itself and not from a rounded
  // length. For (0,0), (10,0), (10,10) and a count of 5 the length is 20 and s runs 0, 5, 10, 15,
  // giving (0,0), (5,0), (10,0), (10,5); then (10,10) follows. As s only grows, j never has to go
  // back.
  for (int k = 0; k < count - 1; ++k) {
    const double s = length * k / (count - 1);
    while (j + 2 < places.size() && along[j + 1] < s) ++j;
    const double piece = along[j + 1] - along[j];
    // Repeated places make a piece of length 0, which must not be divided by. The clamp takes up
    // rounding error in the summed lengths.
    const double t =
        piece > 0 ? std::clamp((s - along[j]) / piece, 0.0, 1.0) : 0.0;
    const Place a = places[j], b = places[j + 1];
    out.push_back(SpotOf({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}));
  }
  out.push_back(SpotOf(places.back()));
  return out;
}

std::vector<Place> PlacesOf(const Path& path) {
  std::vector<Place> places;
  places.reserve(path.size());
  for (const Spot s : path) places.push_back(PlaceOf(s));
  return places;
}

// Projects p onto the line through a and b and holds the foot of it between the two. For a =
// (0,0), b = (10,0), p = (13,4), t is 1.3, held at 1, and the distance is 5 (3 across, 4 up) where
// the endless line would give 4. When a and b coincide it is the distance to a.
double SegmentDistance(Spot p, Spot a, Spot b) {
  const double abx = b.x - a.x, aby = b.y - a.y;
  const double apx = p.x - a.x, apy = p.y - a.y;
  const double length2 = abx * abx + aby * aby;
  const double t = length2 > 0
                       ? std::clamp((apx * abx + apy * aby) / length2, 0.0, 1.0)
                       : 0.0;
  return std::hypot(apx - t * abx, apy - t * aby);
}

// The pieces each span of the curve is measured and sampled on.
constexpr int kStepsPerSpan = 64;

// The point at parameter t of the centripetal Catmull-Rom span from p1 to
// p2 (Barry and Goldman's recursive form), with knots t0 < t1 < t2 < t3.
Place CurveAt(const Place p[4], const double k[4], double t) {
  // The point at knot value at on the line that passes a at ta and b at tb. For a1 and a3 the
  // value lies outside ta to tb, so this also extends the line. The two knots must differ, which
  // Smooth ensures by dropping repeated points.
  auto mix = [](Place a, Place b, double ta, double tb, double at) {
    const double u = (at - ta) / (tb - ta);
    return Place{a.x + u * (b.x - a.x), a.y + u * (b.y - a.y)};
  };
  const Place a1 = mix(p[0], p[1], k[0], k[1], t);
  const Place a2 = mix(p[1], p[2], k[1], k[2], t);
  const Place a3 = mix(p[2], p[3], k[2], k[3], t);
  const Place b1 = mix(a1, a2, k[0], k[2], t);
  const Place b2 = mix(a2, a3, k[1], k[3], t);
  // At t = k[1] this gives p[1] and at t = k[2] it gives p[2], so the curve passes through the
  // path's own points.
  return mix(b1, b2, k[1], k[2], t);
}

// ---- Reading the command line's values ---------------------------------

// A decimal number: a sign, digits, and a point with digits after it (no
// exponent, no "inf"): "12", "-0.5", ".25".
std::optional<double> Number(std::string_view text) {
  if (text.empty() || text.size() > 32) return std::nullopt;
  std::string_view body = text;
  // from_chars takes a leading minus but no plus, so a plus is dropped from the text it will read,
  // while body loses either sign for the checks below. Only one sign goes: "+-5" leaves "-5" in
  // body and is refused as not all digits.
  if (body.front() == '+') text.remove_prefix(1);
  if (body.front() == '+' || body.front() == '-') body.remove_prefix(1);
  const std::size_t point = body.find('.');
  const std::string_view whole = body.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos
                                        ? std::string_view()
                                        : body.substr(point + 1);
  auto digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  // These checks come before from_chars because it would also accept "1e3", "inf" and "nan". An
  // empty part passes as digits, hence the two tests that follow: they refuse "." and "5." but let
  // ".25" through.
  if (!digits(whole) || !digits(fraction)) return std::nullopt;
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> NumberWithin(std::string_view text, double most) {
  const std::optional<double> v = Number(text);
  if (!v || std::fabs(*v) > most) return std::nullopt;
  return v;
}

std::optional<int> WholeWithin(std::string_view text, int least, int most) {
  // Any point is refused, so "3.0" is no whole number here. The range is checked before the cast,
  // so the value fits an int.
  if (text.find('.') != std::string_view::npos) return std::nullopt;
  const std::optional<double> v = Number(text);
  if (!v || *v < least || *v > most) return std::nullopt;
  return static_cast<int>(*v);
}

// "A,B": the two texts either side of the one comma.
bool Pair(std::string_view text, std::string_view* a, std::string_view* b) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  *a = text.substr(0, comma);
  *b = text.substr(comma + 1);
  // A second comma is left in b and refuses the text: "1,2,3" splits into "1" and "2,3". By then a
  // and b have been set, so their contents count only when this returns true.
  return b->find(',') == std::string_view::npos;
}

// Returns false so that a caller with a bool result can return it directly.
bool Refuse(std::string* error, std::string_view name, std::string_view takes,
            std::string_view value) {
  *error = "--" + std::string(name) + " takes " + std::string(takes) +
           ", not '" + host::Quoted(value) + "'";
  return false;
}

// The refusal for scale in ParseOperation spells this limit out as 1000; the two must change
// together.
constexpr double kMostFactor = 1000;
const std::string kFarText = std::to_string(kFarthest);

}  // namespace

double RoundHalfAway(double value) {
  const double down = std::floor(value);
  // floor gives the whole number below, so a half has one neighbour at down and one at down + 1,
  // and the sign picks the one farther from zero: 2.5 has down 2 and gives 3, -2.5 has down -3 and
  // gives -3. std::round alone would take 3.4999999999999996 to 3, where this gives 4.
  if (std::fabs(value - down - 0.5) < 1e-9) {
    return value < 0 ? down : down + 1;
  }
  return std::round(value);
}

Path Reverse(const Path& path) { return Path(path.rbegin(), path.rend()); }

Path MirrorX(const Path& path) {
  Path out = path;
  for (Spot& s : out) s.x = editor::kMaxPointX - s.x;
  return out;
}

Path MirrorY(const Path& path) {
  Path out = path;
  for (Spot& s : out) s.y = editor::kMaxPointY - s.y;
  return out;
}

// Neither dx nor dy from ParseOperation exceeds kFarthest, and Apply holds the path to the same
// limit after each operation, so a sum of the two stays within two million.
Path Move(const Path& path, int dx, int dy) {
  Path out = path;
  for (Spot& s : out) s = {s.x + dx, s.y + dy};
  return out;
}

// With f = 2 about 255.5, x = 300 goes to 255.5 + 44.5 * 2 = 344.5 and is rounded to 345. A
// negative factor also mirrors: f = -1 gives 211, the same as MirrorX.
Path Scale(const Path& path, double f, double g, double about_x,
           double about_y) {
  Path out;
  out.reserve(path.size());
  for (const Spot s : path) {
    out.push_back(
        SpotOf({about_x + (s.x - about_x) * f, about_y + (s.y - about_y) * g}));
  }
  return out;
}

Path Resample(const Path& path, int count) {
  return EvenlyAlong(PlacesOf(path), count);
}

Path Simplify(const Path& path, double epsilon) {
  const std::size_t n = path.size();
  if (n < 3) return path;
  std::vector<bool> keep(n, false);
  keep.front() = keep.back() = true;
  // Index ranges still to be examined, kept as a list in place of recursion, so a long path cannot
  // exhaust the call stack. Their order does not matter: a range depends only on its two ends, and
  // the result is collected by index at the end.
  std::vector<std::pair<std::size_t, std::size_t>> spans = {{0, n - 1}};
  while (!spans.empty()) {
    const auto [first, last] = spans.back();
    spans.pop_back();
    // Starting below 0 lets the first inner point be chosen even at distance 0, so at stays equal
    // to first only when there is no inner point.
    double farthest = -1;
    std::size_t at = first;
    for (std::size_t i = first + 1; i < last; ++i) {
      const double d = SegmentDistance(path[i], path[first], path[last]);
      if (d > farthest) {
        farthest = d;
        at = i;
      }
    }
    // A point at exactly epsilon goes. For (0,0), (5,3), (10,0) the middle point lies 3 from the
    // segment: kept with an epsilon of 2, dropped with 3. Both halves are then examined with the
    // kept point as a new end.
    if (at != first && farthest > epsilon) {
      keep[at] = true;
      spans.emplace_back(first, at);
      spans.emplace_back(at, last);
    }
  }
  Path out;
  for (std::size_t i = 0; i < n; ++i) {
    if (keep[i]) out.push_back(path[i]);
  }
  return out;
}

Path Smooth(const Path& path, int count) {
  std::vector<Place> points;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Two equal neighbours would get the same knot, and CurveAt would divide by their difference
    // of 0.
    if (i == 0 || path[i] != path[i - 1]) points.push_back(PlaceOf(path[i]));
  }
  if (points.size() < 2) return Resample(path, count);
  // The control points: the path's, with one reflected through each end.
  const std::size_t n = points.size();
  std::vector<Place> c;
  c.reserve(n + 2);
  // The reflected point lies as far before the start as the second point lies after it: (10,0) and
  // (20,5) give (0,-5). It is therefore never equal to the start, which keeps the knots apart here
  // too.
  c.push_back({2 * points[0].x - points[1].x, 2 * points[0].y - points[1].y});
  c.insert(c.end(), points.begin(), points.end());
  c.push_back({2 * points[n - 1].x - points[n - 2].x,
               2 * points[n - 1].y - points[n - 2].y});
  std::vector<Place> dense = {points.front()};
  dense.reserve((n - 1) * kStepsPerSpan + 1);
  for (std::size_t i = 0; i + 1 < n; ++i) {
    // c is shifted by one against points, so p[1] is points[i] and p[2] is points[i + 1]: the span
    // drawn is the middle one of the four.
    const Place* p = &c[i];
    double k[4] = {0, 0, 0, 0};
    for (int j = 1; j < 4; ++j) {
      // A knot step is the square root of the distance, so neighbours 100 pixels apart are 10
      // apart in t.
      k[j] = k[j - 1] + std::sqrt(Distance(p[j - 1], p[j]));
    }
    // Starts at 1 because the span's first point is already in dense, as the start or as the end
    // of the span before. The end is added as the exact control point, so three points give 2 * 64
    // + 1 = 129 places.
    for (int step = 1; step < kStepsPerSpan; ++step) {
      dense.push_back(
          CurveAt(p, k, k[1] + (k[2] - k[1]) * step / kStepsPerSpan));
    }
    dense.push_back(p[2]);
  }
  return EvenlyAlong(dense, count);
}

// Where path ends on the point that other begins with, both copies stay in the result.
Path Join(const Path& path, const Path& other) {
  Path out = path;
  out.insert(out.end(), other.begin(), other.end());
  return out;
}

std::optional<Operation> ParseOperation(std::string_view name,
                                        std::string_view value,
                                        std::string* error) {
  using Kind = Operation::Kind;
  Operation op;
  op.given = "--" + std::string(name);
  if (name != "reverse") op.given += " " + host::Quoted(value);
  std::string_view a, b;
  if (name == "reverse") {
    op.kind = Kind::kReverse;
  } else if (name == "mirror") {
    if (value != "x" && value != "y") {
      Refuse(error, name, "x or y", value);
      return std::nullopt;
    }
    op.kind = value == "x" ? Kind::kMirrorX : Kind::kMirrorY;
  } else if (name == "move") {
    const std::optional<int> dx = Pair(value, &a, &b)
                                      ? WholeWithin(a, -kFarthest, kFarthest)
                                      : std::nullopt;
    // Parsed only when dx was, and dx only when the text split in two, so the single test of dy
    // below covers every way to fail. The scale branch and ParseAbout chain their values likewise.
    const std::optional<int> dy =
        dx ? WholeWithin(b, -kFarthest, kFarthest) : std::nullopt;
    if (!dy) {
      Refuse(error, name,
             "DX,DY, two whole numbers from -" + kFarText + " to " + kFarText,
             value);
      return std::nullopt;
    }
    op.kind = Kind::kMove;
    op.a = *dx;
    op.b = *dy;
  } else if (name == "scale") {
    const bool two = Pair(value, &a, &b);
    // One factor serves both axes. A text with two commas also lands here, and NumberWithin then
    // refuses it because of the commas.
    if (!two) a = b = value;
    const std::optional<double> f = NumberWithin(a, kMostFactor);
    const std::optional<double> g =
        f ? NumberWithin(b, kMostFactor) : std::nullopt;
    if (!g) {
      Refuse(error, name, "F or F,G, numbers from -1000 to 1000", value);
      return std::nullopt;
    }
    op.kind = Kind::kScale;
    op.a = *f;
    op.b = *g;
  } else if (name == "resample" || name == "smooth") {
    const std::optional<int> count =
        WholeWithin(value, 2, editor::PointList::kCapacity);
    if (!count) {
      Refuse(error, name, "a whole number from 2 to 500", value);
      return std::nullopt;
    }
    op.kind = name == "resample" ? Kind::kResample : Kind::kSmooth;
    op.count = *count;
  } else if (name == "simplify") {
    const std::optional<double> epsilon = NumberWithin(value, kFarthest);
    if (!epsilon || *epsilon < 0) {
      Refuse(error, name, "a distance in pixels from 0 to " + kFarText, value);
      return std::nullopt;
    }
    op.kind = Kind::kSimplify;
    op.a = *epsilon;
  } else if (name == "join") {
    // Only the kind is set. The points to add must be put into other before Apply runs, or the
    // join adds nothing.
    op.kind = Kind::kJoin;
  } else {
    *error = "no operation --" + std::string(name);
    return std::nullopt;
  }
  return op;
}

bool ParseAbout(std::string_view value, Operation* scale, std::string* error) {
  std::string_view a, b;
  const std::optional<double> x =
      Pair(value, &a, &b) ? NumberWithin(a, kFarthest) : std::nullopt;
  const std::optional<double> y = x ? NumberWithin(b, kFarthest) : std::nullopt;
  if (!y) {
    return Refuse(error, "about",
                  "X,Y, two numbers from -" + kFarText + " to " + kFarText,
                  value);
  }
  scale->about_x = *x;
  scale->about_y = *y;
  // The text grows so that a later refusal by Apply shows both options, as in "--scale 2 --about
  // 0,0". On a fault the operation is left untouched.
  scale->given += " --about " + host::Quoted(value);
  return true;
}

std::optional<Path> Apply(const Path& path, std::span<const Operation> ops,
                          std::string* refusal) {
  using Kind = Operation::Kind;
  Path now = path;
  for (const Operation& op : ops) {
    // Checked at each step and not once at the start, because an earlier join can fill an empty
    // path. The other operations pass an empty path through.
    if ((op.kind == Kind::kResample || op.kind == Kind::kSmooth) &&
        now.empty()) {
      *refusal = op.given + ": the path has no points";
      return std::nullopt;
    }
    switch (op.kind) {
      case Kind::kReverse:
        now = Reverse(now);
        break;
      case Kind::kMirrorX:
        now = MirrorX(now);
        break;
      case Kind::kMirrorY:
        now = MirrorY(now);
        break;
      case Kind::kMove:
        // The casts lose nothing, since ParseOperation stored whole numbers in a and b.
        now = Move(now, static_cast<int>(op.a), static_cast<int>(op.b));
        break;
      case Kind::kScale:
        now = Scale(now, op.a, op.b, op.about_x, op.about_y);
        break;
      case Kind::kResample:
        now = Resample(now, op.count);
        break;
      case Kind::kSimplify:
        now = Simplify(now, op.a);
        break;
      case Kind::kSmooth:
        now = Smooth(now, op.count);
        break;
      case Kind::kJoin:
        now = Join(now, op.other);
        break;
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
      // The values that Whole holds just past the limit are refused here. Since this runs after
      // each operation, the message can name the one that went too far.
      if (std::abs(now[i].x) > kFarthest || std::abs(now[i].y) > kFarthest) {
        *refusal = op.given + " puts point " + std::to_string(i + 1) +
                   " more than " + kFarText + " pixels away";
        return std::nullopt;
      }
    }
  }
  return now;
}

std::optional<std::vector<editor::Point>> FilePoints(const Path& path,
                                                     bool clamp,
                                                     std::string* refusal) {
  if (path.size() > static_cast<std::size_t>(editor::PointList::kCapacity)) {
    *refusal = "the result has " + std::to_string(path.size()) +
               " points; a file holds at most 500";
    return std::nullopt;
  }
  std::vector<editor::Point> points;
  points.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    Spot s = path[i];
    const bool inside = s.x >= 0 && s.x <= editor::kMaxPointX && s.y >= 0 &&
                        s.y <= editor::kMaxPointY;
    if (!inside && !clamp) {
      *refusal = "point " + std::to_string(i + 1) + " at (" +
                 std::to_string(s.x) + ", " + std::to_string(s.y) +
                 ") is outside 0-511 x 0-383 (--clamp puts it on the edge)";
      return std::nullopt;
    }
    // Changes nothing for a point already inside; (600, -4) becomes (511, 0). After this both
    // values fit the 16-bit casts below.
    s.x = std::clamp(s.x, 0, editor::kMaxPointX);
    s.y = std::clamp(s.y, 0, editor::kMaxPointY);
    points.push_back(
        {static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y)});
  }
  return points;
}

// Widens the coordinates to int, which leaves room for positions up to kFarthest that 16 bits
// could not hold.
Path PathOf(std::span<const editor::Point> points) {
  Path path;
  path.reserve(points.size());
  for (const editor::Point& p : points) path.push_back({p.x, p.y});
  return path;
}

}  // namespace kazmap::kaztool
