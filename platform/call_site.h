// Where a failing operation was called from: the part of the program (the
// main program, the mouse module) and the routine. Every operation that can
// fail takes the CallSite of the routine that calls it, and an error report
// shows that part's name and the routine's two location values.
//
// The rule for the location values: the first is the part's number, the
// second the CRC-16/CCITT of the routine's name. Neither depends on file
// names, build folders, build types or compilers, so every build reports
// the same error at the same place. Each part names its own routines
// (editor/call_sites.h, mouse/call_sites.h): a routine keeps its values as
// long as its name there stays, and each routine that calls an operation
// which can fail has its own name.
#ifndef KAZMAP_PLATFORM_CALL_SITE_H_
#define KAZMAP_PLATFORM_CALL_SITE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kazmap::platform {

// A part of the program as its error reports name it.
struct ProgramPart {
  // The module's name in the report, eight characters: "KAZMAP  ".
  std::string_view report_name;
  // The first location value.
  std::uint16_t number;
  // Whether the report gives the line ("line=[No line number]  ").
  bool reports_line;
};

// CRC-16/CCITT (polynomial 0x1021, start 0xFFFF) of the bytes.
constexpr std::uint16_t Crc16(std::string_view bytes) {
  std::uint16_t crc = 0xFFFF;
  for (char c : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<std::uint8_t>(c) << 8));
    for (int i = 0; i < 8; ++i) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021
                                                           : crc << 1);
    }
  }
  return crc;
}

// A routine of a part and its place in the reports: a constant of the
// part's layer, which outlives every CallSite made of it.
struct Routine {
  constexpr Routine(const ProgramPart& of, std::string_view name)
      : part(of), offset(Crc16(name)) {}
  const ProgramPart& part;
  std::uint16_t offset;  // the second location value
};

// The routine an operation was called from, as small as a pointer: the
// capture loop hands one to each operation of every pass.
class CallSite {
 public:
  // Implicit: a routine is its call site.
  constexpr CallSite(const Routine& routine) : routine_(&routine) {}

  constexpr const ProgramPart& part() const { return routine_->part; }
  // The two location values of an error report.
  constexpr std::uint16_t segment() const { return routine_->part.number; }
  constexpr std::uint16_t offset() const { return routine_->offset; }

 private:
  const Routine* routine_;
};

// Whether no two of the routines have the same place: a part's routines
// each keep one of their own.
template <std::size_t N>
constexpr bool DistinctLocations(const Routine (&routines)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = i + 1; j < N; ++j) {
      if (routines[i].part.number == routines[j].part.number &&
          routines[i].offset == routines[j].offset) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_CALL_SITE_H_
