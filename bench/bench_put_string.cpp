// Cost of writing a status-row-sized string (14 bytes, the side panel's
// "X= 240 Y= 173 ") through the character output. Each pass places the
// cursor and writes the string; the placement alone is timed too and taken
// off. Usage: bench_put_string [PASSES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "editor/call_sites.h"
#include "pc98/machine.h"
#include "platform/services.h"

namespace {

template <typename Body>
double NsPerPass(long long passes, Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (long long i = 0; i < passes; ++i) body();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(end - start).count() /
         static_cast<double>(passes);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kazmap;
  constexpr platform::CallSite kSite = editor::kCapturePointsSite;
  const long long passes = argc > 1 ? std::atoll(argv[1]) : 20'000'000;
  pc98::Machine machine;
  platform::Services services(machine);
  platform::Surface& surface = services.surface;
  surface.InitSurface();
  surface.ClearScreen();
  constexpr std::string_view kText = "X= 240 Y= 173 ";
  static_assert(kText.size() == 14);

  const double locate =
      NsPerPass(passes, [&] { surface.LocateCursor(24, 66, kSite); });
  const double both = NsPerPass(passes, [&] {
    surface.LocateCursor(24, 66, kSite);
    surface.PutString(kText);
  });
  // A string that crosses the row's end goes byte by byte.
  const double split = NsPerPass(passes / 10, [&] {
    surface.LocateCursor(23, 74, kSite);
    surface.PutString(kText);
  });
  std::printf("LocateCursor alone:          %7.1f ns\n", locate);
  std::printf("PutString of 14 bytes:       %7.1f ns per string (goal < 200)\n",
              both - locate);
  std::printf("  with its LocateCursor:     %7.1f ns\n", both);
  std::printf("PutString across the edge:   %7.1f ns (byte by byte)\n",
              split - locate);
  // Keep the result observable.
  return machine.text.at(24, 66).code == 'X' ? 0 : 1;
}
