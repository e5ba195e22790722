// Capture-loop passes per second in a headless run without dumps, and the
// process's peak memory. Usage: bench_capture_loop [PASSES]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/script.h"
#include "host/script_host.h"
#include "host/session.h"

int main(int argc, char** argv) {
  using namespace kazmap::host;
  const long long passes = argc > 1 ? std::atoll(argv[1]) : 5'000'000;
  Settings settings;
  settings.drives[0] = "/tmp";
  std::string error;
  auto session = Session::Create(settings, {"BENCH"}, &error);
  if (!session) {
    std::fprintf(stderr, "bench_capture_loop: %s\n", error.c_str());
    return 1;
  }
  // Each pass of the loop reads the mouse once: one step of the wait.
  const std::string script =
      "move 100 100\nwait " + std::to_string(passes - 1) + "\nmove 5 5\n";
  auto commands = ParseScript(script, &error);
  ScriptHost host(std::move(*commands));
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = session->Run(host);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "capture loop: %lld passes in %.3f s = %.0f passes/s (goal >= "
      "1000000)\n",
      passes, seconds, static_cast<double>(passes) / seconds);
  std::printf("peak memory: %.1f MiB (goal <= 16)\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::printf("ended by script: %s\n", outcome.script_ended() ? "yes" : "no");
  return 0;
}
