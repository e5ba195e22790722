// Where a failing operation was called from: the program part (main program
// or mouse module) and the routine. Every operation that can fail takes the
// CallSite of the routine that calls it, and an error report shows that
// routine's module and its two location values.
//
// The rule for the location values: the first is the module's number
// (0001 the main program, 0002 the mouse module), the second the
// CRC-16/CCITT of the routine's name as kRoutines spells it. Neither
// depends on file names, build folders, build types or compilers, so every
// build reports the same error at the same place. A routine keeps its
// values as long as its name here stays; each routine of the program that
// calls an operation which can fail has its own entry.
#ifndef KAZMAP_PLATFORM_CALL_SITE_H_
#define KAZMAP_PLATFORM_CALL_SITE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kazmap::platform {

enum class Module : std::uint8_t { kMain, kMouse };

enum class Routine : std::uint8_t {
  // The main program.
  kMainFlow,
  kDrawEditingScreen,
  kCapturePoints,
  kWriteFlightSpaceFile,
  // The mouse module.
  kMouseReset,
  kMouseShow,
  kMouseHide,
  kMouseStatus,
  kMouseSetPos,
  kMouseRange,
  kMousePressInfo,
  kMouseReleaseInfo,
  kMouseTextCursor,
};

struct RoutineEntry {
  Routine routine;
  Module module;
  std::string_view name;
};

inline constexpr RoutineEntry kRoutines[] = {
    {Routine::kMainFlow, Module::kMain, "MainFlow"},
    {Routine::kDrawEditingScreen, Module::kMain, "DrawEditingScreen"},
    {Routine::kCapturePoints, Module::kMain, "CapturePoints"},
    {Routine::kWriteFlightSpaceFile, Module::kMain, "WriteFlightSpaceFile"},
    {Routine::kMouseReset, Module::kMouse, "MouseReset"},
    {Routine::kMouseShow, Module::kMouse, "MouseShow"},
    {Routine::kMouseHide, Module::kMouse, "MouseHide"},
    {Routine::kMouseStatus, Module::kMouse, "MouseStatus"},
    {Routine::kMouseSetPos, Module::kMouse, "MouseSetPos"},
    {Routine::kMouseRange, Module::kMouse, "MouseRange"},
    {Routine::kMousePressInfo, Module::kMouse, "MousePressInfo"},
    {Routine::kMouseReleaseInfo, Module::kMouse, "MouseReleaseInfo"},
    {Routine::kMouseTextCursor, Module::kMouse, "MouseTextCursor"},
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

class CallSite {
 public:
  constexpr explicit CallSite(Routine routine) : routine_(routine) {}

  constexpr Routine routine() const { return routine_; }
  constexpr const RoutineEntry& entry() const {
    return kRoutines[static_cast<std::size_t>(routine_)];
  }
  constexpr Module module() const { return entry().module; }
  constexpr std::string_view name() const { return entry().name; }
  // The two location values of an error report.
  constexpr std::uint16_t segment() const {
    return module() == Module::kMouse ? 0x0002 : 0x0001;
  }
  constexpr std::uint16_t offset() const { return Crc16(name()); }

 private:
  Routine routine_;
};

// The table is in the order of the enumeration, so that a routine finds
// its entry by number.
constexpr bool RoutinesInOrder() {
  for (std::size_t i = 0; i < std::size(kRoutines); ++i) {
    if (static_cast<std::size_t>(kRoutines[i].routine) != i) return false;
  }
  return true;
}
static_assert(RoutinesInOrder());

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_CALL_SITE_H_
