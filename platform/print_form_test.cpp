#include "platform/print_form.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace kazmap::platform {
namespace {

TEST(IntegerFormTest, Table) {
  const struct {
    std::int16_t value;
    const char* form;
  } kCases[] = {
      {0, " 0 "},          {1, " 1 "},         {9, " 9 "},
      {10, " 10 "},        {173, " 173 "},     {240, " 240 "},
      {10000, " 10000 "},  {32767, " 32767 "}, {-1, "-1 "},
      {-10, "-10 "},       {-240, "-240 "},    {-32767, "-32767 "},
      {-32768, "-32768 "},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(IntegerForm(c.value), c.form) << c.value;
    FormBuffer buffer;
    EXPECT_EQ(IntegerForm(c.value, buffer), c.form) << c.value;
  }
}

TEST(IntegerFormTest, EveryValueIsItsSignOrABlankThenItsDigitsAndABlank) {
  for (int v = -32768; v <= 32767; ++v) {
    char expected[16];
    std::snprintf(expected, sizeof expected, "%c%d ", v < 0 ? '-' : ' ',
                  std::abs(v));
    FormBuffer buffer;
    ASSERT_EQ(IntegerForm(static_cast<std::int16_t>(v), buffer), expected);
  }
}

struct SingleCase {
  float value;
  const char* form;
};

void ExpectForms(const std::vector<SingleCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(SingleForm(c.value), c.form) << std::hexfloat << c.value;
    FormBuffer buffer;
    EXPECT_EQ(SingleForm(c.value, buffer), c.form) << std::hexfloat << c.value;
  }
}

TEST(SingleFormTest, DocumentedExamples) {
  ExpectForms({
      {1.0f, " 1 "},
      {10.0f, " 10 "},
      {501.0f, " 501 "},
      {0.5f, " .5 "},
      {-2.5f, "-2.5 "},
      {1000000.0f, " 1000000 "},
      {1234567.5f, " 1234568 "},
      {10000000.0f, " 1E+07 "},
      {0.0000001f, " .0000001 "},
      {0.00000012f, " 1.2E-07 "},
  });
}

TEST(SingleFormTest, ZeroAndSign) {
  ExpectForms({
      {0.0f, " 0 "},
      {-0.0f, " 0 "},
      {-1.0f, "-1 "},
      {-501.0f, "-501 "},
      {-0.5f, "-.5 "},
      {-0.00000012f, "-1.2E-07 "},
      {-10000000.0f, "-1E+07 "},
  });
}

TEST(SingleFormTest, EighthDigitDecides) {
  ExpectForms({
      // Widened, 0.1 is 0.100000001490116...: the extra digits vanish.
      {0.1f, " .1 "},
      {0.3f, " .3 "},
      {1.1f, " 1.1 "},
      {123456.7f, " 123456.7 "},
      // 3.14159274...: eighth digit 7 rounds up.
      {3.14159265f, " 3.141593 "},
      // 1234567.375: eighth digit 3 stays down.
      {1234567.375f, " 1234567 "},
      // An exact half goes up even when the seventh digit is even.
      {1234568.5f, " 1234569 "},
      {-1234568.5f, "-1234569 "},
      // 1.99999988...: the carry runs through the nines.
      {1.99999988f, " 2 "},
  });
}

TEST(SingleFormTest, CarryOutOfTheFirstDigit) {
  ExpectForms({
      // 9999999.5 has no float of its own; it is 10^7.
      {9999999.5f, " 1E+07 "},
      // 0.00999999977648...: all seven digits are nines, the eighth 7.
      {0.00999999978f, " .01 "},
      // 9.99999997e-07 becomes 10^-6, still in the fixed form.
      {9.99999997e-07f, " .000001 "},
      // 99999997952 becomes 10^11.
      {9.9999998e+10f, " 1E+11 "},
      // 1e38 is 9.99999968e+37 as a float.
      {1e38f, " 1E+38 "},
      // 1e-8 is 9.99999994e-09: carried to 10^-8, past the fixed form.
      {0.00000001f, " 1E-08 "},
  });
}

TEST(SingleFormTest, FixedFormLimits) {
  ExpectForms({
      // Large side: seven digits before the point stay fixed, eight don't.
      {9999999.0f, " 9999999 "},
      {-9999999.0f, "-9999999 "},
      {1200000.0f, " 1200000 "},
      {10000001.0f, " 1E+07 "},
      {12345678.0f, " 1.234568E+07 "},
      {-12345678.0f, "-1.234568E+07 "},
      {100000000.0f, " 1E+08 "},
      {16777216.0f, " 1.677722E+07 "},
      // Small side: the last digit may stand at most seven places after the
      // point.
      {0.1234567f, " .1234567 "},
      {0.0000012f, " .0000012 "},
      {-0.0000012f, "-.0000012 "},
      {0.012f, " .012 "},
      {0.01234567f, " 1.234567E-02 "},
      {0.00000015f, " 1.5E-07 "},
      {0.00000005f, " 5E-08 "},
      {1.5e-7f, " 1.5E-07 "},
      // A point inside the digits.
      {12.5f, " 12.5 "},
      {999999.9f, " 999999.9 "},
  });
}

TEST(SingleFormTest, ExtremesAndSubnormals) {
  ExpectForms({
      {FLT_MAX, " 3.402823E+38 "},
      {-FLT_MAX, "-3.402823E+38 "},
      {FLT_MIN, " 1.175494E-38 "},
      {std::numeric_limits<float>::denorm_min(), " 1.401298E-45 "},
      {-std::numeric_limits<float>::denorm_min(), "-1.401298E-45 "},
      {1e-40f, " 9.999946E-41 "},
      {std::numeric_limits<float>::infinity(), " INF "},
      {-std::numeric_limits<float>::infinity(), "-INF "},
      {std::numeric_limits<float>::quiet_NaN(), " NAN "},
  });
}

// The algorithm step by step, slowly and from independent parts (printf's
// digits, string editing), to check the fast form over many values.
std::string ReferenceSingleForm(float v) {
  std::string out(1, v < 0 ? '-' : ' ');
  if (v == 0) return out + "0 ";
  // 16 significant digits: magnitude = 0.d1d2...d16 times 10^exp.
  char text[40];
  std::snprintf(text, sizeof text, "%.15e", std::fabs(static_cast<double>(v)));
  const std::string digits =
      std::string(1, text[0]) + std::string(text + 2, 15);
  int exp = std::atoi(text + 18) + 1;
  // Cut to 7, the eighth deciding: now kept times 10^e.
  long kept = std::stol(digits.substr(0, 7));
  if (digits[7] >= '5') ++kept;
  int e = exp - 7;
  if (kept == 10000000) {
    kept = 1;
    e += 7;
  }
  std::string d = std::to_string(kept);
  while (d.size() > 1 && d.back() == '0') {
    d.pop_back();
    ++e;
  }
  const int k = static_cast<int>(d.size());
  const int p = k + e;
  if (e >= -7 && e <= 7 && p <= 7) {
    if (e >= 0) {
      out += d + std::string(static_cast<std::size_t>(e), '0');
    } else if (p >= 1) {
      out += d.substr(0, static_cast<std::size_t>(p)) + "." +
             d.substr(static_cast<std::size_t>(p));
    } else {
      out += '.';
      out.append(static_cast<std::size_t>(-p), '0');
      out += d;
    }
  } else {
    out += d.substr(0, 1);
    if (k > 1) {
      out += '.';
      out.append(d, 1);
    }
    const int x = p - 1;
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", x < 0 ? '-' : '+', std::abs(x));
    out += tail;
  }
  return out + " ";
}

TEST(SingleFormTest, AgreesWithStepByStepForm) {
  std::vector<float> values;
  // Whole numbers on both sides of the fast form's limit.
  for (int i = 0; i <= 20000; ++i) values.push_back(static_cast<float>(i));
  for (int i = 9990000; i <= 10010000; ++i) {
    values.push_back(static_cast<float>(i));
  }
  // Halves and thirds, and every power of ten with its neighbours.
  for (int i = 0; i <= 20000; ++i) {
    values.push_back(static_cast<float>(i) + 0.5f);
    values.push_back(static_cast<float>(i) / 3.0f);
  }
  for (int n = -45; n <= 38; ++n) {
    float f = std::pow(10.0f, static_cast<float>(n));
    float up = f;
    float down = f;
    for (int i = 0; i < 4; ++i) {
      values.push_back(up);
      values.push_back(down);
      up = std::nextafter(up, INFINITY);
      down = std::nextafter(down, 0.0f);
    }
  }
  // Random bit patterns over the whole finite range.
  std::mt19937 random(12345);  // 32-bit results
  while (values.size() < 400000) {
    const auto bits = static_cast<std::uint32_t>(random());
    float f;
    std::memcpy(&f, &bits, sizeof f);
    if (std::isfinite(f)) values.push_back(f);
  }
  int mismatches = 0;
  for (float v : values) {
    for (float s : {v, -v}) {
      if (SingleForm(s) != ReferenceSingleForm(s) && ++mismatches <= 10) {
        ADD_FAILURE() << std::hexfloat << s << ": " << SingleForm(s) << " vs "
                      << ReferenceSingleForm(s);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace kazmap::platform
