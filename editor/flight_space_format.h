// The flight-space file as bytes, for code outside the program that makes
// or reads such files: the exact bytes the program writes for a name and a
// list of points, and a reader that accepts a file only when every byte is
// as the program would have written it.
//
// Every string here is Shift-JIS bytes, as the file holds them.
#ifndef KAZMAP_EDITOR_FLIGHT_SPACE_FORMAT_H_
#define KAZMAP_EDITOR_FLIGHT_SPACE_FORMAT_H_

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/point_list.h"

namespace kazmap::editor {

// The drawing area's ranges, which every point of a file lies within.
inline constexpr int kMaxPointX = 511;
inline constexpr int kMaxPointY = 383;

// More bytes than any file the program writes can hold (8,191 at most: the
// header with the longest name a command tail gives, and 500 point lines of
// 16 bytes), with room to spare; a reader of such files reads no more.
inline constexpr std::size_t kMaxFlightSpaceFileBytes = 16 * 1024;

// A base name as the command-tail reader spells it (letters a to z in upper
// case, the second byte of a double-byte character unchanged) with ".KAZ"
// appended: the file name the program writes into the header line.
std::string FlightSpaceFileName(std::string_view base_name);

// The header line for a file name, without its CR LF: the title, the name
// and the note.
std::string FlightSpaceHeader(std::string_view file_name);

// The whole file the program writes under file_name (the name as it stands
// in the header, e.g. from FlightSpaceFileName) for these points in this
// order: the header line and one point line per point, each ended by CR LF.
std::string ComposeFlightSpaceFile(std::string_view file_name,
                                   std::span<const Point> points);

// One way in which a file differs from what the program writes: its line,
// counted from 1, and a short English description.
struct FormatFault {
  int line = 0;
  std::string what;
  bool operator==(const FormatFault&) const = default;
};

struct FlightSpaceContents {
  // The file name from the header line; empty when the header is not the
  // program's.
  std::string file_name;
  // The points of the lines that read as point lines, in file order.
  std::vector<Point> points;
  // Every fault, in line order; none when the program could have written
  // exactly these bytes.
  std::vector<FormatFault> faults;

  bool ok() const { return faults.empty(); }
};

// Reads a file's bytes and checks each against the program's format: the
// header line with any file name (non-empty, ending in ".KAZ", no control
// byte, no lower-case letter outside a double-byte character), CR LF after
// every line, each further line in the point form with 0 <= x <= 511 and
// 0 <= y <= 383, at most 500 points, and nothing after the last CR LF.
FlightSpaceContents ReadFlightSpaceFile(std::string_view bytes);

}  // namespace kazmap::editor

#endif  // KAZMAP_EDITOR_FLIGHT_SPACE_FORMAT_H_
