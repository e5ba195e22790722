// The web page's front end: runs the program on the machine inside the
// page, draws the screen on a canvas and feeds it the page's mouse and
// keyboard. The program polls; once a pass of its loop brings nothing new,
// the step waits (through ASYNCIFY) for the page's next input event, so an
// idle page runs nothing. The page's side lives in web/kazmap.js.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/main_flow.h"
#include "host/command_tail.h"
#include "host/render.h"
#include "host/window_frame.h"
#include "host/window_logic.h"
#include "pc98/machine.h"
#include "platform/frame.h"

namespace {

// The page's calls, in web/kazmap.js.

// Takes the oldest input event into ints (kind, x, y, button, mods, repeat,
// picture width, picture height) and, for a key, its KeyboardEvent key and
// code; 0 when there is none.
EM_JS(int, web_take_event, (int* ints, char* key, char* code, int room),
      { return Module.kazmapPage.takeEvent(ints, key, code, room); });
// Resolves at the page's next input event (at once when one is waiting).
EM_ASYNC_JS(void, web_wait_for_input, (),
            { await Module.kazmapPage.waitForInput(); });
// Lets the page draw and take events while the program is busy.
EM_ASYNC_JS(void, web_yield, (), { await Module.kazmapPage.yieldToPage(); });
// Draws part x, y, w, h of a frame of RGBA pixels on the canvas.
EM_JS(void, web_present,
      (const std::uint8_t* rgba, int width, int height, int x, int y, int w,
       int h),
      { Module.kazmapPage.present(rgba, width, height, x, y, w, h); });

enum EventKind {
  kMove = 1,
  kPress = 2,
  kRelease = 3,
  kKeyDown = 4,
  kBlur = 5,
};

enum ModBits { kShiftBit = 1, kCtrlBit = 2, kAltBit = 4 };

using kazmap::host::PcKey;

// A KeyboardEvent's code (the key's place) to the PC key the window's key
// table takes.
PcKey ToPcKey(std::string_view code, std::string_view key) {
  struct Entry {
    std::string_view code;
    PcKey key;
  };
  static constexpr Entry kKeys[] = {
      {"Enter", PcKey::kReturn},
      {"NumpadEnter", PcKey::kKeypadEnter},
      {"Escape", PcKey::kEscape},
      {"Tab", PcKey::kTab},
      {"Backspace", PcKey::kBackspace},
      {"Insert", PcKey::kInsert},
      {"Delete", PcKey::kDelete},
      {"Home", PcKey::kHome},
      {"End", PcKey::kEnd},
      {"PageUp", PcKey::kPageUp},
      {"PageDown", PcKey::kPageDown},
      {"ArrowUp", PcKey::kUp},
      {"ArrowDown", PcKey::kDown},
      {"ArrowLeft", PcKey::kLeft},
      {"ArrowRight", PcKey::kRight},
      {"Pause", PcKey::kPause},
      {"PrintScreen", PcKey::kPrintScreen},
  };
  for (const Entry& e : kKeys) {
    if (code == e.code) return e.key;
  }
  if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F' &&
      code[1] >= '1' && code[1] <= '9') {
    const int n = code.size() == 2 ? code[1] - '0'
                                   : (code[1] - '0') * 10 + (code[2] - '0');
    if (n >= 1 && n <= 12) {
      return static_cast<PcKey>(static_cast<int>(PcKey::kF1) + n - 1);
    }
  }
  // Ctrl+Break arrives as "Cancel".
  if (key == "Cancel") return PcKey::kPause;
  if (key.size() == 1 && key[0] >= 0x20 && key[0] <= 0x7E) {
    return PcKey::kCharacter;
  }
  return PcKey::kOther;
}

// The character a character key types without Shift, as the window takes
// it from the key's symbol.
char32_t UnshiftedCharacter(std::string_view code, std::string_view key) {
  if (code.size() == 4 && code.substr(0, 3) == "Key") {
    return static_cast<char32_t>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit") return code[5];
  if (code == "Space") return U' ';
  const char c = key.empty() ? '\0' : key[0];
  return static_cast<char32_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

class WebHost : public kazmap::pc98::HostPort {
 public:
  void Step(kazmap::pc98::Machine& m) override {
    machine_ = &m;
    TakeEvents();
    if (idle_.idle() && input_.empty()) {
      PresentIfChanged();
      web_wait_for_input();
      last_yield_ms_ = emscripten_get_now();
      TakeEvents();
    }
    const bool delivered = input_.Deliver(m);
    if (m.mouse.x() != expected_x_ || m.mouse.y() != expected_y_) {
      // The program set the pointer: the next host position counts even
      // when it is the last one sent.
      last_move_x_ = last_move_y_ = -1;
    }
    expected_x_ = m.mouse.x();
    expected_y_ = m.mouse.y();
    const kazmap::host::ChangeTracker::Changes changes = tracker_.Update(m);
    if (changes.picture) dirty_ = true;
    idle_.Observe(delivered || changes.picture || changes.other);
    // A long stretch without waiting: let the page show the screen and
    // take its events.
    if (emscripten_get_now() - last_yield_ms_ >= kBusyMs) {
      PresentIfChanged();
      web_yield();
      last_yield_ms_ = emscripten_get_now();
    }
  }

  // The last screen, once the program has ended.
  void Finish(const kazmap::pc98::Machine& m) {
    machine_ = &m;
    dirty_ = true;
    PresentIfChanged();
  }

 private:
  static constexpr double kBusyMs = 16;

  // Draws what changed since the canvas was last drawn: moving the
  // pointer changes a few hundred pixels of the 256,000.
  void PresentIfChanged() {
    if (!dirty_ || machine_ == nullptr) return;
    kazmap::host::RenderDisplay(*machine_, frame_);
    for (const kazmap::host::Rect& r :
         kazmap::host::ChangedRegions(shown_, frame_)) {
      web_present(frame_.data(), frame_.width(), frame_.height(), r.x, r.y,
                  r.width, r.height);
    }
    std::swap(frame_, shown_);
    dirty_ = false;
  }

  void TakeEvents() {
    int e[8];
    char key[32];
    char code[32];
    while (web_take_event(e, key, code, sizeof key) != 0) Handle(e, key, code);
  }

  void Handle(const int* e, const char* key, const char* code) {
    kazmap::host::PcMods mods;
    mods.shift = (e[4] & kShiftBit) != 0;
    mods.ctrl = (e[4] & kCtrlBit) != 0;
    mods.alt = (e[4] & kAltBit) != 0;
    switch (e[0]) {
      case kMove:
      case kPress:
      case kRelease: {
        MouseAt(e[1], e[2], {0, 0, e[6], e[7]});
        if (e[0] == kPress) input_.Press(e[3]);
        if (e[0] == kRelease) input_.Release(e[3]);
        break;
      }
      case kKeyDown: {
        kazmap::host::PcKeyDown down;
        down.key = ToPcKey(code, key);
        down.character = UnshiftedCharacter(code, key);
        down.mods = mods;
        down.repeat = e[5] != 0;
        const kazmap::host::KeyAction action = kazmap::host::MapKeyDown(down);
        if (action.kind == kazmap::host::KeyAction::Kind::kKeystroke) {
          input_.Key(action.keystroke);
        }
        // The page has no text input of its own: the text a key types is
        // what the system's text input gives the window.
        if (IsOneCharacter(key)) {
          for (const auto& k : kazmap::host::TextKeystrokes(key, mods)) {
            input_.Key(k);
          }
        }
        break;
      }
      case kBlur:
        input_.ReleaseAll();
        break;
      default:
        break;
    }
  }

  // A key value that is the one character the key types, not the name of
  // a key ("Shift", "F1", "Dead").
  static bool IsOneCharacter(std::string_view key) {
    if (key.empty()) return false;
    const auto lead = static_cast<unsigned char>(key[0]);
    const std::size_t length = lead < 0x80   ? 1
                               : lead < 0xE0 ? 2
                               : lead < 0xF0 ? 3
                                             : 4;
    return key.size() == length;
  }

  void MouseAt(int x, int y, const kazmap::host::Rect& picture) {
    if (picture.width <= 0 || picture.height <= 0) return;
    const kazmap::host::PlanePoint p =
        kazmap::host::WindowToPlane(picture, x, y);
    if (p.x == last_move_x_ && p.y == last_move_y_) return;
    last_move_x_ = p.x;
    last_move_y_ = p.y;
    input_.Move(p.x, p.y);
  }

  const kazmap::pc98::Machine* machine_ = nullptr;
  kazmap::host::InputQueue input_;
  kazmap::host::ChangeTracker tracker_;
  kazmap::host::IdleCounter idle_;
  // The frame the canvas shows, and room for the next one.
  kazmap::host::Image shown_{kazmap::host::PixelFormat::kRgba8};
  kazmap::host::Image frame_{kazmap::host::PixelFormat::kRgba8};
  bool dirty_ = true;
  double last_yield_ms_ = 0;
  int last_move_x_ = -1, last_move_y_ = -1;
  int expected_x_ = 0, expected_y_ = 0;
};

// The words of the name field, split at blanks as a shell splits them.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

// Runs the program once with the words of `name` (UTF-8) as its command
// line, drive A being the in-memory folder /A, which keeps its files from
// run to run. Returns how the program ended: 0 normal, -1 break, else the
// run-time error's number.
extern "C" EMSCRIPTEN_KEEPALIVE int kazmap_run(const char* name) {
  using namespace kazmap;
  ::mkdir("/A", 0777);
  pc98::Machine machine;
  machine.dos.SetCommandTail(host::FormCommandTail(Words(name)));
  machine.files.SetDrive('A', "/A");
  machine.files.SetCurrentDrive('A');
  WebHost host;
  machine.SetHost(&host);
  platform::Frame frame(machine);
  const platform::Ending ending =
      frame.Run([&frame] { editor::MainFlow(frame); });
  machine.SetHost(nullptr);
  host.Finish(machine);
  switch (ending.kind) {
    case platform::Ending::Kind::kNormal:
      return 0;
    case platform::Ending::Kind::kBreak:
      return -1;
    case platform::Ending::Kind::kError:
      return ending.error;
  }
  return 0;
}
