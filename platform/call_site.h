// Where a failing operation was called from: the program part (main program
// or mouse module) and a stable number for the calling routine. Operations
// that can fail take a CallSite defaulted to their caller's position; it
// costs nothing until an error report asks for its values.
#ifndef KAZMAP_PLATFORM_CALL_SITE_H_
#define KAZMAP_PLATFORM_CALL_SITE_H_

#include <cstdint>
#include <source_location>

namespace kazmap::platform {

enum class Module : std::uint8_t { kMain, kMouse };

class CallSite {
 public:
  static CallSite Here(
      std::source_location where = std::source_location::current()) {
    return CallSite(where);
  }

  Module module() const;
  // The two location values of an error report: the program part's number
  // and a number for the calling routine, derived from its name so that it
  // stays the same from build to build.
  std::uint16_t segment() const;
  std::uint16_t offset() const;

 private:
  explicit CallSite(std::source_location where) : where_(where) {}
  std::source_location where_;
};

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_CALL_SITE_H_
