// Where a failing operation was called from: the program part (main program
// or mouse module) and a stable number for the calling routine. Operations
// that can fail take a CallSite defaulted to their caller's position; it
// costs nothing until an error report asks for its values.
#ifndef KAZMAP_PLATFORM_CALL_SITE_H_
#define KAZMAP_PLATFORM_CALL_SITE_H_

#include <cstdint>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace kazmap::platform {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// Where the library has no std::source_location (clang 14 over libstdc++,
// used for the fuzz build): the file and routine from the compiler.
class SourceLocation {
 public:
  static constexpr SourceLocation current(
      const char* file = __builtin_FILE(),
      const char* function = __builtin_FUNCTION()) {
    return SourceLocation(file, function);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr const char* function_name() const { return function_; }

 private:
  constexpr SourceLocation(const char* file, const char* function)
      : file_(file), function_(function) {}
  const char* file_;
  const char* function_;
};
#endif

enum class Module : std::uint8_t { kMain, kMouse };

class CallSite {
 public:
  static CallSite Here(SourceLocation where = SourceLocation::current()) {
    return CallSite(where);
  }

  Module module() const;
  // The two location values of an error report: the program part's number
  // and a number for the calling routine, derived from its name so that it
  // stays the same from build to build.
  std::uint16_t segment() const;
  std::uint16_t offset() const;

 private:
  explicit CallSite(SourceLocation where) : where_(where) {}
  SourceLocation where_;
};

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_CALL_SITE_H_
