// Peak memory of headless kazmap runs: the binary runs as a child with a
// script of one long wait (a mouse reading at every step), once without
// dumps and once with them (KAZMAP_DUMP: the INT 33h log and the console
// record written as the run goes), and the child's ru_maxrss is read. The
// run without dumps is the yardstick: with dumps the memory must stay
// where it is, however many readings the log gets.
// Usage: bench_headless_memory [KAZMAP_BINARY] [STEPS]
// (default binary: build/kazmap; default steps: 1000000)
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Figures {
  bool ran = false;
  int status = 0;
  double seconds = 0;
  double peak_mib = 0;
};

Figures RunOnce(const std::string& binary, const std::string& dir,
                const std::string& script, const std::string& dump) {
  Figures f;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    // The program needs a base name to reach its capture loop.
    ::setenv("KAZMAP_SCRIPT", script.c_str(), 1);
    if (dump.empty()) {
      ::unsetenv("KAZMAP_DUMP");
    } else {
      ::setenv("KAZMAP_DUMP", dump.c_str(), 1);
    }
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execl(binary.c_str(), binary.c_str(), "BENCH",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) {
    std::perror("bench_headless_memory: run");
    return f;
  }
  f.ran = WIFEXITED(status) && WEXITSTATUS(status) != 127;
  f.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  f.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  f.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string given = argc > 1 ? argv[1] : "build/kazmap";
  const long long steps = argc > 2 ? std::atoll(argv[2]) : 1'000'000;
  // The child runs in a scratch folder: the path must not be relative.
  char* resolved = ::realpath(given.c_str(), nullptr);
  if (resolved == nullptr || ::access(resolved, X_OK) != 0) {
    std::fprintf(stderr, "bench_headless_memory: cannot run %s\n",
                 given.c_str());
    std::free(resolved);
    return 1;
  }
  const std::string binary = resolved;
  std::free(resolved);
  char folder[] = "/tmp/kazmap-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    std::perror("bench_headless_memory: mkdtemp");
    return 1;
  }
  const std::string dir = folder;
  const std::string script = dir + "/script.txt";
  std::ofstream(script) << "move 100 100\nwait " << steps << "\n";

  const Figures plain = RunOnce(binary, dir, script, "");
  const Figures dumped = RunOnce(binary, dir, script, dir + "/dumps");
  std::error_code ec;
  const auto log_bytes =
      std::filesystem::file_size(dir + "/dumps/int33.log", ec);
  std::filesystem::remove_all(dir, ec);
  if (!plain.ran || !dumped.ran) {
    std::fprintf(stderr, "bench_headless_memory: %s did not run\n",
                 binary.c_str());
    return 1;
  }
  std::printf("headless runs of %s, script wait %lld\n", binary.c_str(), steps);
  // Status 3: the script ran out, as intended, after its last wait.
  std::printf(
      "no dumps:   exit status %d, %.2f s, peak memory %.1f MiB "
      "(goal <= 16)\n",
      plain.status, plain.seconds, plain.peak_mib);
  std::printf(
      "with dumps: exit status %d, %.2f s, peak memory %.1f MiB "
      "(goal <= 64), int33.log %.1f MiB\n",
      dumped.status, dumped.seconds, dumped.peak_mib,
      static_cast<double>(ec ? 0 : log_bytes) / (1024.0 * 1024.0));
  std::printf("peak with dumps / without: %.2f\n",
              dumped.peak_mib / plain.peak_mib);
  return 0;
}
