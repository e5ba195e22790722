// Capture-loop passes per second in a headless run without dumps, and the
// process's peak memory. Usage: bench_capture_loop [PASSES] [still|moving]
// still (the default): the pointer stands still, the script's front end waits;
// each pass writes the status rows with what they already hold.
// moving: the pointer moves at every step (each pass reads the mouse
// once), so each pass writes new coordinates and the pointer's damage.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "session/front_end.h"
#include "session/script.h"
#include "session/script_front_end.h"
#include "session/session.h"

namespace {

using namespace kazmap;

// Moves the pointer around the grid at every step, and ends the run after
// `steps` of them.
class MovingHost : public pc98::FrontEnd {
 public:
  explicit MovingHost(long long steps) : steps_(steps) {}
  void Step(pc98::Machine& m) override {
    if (n_++ == steps_) {
      throw host::HostStop{host::HostStop::Reason::kScriptEnded, "done"};
    }
    const int i = static_cast<int>(n_ % 97);
    host::Deliver(host::InputEvent::Move(100 + 3 * i, 50 + 2 * i), m);
  }

 private:
  long long steps_;
  long long n_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  using namespace kazmap::host;
  const long long passes = argc > 1 ? std::atoll(argv[1]) : 5'000'000;
  const bool moving = argc > 2 && std::strcmp(argv[2], "moving") == 0;
  if (passes < 1 || (argc > 2 && !moving && std::strcmp(argv[2], "still"))) {
    std::fprintf(stderr, "usage: bench_capture_loop [PASSES] [still|moving]\n");
    return 2;
  }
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
  ScriptFrontEnd still(std::move(*commands));
  MovingHost mover(passes);
  const auto start = std::chrono::steady_clock::now();
  const Outcome outcome = moving ? session->Run(mover) : session->Run(still);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  std::printf(
      "capture loop, pointer %s: %lld passes in %.3f s = %.0f passes/s (goal "
      ">= 1000000)\n",
      moving ? "moving" : "still", passes, seconds,
      static_cast<double>(passes) / seconds);
  std::printf("peak memory: %.1f MiB (goal <= 16)\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  std::printf("ended by script: %s\n", outcome.script_ended() ? "yes" : "no");
  return 0;
}
