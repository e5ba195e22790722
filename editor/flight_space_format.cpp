#include "editor/flight_space_format.h"

#include <cstdint>
#include <optional>

#include "editor/editor.h"
#include "editor/texts.h"
#include "pc98/sjis_bytes.h"
#include "platform/print_form.h"

namespace kazmap::editor {

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kExtension = ".KAZ";
constexpr char kEndOfFile = 0x1A;

// Point {240, 173} becomes the marker and ", 240 , 173 ": IntegerForm puts a sign position before
// the digits and a blank behind them.
std::string PointLine(Point p) {
  const Texts& t = GetTexts();
  return t.marker + "," + platform::IntegerForm(p.x) + "," +
         platform::IntegerForm(p.y);
}

// The value of a field that is exactly the printed form of a 16-bit integer
// (sign position, digits without leading zeros, one blank).
std::optional<int> ReadIntegerForm(std::string_view field) {
  // A sign position, one digit and a blank make the shortest form. The upper bound leaves at most
  // six digits, so magnitude cannot overflow an int.
  if (field.size() < 3 || field.size() > 8) return std::nullopt;
  if (field.front() != ' ' && field.front() != '-') return std::nullopt;
  if (field.back() != ' ') return std::nullopt;
  int magnitude = 0;
  for (char c : field.substr(1, field.size() - 2)) {
    if (c < '0' || c > '9') return std::nullopt;
    magnitude = magnitude * 10 + (c - '0');
  }
  const int value = field.front() == '-' ? -magnitude : magnitude;
  if (value < INT16_MIN || value > INT16_MAX) return std::nullopt;
  // Printing the value again enforces a single spelling: " 0240 " parses as 240 but prints as "
  // 240 ", so it is refused.
  if (platform::IntegerForm(static_cast<std::int16_t>(value)) != field) {
    return std::nullopt;  // leading zeros, or "-0"
  }
  return value;
}

std::optional<std::string> HeaderFault(std::string_view line,
                                       std::string* name) {
  const Texts& t = GetTexts();
  if (!line.starts_with(t.file_title)) {
    return "the header line does not begin with the title "
           "\"［ＫＡＺくん］飛行空間 \"";
  }
  // The title is cut off before the note is looked for, so the two cannot share bytes.
  line.remove_prefix(t.file_title.size());
  if (!line.ends_with(t.file_note)) {
    return "the header line does not end with the note "
           "\" （一行目は注釈　x: 0-511 y: 0-383）\"";
  }
  line.remove_suffix(t.file_note.size());
  // The length test refuses ".KAZ" with no name before it, which ends_with alone would accept.
  if (line.size() <= kExtension.size() || !line.ends_with(kExtension)) {
    return "the file name in the header line is not NAME.KAZ";
  }
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(line[i]);
    if (b < 0x20 || b == 0x7F) {
      return "the file name in the header line has a control byte";
    }
    // A lead byte takes its successor out of both tests: in 0x83 0x61 the 0x61 is half of a
    // character, not the letter a.
    if (pc98::IsLeadByte(b)) {
      ++i;  // the second byte may be any value
    } else if (b >= 'a' && b <= 'z') {
      return "the file name in the header line has a lower-case letter";
    }
  }
  *name = std::string(line);
  return std::nullopt;
}

std::optional<std::string> PointFault(std::string_view line, Point* point) {
  const std::string& marker = GetTexts().marker;
  if (line.empty()) return "an empty line where a point line belongs";
  if (!line.starts_with(marker + ",")) {
    return "not a point line: it does not begin with \"●,\"";
  }
  line.remove_prefix(marker.size() + 1);
  // Only the first comma splits the line, so a third field stays in y's text and fails there as a
  // bad integer.
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) {
    return "not a point line: no comma between x and y";
  }
  const std::optional<int> x = ReadIntegerForm(line.substr(0, comma));
  if (!x) {
    return "x is not a 16-bit integer in the printed form (blank, digits, "
           "blank)";
  }
  const std::optional<int> y = ReadIntegerForm(line.substr(comma + 1));
  if (!y) {
    return "y is not a 16-bit integer in the printed form (blank, digits, "
           "blank)";
  }
  // 512 gets as far as this test and is named in the message, while 40000 has already been turned
  // down by ReadIntegerForm.
  if (*x < 0 || *x > kMaxPointX) {
    return "x " + std::to_string(*x) + " is outside 0 to 511";
  }
  if (*y < 0 || *y > kMaxPointY) {
    return "y " + std::to_string(*y) + " is outside 0 to 383";
  }
  *point = Point{static_cast<std::int16_t>(*x), static_cast<std::int16_t>(*y)};
  return std::nullopt;
}

}  // namespace

std::string FlightSpaceFileName(std::string_view base_name) {
  return UpperCaseBaseName(base_name) + std::string(kExtension);
}

std::string FlightSpaceHeader(std::string_view file_name) {
  const Texts& t = GetTexts();
  std::string header = t.file_title;
  header += file_name;
  header += t.file_note;
  return header;
}

std::string ComposeFlightSpaceFile(std::string_view file_name,
                                   std::span<const Point> points) {
  std::string file = FlightSpaceHeader(file_name);
  file += kCrLf;
  for (const Point& p : points) {
    file += PointLine(p);
    file += kCrLf;
  }
  return file;
}

FlightSpaceContents ReadFlightSpaceFile(std::string_view bytes) {
  FlightSpaceContents contents;
  auto fault = [&](int line, std::string what) {
    contents.faults.push_back(FormatFault{line, std::move(what)});
  };
  // Without this return the loop would not run, and an empty file would come back with no faults,
  // which ok() takes for good.
  if (bytes.empty()) {
    fault(1, "the file is empty: no header line");
    return contents;
  }
  int line_number = 0;
  int point_lines = 0;
  while (!bytes.empty()) {
    ++line_number;
    const std::size_t lf = bytes.find('\n');
    const bool last = lf == std::string_view::npos;
    std::string_view line = bytes.substr(0, lf);
    // With no LF left, lf is npos and lf + 1 wraps to 0; removing that many bytes would repeat the
    // last piece forever.
    bytes.remove_prefix(last ? bytes.size() : lf + 1);
    if (last && line.front() == kEndOfFile) {
      fault(line_number, "an end-of-file byte (0x1A) after the last line");
      break;
    }
    // One CR at most is cut, so a second one is caught below. A line with LF alone is reported but
    // still parsed, and its point can be kept.
    if (!last && line.ends_with('\r')) {
      line.remove_suffix(1);
    } else if (!last) {
      fault(line_number, "the line ends with LF alone, not CR LF");
    }
    if (line.find('\r') != std::string_view::npos) {
      fault(line_number, "a CR without LF inside the line");
      continue;
    }
    std::optional<std::string> what;
    Point p;
    if (line_number == 1) {
      what = HeaderFault(line, &contents.file_name);
    } else {
      what = PointFault(line, &p);
      // Equality reports the excess once, at the 501st point line, however many follow. Lines that
      // PointFault rejects count too, and points go on being collected past the limit.
      if (++point_lines == PointList::kCapacity + 1) {
        fault(line_number, "more than 500 points");
      }
    }
    if (last) {
      // Bytes behind the last CR LF: a line that lacks its end, or
      // something that is no line of the file at all.
      fault(line_number, what ? "bytes after the last CR LF"
                              : "the last line does not end with CR LF");
      what.reset();
    }
    if (what) {
      fault(line_number, std::move(*what));
    } else if (line_number > 1) {
      contents.points.push_back(p);
    }
  }
  return contents;
}

}  // namespace kazmap::editor
