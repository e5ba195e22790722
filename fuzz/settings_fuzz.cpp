// Fuzzes the settings: the environment the host reads, and the machine set
// up from it. Every setting is either refused with one line that names a
// variable that was set, or taken with a value of its list; a session is
// then either refused with one line or set up, and an empty script runs it
// to one of its ends. Paths come from a fixed list in a scratch folder, so
// that no file outside it is made.
//
// Input: records of a variable byte and its value: for a path variable one
// byte choosing the path, for the others a length byte and the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "session/script_front_end.h"
#include "session/session.h"
#include "session/settings.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using kazmap::fuzz::Broken;
using kazmap::fuzz::Require;

struct Scratch {
  fs::path root;
  std::vector<std::string> paths;
  Scratch() {
    char pattern[] = "/tmp/kazmap-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) Broken("no scratch folder");
    root = pattern;
    fs::create_directories(root / "a" / "MAPS");
    fs::create_directories(root / "b");
    kazmap::testing::WriteAll(root / "in.txt", "abc ");
    paths = {(root / "a").string(),       (root / "b").string(),
             (root / "in.txt").string(),  (root / "missing").string(),
             (root / "out.bin").string(), (root / "none" / "out.bin").string(),
             (root / "dump").string(),    ""};
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Scratch& TheScratch() {
  static Scratch* s = [] {
    auto* made = new Scratch();
    std::atexit([] { delete &TheScratch(); });
    return made;
  }();
  return *s;
}

const char* const kTextVariables[] = {
    "KAZMAP_LINES",  "KAZMAP_COLORS", "KAZMAP_MOUSE",      "KAZMAP_DOS_VERSION",
    "KAZMAP_CURDIR", "KAZMAP_SCALE",  "KAZMAP_FULLSCREEN", "KAZMAP_ASPECT"};
const char* const kPathVariables[] = {
    "KAZMAP_SCRIPT",  "KAZMAP_DUMP",    "KAZMAP_STDIN",   "KAZMAP_STDOUT",
    "KAZMAP_PRINTER", "KAZMAP_DRIVE_A", "KAZMAP_DRIVE_B", "KAZMAP_DRIVE_Q"};

// One line, naming a variable: no control byte, and "KAZMAP_...:" first.
void CheckRefusal(const std::string& error,
                  const std::map<std::string, std::string>& env) {
  Require(!error.empty(), "refused without a message");
  for (char c : error) {
    const auto b = static_cast<unsigned char>(c);
    Require(b >= 0x20 && b != 0x7F, "a control byte in: " + error);
  }
  const std::string name = error.substr(0, error.find(':'));
  Require(name.rfind("KAZMAP_", 0) == 0, "names no variable: " + error);
  Require(env.count(name) != 0 || name == "KAZMAP_CURDIR",
          "names a variable that was not set: " + error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  Scratch& scratch = TheScratch();
  std::map<std::string, std::string> env;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t v = data[i++];
    const std::size_t text_count = std::size(kTextVariables);
    const std::size_t which = v % (text_count + std::size(kPathVariables));
    if (which < text_count) {
      const std::size_t length = i < size ? data[i++] % 16 : 0;
      std::string value;
      for (std::size_t k = 0; k < length && i < size; ++k) {
        value.push_back(static_cast<char>(data[i++]));
      }
      // An environment value ends at its first NUL byte.
      env[kTextVariables[which]] = value.substr(0, value.find('\0'));
    } else {
      const std::size_t p = i < size ? data[i++] : 0;
      env[kPathVariables[which - text_count]] =
          scratch.paths[p % scratch.paths.size()];
    }
  }
  std::string error;
  const auto settings = kazmap::host::ReadSettings(
      [&](const char* name) -> const char* {
        const auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
      },
      (scratch.root / "a").string(), &error);
  if (!settings) {
    CheckRefusal(error, env);
    return 0;
  }
  Require(settings->lines == 25 || settings->lines == 20, "lines");
  Require(settings->colors == 16 || settings->colors == 8, "colors");
  Require(settings->scale >= 0 && settings->scale <= 8, "scale");
  const int drive = settings->current_drive - 'A';
  Require(drive >= 0 && drive < 26 &&
              !settings->drives[static_cast<std::size_t>(drive)].empty(),
          "the current drive has no folder");
  if (const auto it = env.find("KAZMAP_LINES"); it != env.end()) {
    Require(std::to_string(settings->lines) == it->second, "lines taken");
  }

  auto session = kazmap::host::Session::Create(*settings, {"stage1"}, &error);
  if (session == nullptr) {
    CheckRefusal(error, env);
    return 0;
  }
  kazmap::host::ScriptFrontEnd host({});
  const kazmap::host::Outcome outcome = session->Run(host);
  using Kind = kazmap::platform::Ending::Kind;
  Require(outcome.script_ended() || outcome.ending.kind != Kind::kBreak,
          "a break with no key pressed");
  session.reset();
  std::error_code ec;
  fs::remove(scratch.root / "out.bin", ec);
  return 0;
}
