// Peak memory of a headless kazmap run without dumps: runs the binary as a
// child with a script of one long wait and reads the child's ru_maxrss.
// Usage: bench_headless_memory [KAZMAP_BINARY] [STEPS]
// (default binary: build/kazmap; default steps: 1000000)
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    // The program needs a base name to reach its capture loop; no dumps.
    ::setenv("KAZMAP_SCRIPT", script.c_str(), 1);
    ::unsetenv("KAZMAP_DUMP");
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
    return 1;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) {
    std::fprintf(stderr, "bench_headless_memory: %s did not run\n",
                 binary.c_str());
    return 1;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  std::remove(script.c_str());
  ::rmdir(dir.c_str());
  std::printf("headless run of %s, script wait %lld, no dumps\n",
              binary.c_str(), steps);
  // Status 3: the script ran out, as intended, after its last wait.
  std::printf("exit status: %d, %.2f s\n", WEXITSTATUS(status), seconds);
  std::printf("peak memory: %.1f MiB (goal <= 16)\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
