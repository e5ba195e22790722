// Points as text for spreadsheets and scripts: CSV and JSON, written and
// read. Everything here is UTF-8.
//
// CSV: a header row "index,x,y", then one row a point with its number
// counted from 1. Reading also takes a file without the index column
// (header "x,y"), a byte-order mark, CR LF rows, blanks around fields and
// fields in double quotes, as spreadsheets save them.
//
// JSON: {"name": "STAGE1.KAZ", "points": [[240, 173], ...]}, one point a
// line. Reading takes any JSON object with a "points" array of [x, y]
// pairs of whole numbers; other members, the name among them, are not
// used.
#ifndef KAZMAP_KAZTOOL_POINTS_TEXT_H_
#define KAZMAP_KAZTOOL_POINTS_TEXT_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/point_list.h"

namespace kazmap::kaztool {

std::string PointsCsv(std::span<const editor::Point> points);
std::string PointsJson(std::string_view name,
                       std::span<const editor::Point> points);

// A JSON string literal, quotes included: the characters that must be
// escaped are, everything else stays as it is.
std::string JsonString(std::string_view utf8);

// Why an input was refused: the line of the input (from 1) and what.
struct InputFault {
  int line = 0;
  std::string what;
  bool operator==(const InputFault&) const = default;
};

// The points of an input in order, or the first fault. Every point lies
// within 0 <= x <= 511 and 0 <= y <= 383, and there are at most 500.
struct ReadPoints {
  std::vector<editor::Point> points;
  std::optional<InputFault> fault;
};

ReadPoints ParsePointsCsv(std::string_view text);
ReadPoints ParsePointsJson(std::string_view text);

}  // namespace kazmap::kaztool

#endif  // KAZMAP_KAZTOOL_POINTS_TEXT_H_
