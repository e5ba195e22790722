// Runs the two whole runs whose error reports every build must show alike
// (error 5 of the main program, error 68 of the mouse module) and compares
// the console with the expected reports. Built with the fuzz targets, so
// that the clang build is held to the same locations as the others; exit
// status 1 on a difference.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "drives/memory_file_system.h"
#include "pc98/sjis.h"
#include "session/script.h"
#include "session/script_front_end.h"
#include "session/session.h"
#include "tests/support/error_reports.h"

namespace {

using kazmap::host::Settings;

// The console of a run of `kazmap A` that answers its key prompt.
std::string Console(const std::function<void(Settings&)>& tweak) {
  kazmap::pc98::MemoryFileSystem disk;
  disk.MakeFolders("/a");
  Settings settings;
  settings.drives[0] = "/a";
  tweak(settings);
  std::string error;
  auto session = kazmap::host::Session::Create(settings, {"A"}, &error, &disk);
  if (!session) return "cannot set up: " + error;
  auto commands = kazmap::host::ParseScript("key return\n", &error);
  kazmap::host::ScriptFrontEnd host(std::move(*commands));
  session->Run(host);
  const auto& record = session->machine().console.output_record();
  return kazmap::pc98::SjisToUtf8(std::string(record.begin(), record.end()));
}

bool Shows(const char* what, const std::string& console,
           const std::string& report) {
  if (console.find(report) != std::string::npos) return true;
  std::fprintf(stderr, "%s: the report differs; the console shows:\n%s\n", what,
               console.c_str());
  return false;
}

}  // namespace

int main() {
  const bool five = Shows("error 5", Console([](Settings& s) { s.lines = 20; }),
                          kazmap::testing::kError5Report);
  const bool sixty_eight =
      Shows("error 68", Console([](Settings& s) { s.mouse_present = false; }),
            kazmap::testing::kError68Report);
  if (!five || !sixty_eight) return 1;
  std::printf("error reports: module and location as in every build\n");
  return 0;
}
