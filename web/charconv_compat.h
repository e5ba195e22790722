// Included before every source of the web build. The C++ library that
// emscripten 3.1.6 brings (libc++ 13) has std::chars_format but no
// floating-point std::to_chars; this supplies the scientific form with a
// precision, which the printed forms use, through snprintf, whose "%.*e"
// gives the same correctly rounded digits in the same layout
// ("d.ddde+XX"). Newer libraries have their own and get nothing here.
#ifndef KAZMAP_WEB_CHARCONV_COMPAT_H_
#define KAZMAP_WEB_CHARCONV_COMPAT_H_

#include <charconv>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#include <cstdio>
#include <system_error>

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value,
                                chars_format format, int precision) {
  if (format != chars_format::scientific) return {last, errc::invalid_argument};
  const auto room = static_cast<std::size_t>(last - first);
  const int n = std::snprintf(first, room, "%.*e", precision, value);
  if (n < 0 || static_cast<std::size_t>(n) >= room) {
    return {last, errc::value_too_large};
  }
  return {first + n, errc{}};
}

}  // namespace std
#endif

#endif  // KAZMAP_WEB_CHARCONV_COMPAT_H_
