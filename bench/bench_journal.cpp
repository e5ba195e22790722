// The journal's cost per change: JournalWriter::Follow (the changes since
// the last call found, one record appended with pwrite and flushed with
// fdatasync) beside its yardsticks in the same run, on the same folder's
// file system: a plain loop of write and fsync of a record of the same
// size, the same with fdatasync, and write alone (no flush: what the
// flush costs). Rounds are taken in turns, so that the machine's noise
// falls on all alike; each figure is the median of the rounds' medians.
//
//   bench_journal [--samples] [FOLDER [CHANGES [ROUNDS]]]
//
// --samples prints instead one line a round and figure for bench/all.sh:
// "journal k ROUND MS" (the journal), "journal c ROUND MS" (write and
// fsync), "journal d ROUND MS" (write and fdatasync).
// FOLDER (default: $TMPDIR, else /tmp) should be on the file system that
// holds ~/.local/state for the figure to be the journal's own.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "hostfs/journal_file.h"

namespace {

namespace fs = std::filesystem;
using kazmap::editor::Point;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Microseconds per change: a point added, and every fifth the last taken
// back, as a user at work does.
std::vector<double> JournalRound(const fs::path& folder, int changes) {
  kazmap::host::JournalWriter writer(folder.string(),
                                     {folder.string(), "BENCH"});
  std::vector<Point> points;
  std::string error;
  points.push_back({1, 1});
  if (!writer.Follow(points, &error)) {  // the file made, not measured
    std::fprintf(stderr, "bench_journal: %s\n", error.c_str());
    std::exit(1);
  }
  std::vector<double> each;
  for (int i = 0; i < changes; ++i) {
    if (i % 5 == 4) {
      points.pop_back();
    } else {
      points.push_back({static_cast<std::int16_t>(i % 512),
                        static_cast<std::int16_t>(i % 384)});
    }
    const auto start = Clock::now();
    if (!writer.Follow(points, &error)) {
      std::fprintf(stderr, "bench_journal: %s\n", error.c_str());
      std::exit(1);
    }
    each.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - start)
            .count());
  }
  std::error_code ec;
  fs::remove(writer.path(), ec);
  return each;
}

// The floor: an 11-byte record written to an open file, then flushed.
std::vector<double> PlainRound(const fs::path& folder, int changes,
                               int (*flush)(int)) {
  const fs::path path = folder / "plain";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) {
    std::perror("bench_journal: open");
    std::exit(1);
  }
  const char record[11] = "A\x04\x00xxyyccc";
  std::vector<double> each;
  for (int i = 0; i < changes; ++i) {
    const auto start = Clock::now();
    if (::write(fd, record, sizeof record) != sizeof record ||
        (flush != nullptr && flush(fd) != 0)) {
      std::perror("bench_journal: write");
      std::exit(1);
    }
    each.push_back(
        std::chrono::duration<double, std::micro>(Clock::now() - start)
            .count());
  }
  ::close(fd);
  fs::remove(path);
  return each;
}

}  // namespace

int main(int argc, char** argv) {
  const bool samples = argc > 1 && std::string(argv[1]) == "--samples";
  if (samples) {
    --argc;
    ++argv;
  }
  const char* tmp = std::getenv("TMPDIR");
  const fs::path base = argc > 1 ? argv[1] : (tmp != nullptr ? tmp : "/tmp");
  const int changes = argc > 2 ? std::atoi(argv[2]) : 200;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  std::string pattern = (base / "bench-journal-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("bench_journal: mkdtemp");
    return 1;
  }
  const fs::path folder = pattern;

  struct Figure {
    const char* name;
    const char* who;  // in the samples
    std::function<std::vector<double>()> round;
    std::vector<double> medians;
  };
  std::vector<Figure> figures = {
      {"journal: Follow, one record, fdatasync",
       "k",
       [&] { return JournalRound(folder / "state", changes); },
       {}},
      {"yardstick: write + fsync",
       "c",
       [&] { return PlainRound(folder, changes, ::fsync); },
       {}},
      {"yardstick: write + fdatasync",
       "d",
       [&] { return PlainRound(folder, changes, ::fdatasync); },
       {}},
      {"yardstick: write alone (no flush)",
       "w",
       [&] { return PlainRound(folder, changes, nullptr); },
       {}},
  };
  for (int r = 0; r < rounds; ++r) {
    for (Figure& f : figures) f.medians.push_back(Median(f.round()));
  }
  std::error_code ec;
  fs::remove_all(folder, ec);

  if (samples) {
    for (const Figure& f : figures) {
      if (f.who[0] == 'w') continue;
      for (std::size_t r = 0; r < f.medians.size(); ++r) {
        std::printf("journal %s %zu %.4f\n", f.who, r + 1, f.medians[r] / 1000);
      }
    }
    return 0;
  }
  std::printf("journal cost per change: %d changes a round, %d rounds, in %s\n",
              changes, rounds, base.c_str());
  const double floor = Median(figures[1].medians);
  for (const Figure& f : figures) {
    const auto [lo, hi] =
        std::minmax_element(f.medians.begin(), f.medians.end());
    const double m = Median(f.medians);
    std::printf("  %-40s median %9.1f us  [%.1f-%.1f]  %.2fx write+fsync\n",
                f.name, m, *lo, *hi, m / floor);
  }
  return 0;
}
