// Time per SingleForm call, by kind of value. The capture loop prints the
// point count on every pass, so whole numbers are the case that matters.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/print_form.h"

namespace {

using kazmap::platform::FormBuffer;
using kazmap::platform::SingleForm;

struct Spread {
  const char* name;
  std::vector<float> values;
};

// The generator has a fixed seed, so each run times the same values. The random spreads share it
// and draw in turn, so adding, removing or reordering a fill changes the values of those after it.
std::vector<Spread> MakeSpreads() {
  std::vector<Spread> spreads;
  std::mt19937 random(7);
  auto fill = [&](const char* name, auto make) {
    Spread s{name, {}};
    for (int i = 0; i < 4096; ++i) s.values.push_back(make(i));
    spreads.push_back(std::move(s));
  };
  // 4096 values are eight full cycles of 501 and 88 more, so 1 to 88 come nine times and the rest
  // eight.
  fill("counts 1..501", [](int i) { return static_cast<float>(i % 501 + 1); });
  // The cast to int comes before the subtraction, as the generator's unsigned type would wrap
  // instead of going negative. A draw of 0 gives -10000000, and every result is below 2^24 in
  // size, so float holds it exactly.
  fill("whole -1e7..1e7", [&](int) {
    return static_cast<float>(static_cast<int>(random() % 20000000) - 10000000);
  });
  fill("fractions 0..1000",
       [&](int) { return static_cast<float>(random() % 1000000) / 1000.0f; });
  // The mantissa runs from 1 to 2 and the exponent from -30 to 29, which keeps the product finite.
  fill("scientific", [&](int) {
    const float mantissa = 1.0f + static_cast<float>(random() % 1000) / 999.0f;
    const int exponent = static_cast<int>(random() % 60) - 30;
    return mantissa * std::pow(10.0f, static_cast<float>(exponent));
  });
  // Bit patterns that spell an infinity or a NaN are drawn again; negative and subnormal values
  // stay in.
  fill("random bits", [&](int) {
    for (;;) {
      const auto bits = static_cast<std::uint32_t>(random());
      float f;
      std::memcpy(&f, &bits, sizeof f);
      if (std::isfinite(f)) return f;
    }
  });
  return spreads;
}

// Adding each result to the caller's sink keeps the calls from being optimized away. With 4096
// values, 200 rounds average over 819200 calls.
template <typename Call>
double NsPerCall(const std::vector<float>& values, Call call,
                 std::size_t& sink) {
  constexpr int kRounds = 200;
  const auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < kRounds; ++r) {
    for (float v : values) sink += call(v);
  }
  const auto end = std::chrono::steady_clock::now();
  const double ns =
      std::chrono::duration<double, std::nano>(end - start).count();
  return ns /
         (static_cast<double>(kRounds) * static_cast<double>(values.size()));
}

}  // namespace

int main() {
  std::size_t sink = 0;
  std::printf("%-20s %14s %14s\n", "values", "buffer ns/call",
              "string ns/call");
  for (const Spread& s : MakeSpreads()) {
    const double buffered = NsPerCall(
        s.values,
        [](float v) {
          // The buffer is made anew inside the timed call, so its setup counts. Reading form[1]
          // needs a form of at least two characters.
          FormBuffer out;
          const std::string_view form = SingleForm(v, out);
          return form.size() + static_cast<unsigned char>(form[1]);
        },
        sink);
    const double allocated = NsPerCall(
        s.values,
        [](float v) {
          const std::string form = SingleForm(v);
          return form.size() + static_cast<unsigned char>(form[1]);
        },
        sink);
    std::printf("%-20s %14.1f %14.1f\n", s.name, buffered, allocated);
  }
  // Printing the sum gives both columns' results a visible use.
  std::printf("(checksum %zu)\n", sink);
  return 0;
}
