// The printed forms of numbers: a sign position (blank or minus), the
// digits, and one trailing blank. Pure functions, the same for the screen
// and for files.
#ifndef KAZMAP_PLATFORM_PRINT_FORM_H_
#define KAZMAP_PLATFORM_PRINT_FORM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// The pairs of decimal digits "00" to "99", side by side.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536"
    "37383940414243444546474849505152535455565758596061626364656667686970717273"
    "7475767778798081828384858687888990919293949596979899";

// The decimal digits of `u` (below 100,000), most significant first and
// without leading zeros, written at `out`; returns their end. The digits go
// by the count, in pairs from the table.
inline char* PutDigits(std::uint32_t u, char* out) {
  const auto pair = [](std::uint32_t v, char* p) {
    std::memcpy(p, kDigitPairs + 2 * v, 2);
  };
  if (u < 10) {
    *out = static_cast<char>('0' + u);
    return out + 1;
  }
  if (u < 100) {
    pair(u, out);
    return out + 2;
  }
  if (u < 1000) {
    out[0] = static_cast<char>('0' + u / 100);
    pair(u % 100, out + 1);
    return out + 3;
  }
  if (u < 10000) {
    pair(u / 100, out);
    pair(u % 100, out + 2);
    return out + 4;
  }
  out[0] = static_cast<char>('0' + u / 10000);
  pair(u / 100 % 100, out + 1);
  pair(u % 100, out + 3);
  return out + 5;
}

// The integer's form written at `out`, which has room for at least
// kIntegerFormCapacity bytes; returns the end of what was written. The
// capture loop prints two coordinates on every pass: this is their path,
// inline where they are printed.
inline constexpr std::size_t kIntegerFormCapacity = 8;  // "-32768 "
inline char* PutIntegerForm(std::int16_t value, char* out) {
  // Taken in 32 bits, so that -32768 has a magnitude (at most five digits).
  const std::int32_t wide = value;
  const auto u = static_cast<std::uint32_t>(wide < 0 ? -wide : wide);
  *out++ = wide < 0 ? '-' : ' ';
  out = PutDigits(u, out);
  *out++ = ' ';
  return out;
}
std::string_view SingleForm(float value, FormBuffer& out);

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_PRINT_FORM_H_
