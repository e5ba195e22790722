#include "platform/print_form.h"

#include <charconv>
#include <cmath>

namespace kazmap::platform {

namespace {

// The most significant digits a single-precision number keeps in print.
constexpr int kKeptDigits = 7;

// How many decimal digits v has.
int DigitCount(std::uint32_t v) {
  int n = 1;
  while (v >= 100) {
    v /= 100;
    n += 2;
  }
  return v >= 10 ? n + 1 : n;
}

// Writes the decimal digits of v, most significant first, without leading
// zeros (0 gives "0"); returns the end. Coordinates and counts have a few
// digits; larger numbers are counted first, then written from the last
// digit back, two at a time.
char* WriteDigits(std::uint32_t v, char* p) {
  if (v < 100000) return PutDigits(v, p);
  const int n = DigitCount(v);
  char* end = p + n;
  while (v >= 100) {
    const char* pair = kDigitPairs + 2 * (v % 100);
    v /= 100;
    *--end = pair[1];
    *--end = pair[0];
  }
  if (v >= 10) {
    *--end = kDigitPairs[2 * v + 1];
    *--end = kDigitPairs[2 * v];
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return p + n;
}

std::string_view Finish(FormBuffer& out, char* end) {
  *end++ = ' ';
  return {out.data(), static_cast<std::size_t>(end - out.data())};
}

// A magnitude cut to at most seven significant digits without trailing
// zeros: digits[0].digits[1]... times 10 to the power exp10.
struct CutDigits {
  char digits[kKeptDigits];
  int count;
  int exp10;
};

// Cuts a positive finite magnitude to seven digits, the eighth of its first
// sixteen digits deciding: 5 to 9 rounds up, carrying to the left.
//
// The sixteen digits come from to_chars, correctly rounded. Whether they are
// taken rounded or truncated makes no difference to any single-precision
// value: the two readings part only when digits 8 to 16 read 500000000 after
// rounding but 499999999... exactly, and no float has such an expansion
// (every one of the 2^31 positive bit patterns was checked). Rounding is
// what a decimal conversion of the widened value naturally gives, so it is
// kept.
CutDigits CutToSeven(double magnitude) {
  // "d.ddddddddddddddde+XX": 16 digits, then the exponent.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, magnitude,
                                    std::chars_format::scientific, 15);
  CutDigits cut{};
  cut.digits[0] = text[0];
  for (int i = 1; i < kKeptDigits; ++i) cut.digits[i] = text[i + 1];
  const char eighth = text[kKeptDigits + 1];

  int exponent = 0;
  std::from_chars(text + 19, result.ptr, exponent);
  if (text[18] == '-') exponent = -exponent;

  if (eighth >= '5') {
    int i = kKeptDigits - 1;
    while (i >= 0 && cut.digits[i] == '9') cut.digits[i--] = '0';
    if (i >= 0) {
      ++cut.digits[i];
    } else {
      cut.digits[0] = '1';
      ++exponent;
    }
  }
  cut.count = kKeptDigits;
  while (cut.count > 1 && cut.digits[cut.count - 1] == '0') --cut.count;
  cut.exp10 = exponent;
  return cut;
}

// Lays out cut digits in fixed or scientific form; returns the end.
char* WriteCut(const CutDigits& cut, char* p) {
  const int k = cut.count;
  const int e = cut.exp10 - (k - 1);  // exponent of the last digit
  const int before_point = k + e;     // digits before the decimal point
  if (e >= -7 && e <= 7 && before_point <= 7) {
    if (e >= 0) {
      for (int i = 0; i < k; ++i) *p++ = cut.digits[i];
      for (int i = 0; i < e; ++i) *p++ = '0';
    } else if (before_point >= 1) {
      for (int i = 0; i < before_point; ++i) *p++ = cut.digits[i];
      *p++ = '.';
      for (int i = before_point; i < k; ++i) *p++ = cut.digits[i];
    } else {
      *p++ = '.';
      for (int i = 0; i < -before_point; ++i) *p++ = '0';
      for (int i = 0; i < k; ++i) *p++ = cut.digits[i];
    }
    return p;
  }
  *p++ = cut.digits[0];
  if (k > 1) {
    *p++ = '.';
    for (int i = 1; i < k; ++i) *p++ = cut.digits[i];
  }
  *p++ = 'E';
  *p++ = cut.exp10 < 0 ? '-' : '+';
  const int x = std::abs(cut.exp10);
  if (x >= 100) *p++ = static_cast<char>('0' + x / 100);
  *p++ = static_cast<char>('0' + x / 10 % 10);
  *p++ = static_cast<char>('0' + x % 10);
  return p;
}

}  // namespace

std::string_view IntegerForm(std::int16_t value, FormBuffer& out) {
  static_assert(kIntegerFormCapacity <= kFormCapacity);
  char* end = PutIntegerForm(value, out.data());
  return {out.data(), static_cast<std::size_t>(end - out.data())};
}

std::string_view SingleForm(float value, FormBuffer& out) {
  char* p = out.data();
  // Zero of either sign and a NaN take the blank.
  *p++ = value < 0.0f ? '-' : ' ';
  const float magnitude = std::fabs(value);
  // Whole numbers below 10^7 (zero included) have at most seven digits, all
  // exact, and always take the fixed form: their digits are the integer's.
  if (magnitude < 1.0e7f) {
    const auto whole = static_cast<std::uint32_t>(magnitude);
    if (static_cast<float>(whole) == magnitude) {
      return Finish(out, WriteDigits(whole, p));
    }
  }
  if (std::isnan(value)) {
    for (char c : {'N', 'A', 'N'}) *p++ = c;
    return Finish(out, p);
  }
  if (std::isinf(value)) {
    for (char c : {'I', 'N', 'F'}) *p++ = c;
    return Finish(out, p);
  }
  return Finish(out, WriteCut(CutToSeven(magnitude), p));
}

std::string IntegerForm(std::int16_t value) {
  FormBuffer out;
  return std::string(IntegerForm(value, out));
}

std::string SingleForm(float value) {
  FormBuffer out;
  return std::string(SingleForm(value, out));
}

}  // namespace kazmap::platform
