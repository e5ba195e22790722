// The printed forms of numbers: a sign position (blank or minus), the
// digits, and one trailing blank. Pure functions, the same for the screen
// and for files.
#ifndef KAZMAP_PLATFORM_PRINT_FORM_H_
#define KAZMAP_PLATFORM_PRINT_FORM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kazmap::platform {

// Room for the longest form of either kind, "-1.234567E-38 " (14 bytes).
inline constexpr std::size_t kFormCapacity = 16;
using FormBuffer = std::array<char, kFormCapacity>;

// A 16-bit integer: " 0 ", " 240 ", "-1 ", "-32768 ".
std::string IntegerForm(std::int16_t value);
// A single-precision number cut to 7 significant digits, in fixed form
// (" 501 ", " .5 ", "-2.5 ", " .0000001 ") or scientific form (" 1E+07 ",
// " 1.2E-07 "). Zero of either sign is " 0 ". Infinities print as " INF "
// and "-INF ", a NaN as " NAN ".
std::string SingleForm(float value);

// The same forms written into a caller's buffer, for print statements that
// must not allocate; the view refers to `out`.
std::string_view IntegerForm(std::int16_t value, FormBuffer& out);
std::string_view SingleForm(float value, FormBuffer& out);

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_PRINT_FORM_H_
