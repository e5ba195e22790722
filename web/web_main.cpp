// The web page's front end: runs the program in a Session whose drive A is
// a MemoryFileSystem kept for the page's lifetime, presents the screen on a
// canvas and feeds the machine the page's mouse and keyboard through the
// window's own pacing (frontend/window_pacer.h): once a pass of the program's
// loop brings nothing new, the step waits (through ASYNCIFY) for the page's
// next input event, so that an idle page runs nothing. The page's side is
// web/kazmap.js.
#include <emscripten.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drives/file_system.h"
#include "drives/memory_file_system.h"
#include "editor/flight_space_format.h"
#include "frontend/key_table.h"
#include "frontend/window_pacer.h"
#include "pc98/machine.h"
#include "pictures/kept_picture.h"
#include "pictures/render.h"
#include "pictures/window_geometry.h"
#include "session/continue_file.h"
#include "session/front_end.h"
#include "session/input_event.h"
#include "session/point_view.h"
#include "session/session.h"
#include "session/settings.h"
#include "web/glyph_table.h"

namespace {

// ---- The page's calls, in web/kazmap.js.

// Takes the oldest input event into ints (kind, x, y, button, mods, repeat,
// canvas width, canvas height, all in CSS pixels, and the pointer's place
// on the screen) and, for a key, its KeyboardEvent key and code; 0 when
// there is none.
EM_JS(int, web_take_event, (int* ints, char* key, char* code, int room),
      { return Module.kazmapPage.takeEvent(ints, key, code, room); });
// Resolves at the page's next input event (at once when one is waiting),
// or after timeout_ms when that is not negative.
EM_ASYNC_JS(void, web_wait_for_input, (int timeout_ms),
            { await Module.kazmapPage.waitForInput(timeout_ms); });
// Lets the page draw and take events while the program is busy.
EM_ASYNC_JS(void, web_yield, (), { await Module.kazmapPage.yieldToPage(); });
// Resolves once the page has fetched the glyph file and handed it over
// (kazmap_load_glyph_file), or given up on it.
EM_ASYNC_JS(void, web_wait_for_glyphs, (),
            { await Module.kazmapPage.glyphsLoaded(); });
// Whether the canvas can be drawn on.
EM_JS(int, web_has_canvas, (), { return Module.kazmapPage.hasCanvas(); });
// Draws part x, y, w, h of a frame of RGBA pixels on the canvas.
EM_JS(void, web_present,
      (const std::uint8_t* rgba, int width, int height, int x, int y, int w,
       int h),
      { Module.kazmapPage.present(rgba, width, height, x, y, w, h); });
// Hands the page one file of drive A (kazmap_list_files).
EM_JS(void, web_file, (const char* name, const std::uint8_t* data, int size),
      { Module.kazmapPage.file(name, data, size); });
// Hands the page what the run wrote to the console, and a message line
// (why a run did not start or was stopped, or the English line after an
// error or a break).
EM_JS(void, web_console, (const std::uint8_t* data, int size),
      { Module.kazmapPage.console(data, size); });
EM_JS(void, web_message, (const char* line),
      { Module.kazmapPage.message(line); });
// Tells the page that the key prompt after an error or a break waits, with
// the English line the terminal gets for that ending.
EM_JS(void, web_prompt, (const char* line),
      { Module.kazmapPage.prompt(line); });
// Hands the page the program's points as they stand (x, y pairs), for the
// path the page draws beside the screen.
EM_JS(void, web_points, (const std::int16_t* xy, int count),
      { Module.kazmapPage.points(xy, count); });
// Hands the page the points of a file it lays beside the path as a
// reference (x, y pairs), or why the file is refused (`fault` not null:
// its first fault's line number and what it is, "3: ...").
EM_JS(void, web_reference,
      (const std::int16_t* xy, int count, const char* fault),
      { Module.kazmapPage.reference(xy, count, fault); });

using kazmap::host::PcKey;

// See kazmap_read_reference.
void ReadReference(const std::uint8_t* bytes, int size);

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

// A key value that is the one character the key types, not the name of a
// key ("Shift", "F1", "Dead").
bool IsOneCharacter(std::string_view key) {
  if (key.empty()) return false;
  const auto lead = static_cast<unsigned char>(key[0]);
  const std::size_t length = lead < 0x80   ? 1
                             : lead < 0xE0 ? 2
                             : lead < 0xF0 ? 3
                                           : 4;
  return key.size() == length;
}

// The canvas as the window's display: the page's events go into the input
// queue the window's pacer hands the machine, the pacer's waits wait for
// the page, and its presents draw the changed parts of the frame.
class WebWindow : public kazmap::pc98::FrontEnd,
                  public kazmap::host::PacedWindow {
 public:
  // The browser shows the canvas at its own next frame and a present sends
  // only the changed parts, so presents need no pacing of their own: each
  // step that changed the picture draws it at once.
  // `points`: the running program's point list, for the page's path.
  explicit WebWindow(const kazmap::host::PointView& points)
      : pacer_(*this), points_(points) {
    pacer_.SetRefreshMs(0);
  }

  // Called once, at the first step at which the key prompt waits.
  void OnKeyPrompt(std::function<void()> call) { on_prompt_ = std::move(call); }

  void Step(kazmap::pc98::Machine& m) override {
    if (!prompted_ && m.console.awaiting_key()) {
      prompted_ = true;
      if (on_prompt_) on_prompt_();
    }
    if (!opened_) {
      if (web_has_canvas() == 0) {
        throw kazmap::host::HostStop{kazmap::host::HostStop::Reason::kNoWindow,
                                     "the page has no canvas to draw on"};
      }
      opened_ = true;
      last_yield_ms_ = NowMs();
    }
    // The page cannot move the host's pointer: when the program sets its
    // own, the pacer lets the next position the page reports count even
    // when it is the one sent last.
    pacer_.Step(m);
    // While the page shows the path, it gets the list whenever it changes
    // (its count or its last point); otherwise this costs one test.
    if (path_wanted_ && (path_resend_ || !points_.Shows(path_sent_))) {
      SendPoints();
    }
  }

  // The screen as the program left it, once it has ended.
  void ShowLast(const kazmap::pc98::Machine& m) {
    if (opened_) Present(m, true);
  }

  // ---- PacedWindow.

  std::uint64_t NowMs() override {
    return static_cast<std::uint64_t>(emscripten_get_now());
  }

  // Takes the page's events. A program busy for a frame's time without
  // waiting first lets the page run, so that it draws and takes events.
  void Poll(kazmap::host::InputQueue& input) override {
    if (NowMs() - last_yield_ms_ >= kBusyMs) {
      web_yield();
      last_yield_ms_ = NowMs();
    }
    TakeEvents(input);
  }

  void Wait(int timeout_ms, kazmap::host::InputQueue& input) override {
    web_wait_for_input(timeout_ms);
    last_yield_ms_ = NowMs();
    TakeEvents(input);
  }

  // Brings the kept picture up to date from the machine's damage alone and
  // sends the canvas what came out different.
  bool Present(const kazmap::pc98::Machine& m, bool everything) override {
    std::vector<kazmap::host::Rect> changed =
        keeper_.Update(m, m.damage, everything);
    if (kazmap::web::TakeGlyphFileWanted() && !glyph_file_failed_) {
      // The screen shows a character whose glyph is in the glyph file,
      // which has not arrived yet: the picture waits for it (and, should
      // the page not get it, shows such glyphs blank from then on).
      web_wait_for_glyphs();
      glyph_file_failed_ = !kazmap::web::GlyphFileLoaded();
      everything = true;
      changed = keeper_.Update(m, m.damage, everything);
    }
    const kazmap::host::Image& frame = keeper_.image();
    if (everything) {
      web_present(frame.data(), frame.width(), frame.height(), 0, 0,
                  frame.width(), frame.height());
      return true;
    }
    for (const kazmap::host::Rect& r : changed) {
      web_present(frame.data(), frame.width(), frame.height(), r.x, r.y,
                  r.width, r.height);
    }
    return !changed.empty();
  }

 private:
  static constexpr std::uint64_t kBusyMs = 16;

  // kPointer: where the pointer stood when the run began; kPath: the page
  // wants the points (button 1: for the path, the journal, the preview) or
  // not (0); kReference: read the file of x bytes at y as a reference
  // path (kazmap_read_reference). None reaches the machine.
  enum EventKind {
    kMove = 1,
    kPress = 2,
    kRelease = 3,
    kKeyDown = 4,
    kBlur = 5,
    kPointer = 6,
    kPath = 7,
    kReference = 8
  };
  enum ModBits { kShiftBit = 1, kCtrlBit = 2, kAltBit = 4 };

  void TakeEvents(kazmap::host::InputQueue& input) {
    int e[10];
    char key[32];
    char code[32];
    while (web_take_event(e, key, code, sizeof key) != 0) {
      Handle(e, key, code, input);
    }
  }

  // Takes one event. Each kind's work is a function of its own, kept out
  // of line: the module's functions are compiled at their first call, and
  // a run's start takes only the pointer's place and the path's wish, so
  // the key and mouse handling are compiled at the first key or motion
  // rather than on the way to the first frame.
  void Handle(const int* e, std::string_view key, std::string_view code,
              kazmap::host::InputQueue& input) {
    switch (e[0]) {
      case kPointer:
        // (button: whether the page knew where its pointer was.)
        if (e[3] != 0) {
          pacer_.gate().Anchor(e[8], e[9]);
        } else {
          pacer_.gate().Open();
        }
        break;
      case kMove:
      case kPress:
      case kRelease:
        HandleMouse(e, input);
        break;
      case kKeyDown:
        HandleKey(e, key, code, input);
        break;
      case kBlur:
        // Buttons let go while the page had no focus would hold the
        // program in its wait for release.
        input.ReleaseAll();
        break;
      case kPath:
        path_wanted_ = e[3] != 0;
        path_resend_ = path_wanted_;
        break;
      case kReference:
        ReadReference(reinterpret_cast<const std::uint8_t*>(
                          static_cast<std::uintptr_t>(e[2])),
                      e[1]);
        break;
      default:
        break;
    }
  }

  [[gnu::noinline]] void HandleMouse(const int* e,
                                     kazmap::host::InputQueue& input) {
    // Until the user moves the mouse the program's own place stands,
    // whatever the page reports (the pointer over the canvas when the run
    // began, a click without motion). A press without a canvas size (the
    // page's Take back) is where the pointer is.
    if (e[6] > 0 && e[7] > 0 && pacer_.gate().Moved(e[8], e[9])) {
      MouseAt(e[1], e[2], {0, 0, e[6], e[7]}, input);
    }
    if (e[0] == kPress) input.Press(e[3]);
    if (e[0] == kRelease) input.Release(e[3]);
  }

  [[gnu::noinline]] static void HandleKey(const int* e, std::string_view key,
                                          std::string_view code,
                                          kazmap::host::InputQueue& input) {
    kazmap::host::PcMods mods;
    mods.shift = (e[4] & kShiftBit) != 0;
    mods.ctrl = (e[4] & kCtrlBit) != 0;
    mods.alt = (e[4] & kAltBit) != 0;
    kazmap::host::PcKeyDown down;
    down.key = ToPcKey(code, key);
    down.character = UnshiftedCharacter(code, key);
    down.mods = mods;
    down.repeat = e[5] != 0;
    const kazmap::host::KeyAction action = kazmap::host::MapKeyDown(down);
    if (action.kind == kazmap::host::KeyAction::Kind::kKeystroke) {
      input.Key(action.keystroke);
    }
    // The page has no text input of its own: the text a key types is what
    // the system's text input gives the window.
    if (IsOneCharacter(key)) {
      for (const auto& k : kazmap::host::TextKeystrokes(key, mods)) {
        input.Key(k);
      }
    }
  }

  void SendPoints() {
    path_sent_ = points_.Points();
    path_resend_ = false;
    std::vector<std::int16_t> xy;
    xy.reserve(path_sent_.size() * 2);
    for (const kazmap::editor::Point& p : path_sent_) {
      xy.push_back(p.x);
      xy.push_back(p.y);
    }
    web_points(xy.data(), static_cast<int>(path_sent_.size()));
  }

  void MouseAt(int x, int y, const kazmap::host::Rect& picture,
               kazmap::host::InputQueue& input) {
    if (picture.width <= 0 || picture.height <= 0) return;
    const kazmap::host::PlanePoint p =
        kazmap::host::WindowToPlane(picture, x, y);
    if (pacer_.PointerMotion(p.x, p.y)) input.Move(p.x, p.y);
  }

  kazmap::host::WindowPacer pacer_;
  const kazmap::host::PointView& points_;
  // Whether the page shows the path, and the points it was last sent.
  bool path_wanted_ = false;
  bool path_resend_ = false;
  std::vector<kazmap::editor::Point> path_sent_;
  std::function<void()> on_prompt_;
  bool prompted_ = false;
  bool opened_ = false;
  bool glyph_file_failed_ = false;
  // The frame the canvas shows, and room for the next one.
  kazmap::host::KeptPicture keeper_{kazmap::host::PixelFormat::kRgba8};
  std::uint64_t last_yield_ms_ = 0;
};

void ReadReference(const std::uint8_t* bytes, int size) {
  using namespace kazmap;
  const editor::FlightSpaceContents contents = editor::ReadFlightSpaceFile(
      std::string_view(reinterpret_cast<const char*>(bytes),
                       static_cast<std::size_t>(size)));
  if (!contents.ok()) {
    const editor::FormatFault& first = contents.faults.front();
    const std::string line = std::to_string(first.line) + ": " + first.what;
    web_reference(nullptr, 0, line.c_str());
    return;
  }
  std::vector<std::int16_t> xy;
  xy.reserve(contents.points.size() * 2);
  for (const editor::Point& p : contents.points) {
    xy.push_back(p.x);
    xy.push_back(p.y);
  }
  web_reference(xy.data(), static_cast<int>(contents.points.size()), nullptr);
}

// Drive A: a folder of the page's memory that keeps its files from run to
// run; the page keeps a copy in the browser's storage and puts it back
// when it is opened again.
constexpr const char* kDriveFolder = "/A";
// The deepest and longest path of a file put back from the page's storage:
// more than any name the program can make on the drive (126 bytes of
// Shift-JIS, 64 parts at most) and the page's own limits (64 parts, 256
// characters) take.
constexpr std::size_t kMaxStoredParts = 64;
constexpr std::size_t kMaxStoredBytes = 1024;

kazmap::pc98::MemoryFileSystem& Disk() {
  static kazmap::pc98::MemoryFileSystem* disk = [] {
    auto* d = new kazmap::pc98::MemoryFileSystem;
    d->MakeFolders(kDriveFolder);
    return d;
  }();
  return *disk;
}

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

// What kazmap_run answers besides the program's own endings.
constexpr int kRefused = -2;  // the run did not start (web_message says why)
constexpr int kStopped = -3;  // the front end stopped it (web_message)

enum StartMode {
  kNew = 0,
  kContinueKept = 1,
  kContinueUpload = 2,
  kRecover = 3
};

// The points a recovered run places: `count` x, y pairs at `xy`, each
// within the drawing area, at most as many as the program's list holds
// (the page checks them before; what does not check ends the list here).
std::vector<kazmap::editor::Point> PointsToRecover(const std::uint8_t* xy,
                                                   int count) {
  std::vector<kazmap::editor::Point> points;
  if (xy == nullptr || count <= 0) return points;
  const auto n = static_cast<std::size_t>(
      std::min(count, kazmap::editor::PointList::kCapacity));
  points.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::int16_t p[2];
    std::memcpy(p, xy + i * sizeof p, sizeof p);
    if (p[0] < 0 || p[0] > 511 || p[1] < 0 || p[1] > 383) break;
    points.push_back({p[0], p[1]});
  }
  return points;
}

// Places a recovered run's points first, as continuing a file places its
// own: at one step the pointer moves to the point with the left button
// down, at the next the button comes up; after the last point every step
// is the window's.
class RecoveredPoints : public kazmap::pc98::FrontEnd {
 public:
  RecoveredPoints(const std::vector<kazmap::editor::Point>& points,
                  kazmap::pc98::FrontEnd& then)
      : points_(points), then_(then) {}

  void Step(kazmap::pc98::Machine& m) override {
    using kazmap::host::InputEvent;
    if (pressed_) {
      kazmap::host::Deliver(InputEvent::Release(0), m);
      pressed_ = false;
      return;
    }
    if (next_ == points_.size()) {
      then_.Step(m);
      return;
    }
    const kazmap::editor::Point p = points_[next_++];
    kazmap::host::Deliver(InputEvent::Move(p.x, p.y), m);
    kazmap::host::Deliver(InputEvent::Press(0), m);
    pressed_ = true;
  }

 private:
  const std::vector<kazmap::editor::Point>& points_;
  kazmap::pc98::FrontEnd& then_;
  std::size_t next_ = 0;
  bool pressed_ = false;
};

}  // namespace

// Runs the program once with the words of `name` (UTF-8) as its command
// line on drive A. `mode`: kNew; kContinueKept goes on with the NAME.KAZ
// on drive A; kContinueUpload first puts the `size` bytes at `upload` there
// as NAME.KAZ; kRecover places the `size` points at `upload` (x, y pairs of
// 16 bits, the page's journal of a run that did not save) as continuing
// places a file's, and leaves drive A as it is. Returns how the program
// ended: 0 normal, -1 break, else the run-time error's number; or
// kRefused, kStopped.
extern "C" EMSCRIPTEN_KEEPALIVE int kazmap_run(const char* name, int mode,
                                               const std::uint8_t* upload,
                                               int size) {
  using namespace kazmap;
  host::Settings settings;
  settings.drives[0] = kDriveFolder;
  settings.continue_file = mode == kContinueKept || mode == kContinueUpload;
  std::string error;
  auto session = host::Session::CreateOn(Disk(), settings, Words(name), &error);
  if (!session) {
    web_message(error.c_str());
    return kRefused;
  }
  if (mode == kContinueUpload) {
    const std::string refusal = session->PlaceSavedFile(std::string_view(
        reinterpret_cast<const char*>(upload), static_cast<std::size_t>(size)));
    if (!refusal.empty()) {
      web_message(refusal.c_str());
      return kRefused;
    }
  }
  const host::ContinueFile& file = session->Continue();
  if (!file.refusal.empty()) {
    web_message(file.refusal.c_str());
    return kRefused;
  }
  WebWindow window(session->points());
  window.OnKeyPrompt([&session] {
    host::Outcome so_far;
    so_far.ending = session->ending_so_far();
    web_prompt(session->EndMessage(so_far).c_str());
  });
  const std::vector<editor::Point> recovered =
      mode == kRecover ? PointsToRecover(upload, size)
                       : std::vector<editor::Point>{};
  RecoveredPoints feed(recovered, window);
  const host::Outcome outcome =
      recovered.empty() ? session->Run(window) : session->Run(feed);
  const pc98::Machine& machine = session->machine();
  window.ShowLast(machine);
  const std::vector<std::uint8_t>& console = machine.console.output_record();
  web_console(console.data(), static_cast<int>(console.size()));
  // Why the run was stopped, or the English line the terminal gets after
  // an error or a break.
  web_message(session->EndMessage(outcome).c_str());
  if (outcome.stop) return kStopped;
  switch (outcome.ending.kind) {
    case platform::Ending::Kind::kNormal:
      return 0;
    case platform::Ending::Kind::kBreak:
      return -1;
    case platform::Ending::Kind::kError:
      return outcome.ending.error;
  }
  return 0;
}

// Checks the `size` bytes at `bytes` as kazmap_run's kContinueUpload would
// before it runs `name`, on a machine of its own so that drive A stays as
// it is (the page checks a file a link carries before it offers it).
// Returns 0 when they can be continued, else 1 with the refusal handed to
// web_message.
extern "C" EMSCRIPTEN_KEEPALIVE int kazmap_check_file(const char* name,
                                                      const std::uint8_t* bytes,
                                                      int size) {
  using namespace kazmap;
  pc98::MemoryFileSystem scratch;
  scratch.MakeFolders(kDriveFolder);
  host::Settings settings;
  settings.drives[0] = kDriveFolder;
  std::string refusal;
  auto session =
      host::Session::CreateOn(scratch, settings, Words(name), &refusal);
  if (session) {
    refusal = session->CheckSavedFile(std::string_view(
        reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)));
  }
  if (refusal.empty()) return 0;
  web_message(refusal.c_str());
  return 1;
}

// Reads the `size` bytes at `bytes` as a file the program writes, to lay
// its path beside the one being edited: hands the page its points, or its
// first fault as an upload's is checked (web_reference). While a run goes
// on, the page asks through the run's own step instead, never into its
// waiting call.
extern "C" EMSCRIPTEN_KEEPALIVE void kazmap_read_reference(
    const std::uint8_t* bytes, int size) {
  ReadReference(bytes, size);
}

namespace {

// Every file beneath the folder, by its path beneath it: folders taken one
// after another from a list, not by recursion, so that no depth of
// folders can exhaust the stack.
void ListFolder(const std::string& top) {
  kazmap::pc98::MemoryFileSystem& disk = Disk();
  std::vector<std::pair<std::string, std::string>> folders{{top, ""}};
  while (!folders.empty()) {
    const auto [path, prefix] = std::move(folders.back());
    folders.pop_back();
    for (const std::string& name : disk.Names(path)) {
      const std::string entry = path + "/" + name;
      const auto info = disk.Info(entry);
      if (!info) continue;
      if (info->type == kazmap::pc98::EntryType::kFolder) {
        folders.emplace_back(entry, prefix + name + "/");
      } else if (info->type == kazmap::pc98::EntryType::kFile) {
        const std::optional<std::string> bytes = disk.ReadFile(entry);
        if (!bytes) continue;
        web_file((prefix + name).c_str(),
                 reinterpret_cast<const std::uint8_t*>(bytes->data()),
                 static_cast<int>(bytes->size()));
      }
    }
  }
}

}  // namespace

// Hands the page every file of drive A, by its path beneath the drive.
extern "C" EMSCRIPTEN_KEEPALIVE void kazmap_list_files() {
  ListFolder(kDriveFolder);
}

// Puts a file the page kept back on drive A at that path beneath it (as
// kazmap_list_files names it), with the folders above it; returns 0, or 1
// for a path that is not plainly beneath the drive (an empty, "." or ".."
// part) or that runs into a file where a folder must be, or a folder where
// the file must be.
extern "C" EMSCRIPTEN_KEEPALIVE int kazmap_put_file(const char* path,
                                                    const std::uint8_t* bytes,
                                                    int size) {
  const std::string rel = path;
  // No deeper or longer than the page takes a stored name (web/kazmap.js).
  if (rel.size() > kMaxStoredBytes) return 1;
  const std::vector<std::string> parts = kazmap::pc98::PathParts(rel);
  if (parts.size() > kMaxStoredParts) return 1;
  std::string joined;
  for (const std::string& part : parts) {
    if (part == "." || part == "..") return 1;
    joined += (joined.empty() ? "" : "/") + part;
  }
  if (parts.empty() || joined != rel) return 1;  // an empty part
  std::string folder = kDriveFolder;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    folder += "/" + parts[i];
    const auto above = Disk().Info(folder);
    if (above && above->type != kazmap::pc98::EntryType::kFolder) return 1;
  }
  const std::string p = std::string(kDriveFolder) + "/" + rel;
  const auto info = Disk().Info(p);
  if (info && info->type != kazmap::pc98::EntryType::kFile) return 1;
  Disk().MakeFolders(folder);
  Disk().WriteFile(p, std::string(reinterpret_cast<const char*>(bytes),
                                  static_cast<std::size_t>(size)));
  return 0;
}

// Removes the file at that path beneath drive A (as kazmap_list_files
// names it); returns 0, or 1 when there is no such file.
extern "C" EMSCRIPTEN_KEEPALIVE int kazmap_remove_file(const char* path) {
  const std::string p = std::string(kDriveFolder) + "/" + path;
  const auto info = Disk().Info(p);
  if (!info || info->type != kazmap::pc98::EntryType::kFile) return 1;
  Disk().RemoveEntry(p);
  return 0;
}

// Takes the `size` bytes at `bytes` as the glyph file; 0 when they are
// this build's file, else 1 (and the glyphs the file holds stay blank).
extern "C" EMSCRIPTEN_KEEPALIVE int kazmap_load_glyph_file(
    const std::uint8_t* bytes, int size) {
  return kazmap::web::LoadGlyphFile(bytes, static_cast<std::size_t>(size)) ? 0
                                                                           : 1;
}
