// Fuzzes whole headless runs: the settings, the base name, redirected
// standard input and a bounded sequence of mouse and key commands all come
// from the input. Every run must end in one of the program's own ways
// (normal, break, a run-time error it can raise) or with the script ended,
// within the steps the commands take; a flight-space file, when one is
// written, holds its header and well-formed point lines; and no temporary
// file is left in the drives.
//
// Input: byte 0 the settings, byte 1 the base name, then commands of one
// operation byte and its parameters, at most kMaxCommands of them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "pc98/sjis.h"
#include "pc98/text_plane.h"
#include "platform/runtime.h"
#include "run/dumps.h"
#include "session/script.h"
#include "session/script_front_end.h"
#include "session/session.h"
#include "session/settings.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using kazmap::fuzz::Broken;
using kazmap::fuzz::Require;
using kazmap::host::ScriptCommand;
using Kind = ScriptCommand::Kind;

constexpr std::size_t kMaxCommands = 200;
constexpr int kMaxWait = 31;

// The two drives, emptied after every run.
struct Drives {
  fs::path root, a, b;
  Drives() {
    char pattern[] = "/tmp/kazmap-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) Broken("no scratch folder");
    root = pattern;
    a = root / "a";
    b = root / "b";
    Reset();
  }
  ~Drives() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void Reset() {
    std::error_code ec;
    fs::remove_all(a, ec);
    fs::remove_all(b, ec);
    fs::create_directories(a / "MAPS");
    fs::create_directories(b / "MAPS");
  }
};

Drives& TheDrives() {
  static Drives* drives = [] {
    auto* d = new Drives();
    std::atexit([] { delete &TheDrives(); });
    return d;
  }();
  return *drives;
}

// Reads the input from the front.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  std::uint8_t Next() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// The base names tried: the examples of the program's use and the refused
// kinds, or a name taken from the input.
std::vector<std::string> Words(std::uint8_t choice, Bytes& in) {
  static const char* const kNames[] = {"stage1",
                                       "map.dat",
                                       "b:\\maps\\stage1",
                                       "abcdefghi",
                                       "" /* no words */,
                                       " ",
                                       "maps\\",
                                       "\t",
                                       "\xEF\xBD\xB6\xEF\xBE\x85",  // ｶﾅ
                                       "q:x",
                                       "my map",
                                       "maps\\s1",
                                       "none\\x",
                                       "b:\\none\\x",
                                       ".",
                                       "..\\x"};
  const unsigned n = choice % 20;
  if (n < std::size(kNames)) {
    if (n == 4) return {};
    return {kNames[n]};
  }
  // A word of the input's own bytes, as if typed in UTF-8.
  std::string word;
  const int length = in.Next() % 13;
  for (int i = 0; i < length; ++i) word.push_back(static_cast<char>(in.Next()));
  return {word};
}

ScriptCommand Key(const std::string& name) {
  ScriptCommand c;
  c.kind = Kind::kKey;
  const auto k = kazmap::host::ParseKeyName(name);
  Require(k.has_value(), "key name " + name);
  c.keys.push_back(*k);
  return c;
}

// The keys that matter most to the program, one byte away.
const char* const kCommonKeys[] = {
    "space",  "ctrl+c", "ctrl+s",   "stop",        "ctrl+copy", "copy",
    "return", "esc",    "f1",       "shift+f10",   "ins",       "up",
    "a",      "1",      "grph+esc", "ctrl+rollup", "help",      "home"};

std::vector<ScriptCommand> Commands(Bytes& in, long long* steps) {
  std::vector<ScriptCommand> commands;
  *steps = 0;
  while (!in.empty() && commands.size() < kMaxCommands) {
    const std::uint8_t op = in.Next();
    ScriptCommand c;
    switch (op % 16) {
      case 0:
      case 1:
      case 2:
      case 3: {
        c.kind = Kind::kMove;
        const std::uint8_t x = in.Next(), y = in.Next(), more = in.Next();
        c.x = x * 2 + (more & 1);
        c.y = y * 3 / 2 + ((more >> 1) & 1);
        // Now and then a place outside the limits.
        if ((more & 0x80) != 0) c.x = -c.x - 1;
        if ((more & 0x40) != 0) c.y += 400;
        break;
      }
      case 4:
      case 5:
        c.kind = op % 16 == 4 ? Kind::kPress : Kind::kRelease;
        c.button = (op >> 4) & 1;
        break;
      case 6:
      case 7:
        c.kind = Kind::kClick;
        c.button = op % 16 == 7;
        break;
      case 8:
      case 9:
      case 10:
        c = Key(kCommonKeys[in.Next() % std::size(kCommonKeys)]);
        break;
      case 11: {
        const auto& all = kazmap::fuzz::AllKeyNames();
        const unsigned i = in.Next() * 256u + in.Next();
        c = Key(all[i % all.size()]);
        break;
      }
      case 12: {
        // Typed text: each character one keystroke of one or two bytes.
        c.kind = Kind::kType;
        const int length = in.Next() % 6 + 1;
        for (int i = 0; i < length; ++i) {
          const std::uint8_t b = in.Next();
          c.keys.push_back(kazmap::pc98::IsLeadByte(b)
                               ? kazmap::pc98::Keystroke::Double(b, in.Next())
                               : kazmap::pc98::Keystroke::Char(b));
        }
        break;
      }
      case 13:
      case 14:
        c.kind = Kind::kWait;
        c.count = in.Next() % (kMaxWait + 1);
        break;
      default:
        c.kind = Kind::kClose;
        break;
    }
    *steps += c.kind == Kind::kWait ? c.count : c.kind == Kind::kClick ? 2 : 1;
    c.line = static_cast<int>(commands.size()) + 1;
    commands.push_back(std::move(c));
  }
  return commands;
}

// The run-time errors the program can raise: the failure table's, no
// mouse driver (68), an illegal call (5), an overflow (6) and a subscript
// out of range (9) in the point list.
bool KnownError(int error) {
  static const std::set<int> kErrors = {5,  6,  7,  9,  25, 57, 61, 64,
                                        67, 68, 70, 71, 72, 75, 76};
  return kErrors.count(error) != 0;
}

// A flight-space file: the header line, then point lines "●, X , Y " in
// the drawing area, every line ended by CR LF.
void CheckFlightSpaceFile(const fs::path& path) {
  const std::string bytes = kazmap::testing::ReadAll(path);
  const std::string title = kazmap::pc98::Utf8ToSjis("［ＫＡＺくん］飛行空間 ");
  Require(bytes.rfind(title, 0) == 0,
          "file without its title: " + path.string());
  Require(bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0,
          "file not ended by CR LF");
  std::size_t at = bytes.find("\r\n") + 2;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", at);
    const std::string line = bytes.substr(at, end - at);
    int x = -1, y = -1;
    char tail[4] = {};
    const bool form =
        line.rfind("\x81\x9C, ", 0) == 0 &&
        std::sscanf(line.c_str() + 4, "%d , %d %3c", &x, &y, tail) == 2 &&
        line ==
            "\x81\x9C, " + std::to_string(x) + " , " + std::to_string(y) + " ";
    Require(form && x >= 0 && x <= 511 && y >= 0 && y <= 383,
            "point line: " + line);
    at = end + 2;
  }
}

// After a run: no temporary file; a .KAZ file where one was written.
void CheckDrive(const fs::path& drive) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(drive, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    Require(name.rfind(".kazmap-", 0) != 0, "temporary file left: " + name);
    if (it->is_regular_file()) CheckFlightSpaceFile(it->path());
  }
  Require(!ec, "cannot scan the drive: " + ec.message());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  Bytes in(data, size);
  Drives& drives = TheDrives();
  const std::uint8_t flags = in.Next();
  kazmap::host::Settings settings;
  settings.drives[0] = drives.a.string();
  settings.drives[1] = drives.b.string();
  settings.mouse_present = (flags & 0x07) != 0x07;
  settings.lines = (flags & 0x08) != 0 ? 20 : 25;
  settings.colors = (flags & 0x10) != 0 ? 8 : 16;
  static const std::uint8_t kVersions[][2] = {{3, 30}, {6, 20}, {2, 5}, {1, 0}};
  const auto& version = kVersions[(flags & 0x20) != 0 ? (flags >> 6) : 0];
  settings.dos_major = version[0];
  settings.dos_minor = version[1];
  const std::vector<std::string> words = Words(in.Next(), in);
  std::vector<std::uint8_t> input;
  const bool redirected = (flags & 0xC0) == 0xC0 && (flags & 0x20) == 0;
  if (redirected) {
    const int length = in.Next() % 16;
    for (int i = 0; i < length; ++i) input.push_back(in.Next());
  }
  long long steps = 0;
  std::vector<ScriptCommand> commands = Commands(in, &steps);

  std::string error;
  auto session = kazmap::host::Session::Create(settings, words, &error);
  Require(session != nullptr, "session refused: " + error);
  if (redirected) session->machine().dos.RedirectInput(input);
  kazmap::host::ScriptFrontEnd host(std::move(commands));
  const kazmap::host::Outcome outcome = session->Run(host);
  const auto& m = session->machine();

  Require(m.steps() <= static_cast<std::uint64_t>(steps) + 1,
          "more steps than the script holds");
  using EndKind = kazmap::platform::Ending::Kind;
  if (!outcome.script_ended()) {
    const auto& ending = outcome.ending;
    Require(ending.kind == EndKind::kNormal || ending.kind == EndKind::kBreak ||
                (ending.kind == EndKind::kError && KnownError(ending.error)),
            "ending " + kazmap::host::EndingName(outcome));
  }
  const int dos_version = settings.dos_major * 100 + settings.dos_minor;
  if (dos_version < 210) {
    // Too old a system: the program leaves before anything else.
    Require(!outcome.script_ended() &&
                outcome.ending == kazmap::platform::Ending{} && m.steps() == 0,
            "ran on an old system: " + kazmap::host::EndingName(outcome));
  } else if (!settings.mouse_present) {
    // Error 68 at the mouse reset, whose key prompt the script may leave
    // waiting.
    const auto& record = m.console.output_record();
    const std::string console(record.begin(), record.end());
    const bool reported =
        console.find(kazmap::platform::MessageText(68)) != std::string::npos;
    Require(
        outcome.script_ended()
            ? m.console.awaiting_key() && reported
            : outcome.ending == kazmap::platform::Ending{EndKind::kError, 68},
        "ran without a mouse driver: " + kazmap::host::EndingName(outcome));
  }
  // What the host shows and dumps of the run.
  const std::string ending = kazmap::host::EndingName(outcome);
  (void)kazmap::host::ScreenText(m);
  (void)kazmap::host::StateText(m, ending);
  (void)kazmap::host::ScreenForTerminal(m);
  session.reset();

  CheckDrive(drives.a);
  CheckDrive(drives.b);
  drives.Reset();
  return 0;
}
