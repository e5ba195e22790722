// Start to exit of whole program runs, side by side: each binary runs with
// no arguments (kazmap prints its usage text and ends) in turns, so that
// the machine's noise falls on all of them alike, and the median and the
// ratio to the last binary given (the yardstick) are printed.
// Usage: bench_start_exit [RUNS] BINARY... (default runs: 200)
//   e.g. bench_start_exit build/kazmap build-nowindow/kazmap
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Milliseconds from fork to the child's end; -1 when it did not run.
double RunOnce(const std::string& binary) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) == 127) {
    return -1;
  }
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  int runs = 200;
  if (argc > 1 && std::atoi(argv[1]) > 0) {
    runs = std::atoi(argv[1]);
    first = 2;
  }
  const std::vector<std::string> binaries(argv + first, argv + argc);
  if (binaries.empty()) {
    std::fprintf(stderr, "usage: bench_start_exit [RUNS] BINARY...\n");
    return 2;
  }
  std::vector<std::vector<double>> times(binaries.size());
  for (int r = 0; r < runs; ++r) {
    for (std::size_t b = 0; b < binaries.size(); ++b) {
      const double ms = RunOnce(binaries[b]);
      if (ms < 0) {
        std::fprintf(stderr, "bench_start_exit: %s did not run\n",
                     binaries[b].c_str());
        return 1;
      }
      times[b].push_back(ms);
    }
  }
  const double yardstick = Median(times.back());
  std::printf("start to exit, no arguments, median of %d runs in turns:\n",
              runs);
  for (std::size_t b = 0; b < binaries.size(); ++b) {
    const double m = Median(times[b]);
    std::printf("  %-40s %7.2f ms  %5.2fx\n", binaries[b].c_str(), m,
                m / yardstick);
  }
  return 0;
}
