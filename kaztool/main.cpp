// kaztool: the companion command for kazmap's flight-space files.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "hostfs/signals.h"
#include "kaztool/command.h"

int main(int argc, char** argv) {
  // A failed allocation is one line and status 2, as in kazmap.
  kazmap::host::InstallFailureEnding("kaztool");
  // A file-size limit (ulimit -f) is a write that fails, so that the file
  // being replaced stays and the temporary goes, rather than an end in the
  // middle of the write.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = kazmap::kaztool::RunKaztool(args, std::cout, std::cerr);
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "kaztool: cannot write to standard output\n";
    return kazmap::kaztool::kUsage;
  }
  return status;
}
