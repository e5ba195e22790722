// Cost of the machine's Shift-JIS conversions (tables compiled in) beside
// the host's iconv converter they are taken from, on the texts the program
// converts: a file name as the DOS file layer spells each folder entry, an
// error message, and a whole 80-column screen row as the dumps write it.
// Each figure is the median of several rounds. Usage: bench_sjis [PASSES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc98/sjis.h"
#include "tools/iconv_sjis.h"

namespace {

template <typename Convert>
double NsPerConversion(long long passes, const std::string& in,
                       Convert convert) {
  std::vector<double> rounds;
  std::size_t sink = 0;
  for (int r = 0; r < 5; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (long long i = 0; i < passes; ++i) sink += convert(in).size();
    const auto end = std::chrono::steady_clock::now();
    rounds.push_back(
        std::chrono::duration<double, std::nano>(end - start).count() /
        static_cast<double>(passes));
  }
  // Keep the results observable.
  if (sink == 0) std::printf("(nothing converted)\n");
  std::sort(rounds.begin(), rounds.end());
  return rounds[rounds.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kazmap;
  const long long passes = argc > 1 ? std::atoll(argv[1]) : 200'000;
  struct Case {
    const char* what;
    bool to_sjis;
    std::string text;
  };
  std::string row = pc98::Utf8ToSjis("［ＫＡＺくん］飛行空間 STAGE1.KAZ");
  row.resize(80, ' ');
  const Case cases[] = {
      {"file name STAGE1.KAZ, Shift-JIS to UTF-8", false, "STAGE1.KAZ"},
      {"error message, UTF-8 to Shift-JIS", true,
       "引数が許される範囲ではありません"},
      {"80-column screen row, Shift-JIS to UTF-8", false, row},
  };
  std::printf("%-44s %10s %10s %7s\n", "conversion", "tables", "iconv",
              "ratio");
  for (const Case& c : cases) {
    const double tables =
        NsPerConversion(passes, c.text, [&](const std::string& s) {
          return c.to_sjis ? pc98::Utf8ToSjis(s) : pc98::SjisToUtf8(s);
        });
    const double host =
        NsPerConversion(passes, c.text, [&](const std::string& s) {
          return c.to_sjis ? tools::IconvUtf8ToSjis(s)
                           : tools::IconvSjisToUtf8(s);
        });
    std::printf("%-44s %7.1f ns %7.1f ns %6.1fx\n", c.what, tables, host,
                host / tables);
  }
  return 0;
}
