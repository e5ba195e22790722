#include "window/sdl_window.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <mutex>
#include <optional>
#include <vector>

#include "frontend/key_table.h"
#include "frontend/window_choices.h"
#include "frontend/window_pacer.h"
#include "hostfs/file_read.h"
#include "hostfs/map_folder.h"
#include "hostfs/png_reader.h"
#include "hostfs/png_writer.h"
#include "hostfs/user_dirs.h"
#include "pictures/host_text.h"
#include "pictures/kept_picture.h"
#include "pictures/path_overlay.h"
#include "pictures/render.h"
#include "pictures/scalers.h"
#include "pictures/underlay.h"
#include "pictures/window_geometry.h"
#include "session/front_end.h"
#include "window/sdl_x11.h"
#include "window/window_icon.h"

namespace kazmap::host {

namespace {

// How long the title names a screenshot just saved.
constexpr Uint32 kSavedTitleMs = 2000;

PcKey ToPcKey(const SDL_Keysym& keysym) {
  switch (keysym.scancode) {
    case SDL_SCANCODE_RETURN:
      return PcKey::kReturn;
    case SDL_SCANCODE_KP_ENTER:
      return PcKey::kKeypadEnter;
    case SDL_SCANCODE_ESCAPE:
      return PcKey::kEscape;
    case SDL_SCANCODE_TAB:
      return PcKey::kTab;
    case SDL_SCANCODE_BACKSPACE:
      return PcKey::kBackspace;
    case SDL_SCANCODE_INSERT:
      return PcKey::kInsert;
    case SDL_SCANCODE_DELETE:
      return PcKey::kDelete;
    case SDL_SCANCODE_HOME:
      return PcKey::kHome;
    case SDL_SCANCODE_END:
      return PcKey::kEnd;
    case SDL_SCANCODE_PAGEUP:
      return PcKey::kPageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return PcKey::kPageDown;
    case SDL_SCANCODE_UP:
      return PcKey::kUp;
    case SDL_SCANCODE_DOWN:
      return PcKey::kDown;
    case SDL_SCANCODE_LEFT:
      return PcKey::kLeft;
    case SDL_SCANCODE_RIGHT:
      return PcKey::kRight;
    case SDL_SCANCODE_PAUSE:
      return PcKey::kPause;
    case SDL_SCANCODE_PRINTSCREEN:
      return PcKey::kPrintScreen;
    case SDL_SCANCODE_SCROLLLOCK:
      return PcKey::kScrollLock;
    default:
      break;
  }
  if (keysym.scancode >= SDL_SCANCODE_F1 &&
      keysym.scancode <= SDL_SCANCODE_F12) {
    return static_cast<PcKey>(static_cast<int>(PcKey::kF1) +
                              (keysym.scancode - SDL_SCANCODE_F1));
  }
  if (keysym.sym >= 0x20 && keysym.sym <= 0x7E) return PcKey::kCharacter;
  return PcKey::kOther;
}

PcMods ToPcMods(Uint16 mod) {
  PcMods m;
  m.shift = (mod & KMOD_SHIFT) != 0;
  m.ctrl = (mod & KMOD_CTRL) != 0;
  m.alt = (mod & KMOD_ALT) != 0;
  return m;
}

int ToButton(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The time stamp of a screenshot's name: YYYYMMDD-HHMMSS.
std::string Stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  return stamp;
}

const char* Environment(const char* name) { return std::getenv(name); }

std::string WorkingFolder() {
  std::vector<char> buf(4096);
  if (::getcwd(buf.data(), buf.size()) == nullptr) return ".";
  return buf.data();
}

// The keys the start screen takes.
std::optional<StartScreen::Key> StartKey(const SDL_Keysym& k) {
  using Key = StartScreen::Key;
  switch (k.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return Key::kReturn;
    case SDL_SCANCODE_ESCAPE:
      return Key::kEscape;
    case SDL_SCANCODE_BACKSPACE:
      return Key::kBackspace;
    case SDL_SCANCODE_TAB:
      return Key::kTab;
    case SDL_SCANCODE_UP:
      return Key::kUp;
    case SDL_SCANCODE_DOWN:
      return Key::kDown;
    case SDL_SCANCODE_LEFT:
      return Key::kLeft;
    case SDL_SCANCODE_RIGHT:
      return Key::kRight;
    case SDL_SCANCODE_PAGEUP:
      return Key::kPageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return Key::kPageDown;
    case SDL_SCANCODE_HOME:
      return Key::kHome;
    case SDL_SCANCODE_END:
      return Key::kEnd;
    case SDL_SCANCODE_F2:
      return Key::kChangeFolder;
    default:
      return std::nullopt;
  }
}

// The keys the close question takes.
std::optional<CloseQuestion::Key> QuestionKey(const SDL_Keysym& k) {
  using Key = CloseQuestion::Key;
  switch (k.scancode) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
    case SDL_SCANCODE_SPACE:
      return Key::kReturn;
    case SDL_SCANCODE_ESCAPE:
      return Key::kEscape;
    case SDL_SCANCODE_TAB:
      return Key::kTab;
    case SDL_SCANCODE_LEFT:
      return Key::kLeft;
    case SDL_SCANCODE_RIGHT:
      return Key::kRight;
    default:
      return std::nullopt;
  }
}

bool IsModifier(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct SdlWindow::Impl : PacedWindow {
  Impl(const Settings& s, const Image* underlay, const PointView* points,
       int end_descriptor)
      : requested_scale(s.scale),
        fullscreen(s.fullscreen),
        aspect_4_3(s.aspect_4_3),
        filter(s.filter),
        underlay_picture(underlay),
        underlay_opacity(s.underlay_opacity),
        path_wanted(s.path_shown),
        underlay_shown(underlay != nullptr),
        end_fd(end_descriptor),
        pacer(*this) {
    key_options.roll_keys_swapped = s.roll_keys_swapped;
    Watch(points);
  }
  ~Impl() override { Close(); }

  void Open(const std::string& first_title);
  void Close();
  void Step(pc98::Machine& m);
  void Choose(StartScreen& screen);
  void ShowResult(const pc98::Machine& m, const RunResult& result);
  void Watch(const PointView* points) {
    points_view = points;
    path_shown = path_wanted && points != nullptr;
    path_changed = true;
  }

  // PacedWindow.
  std::uint64_t NowMs() override { return SDL_GetTicks64(); }
  void Poll(InputQueue& queue) override;
  void Wait(int timeout_ms, InputQueue& queue) override;
  bool Present(const pc98::Machine& m, bool everything) override;
  bool OwnChanges() override;
  bool Interrupted() override { return woken.load(); }
  bool FollowPointer(int x, int y) override;

  // The watch for the run's end asked for by a signal, a thread of its
  // own while SDL runs: it wakes the wait for input with an event.
  void StartEndWatch();
  void StopEndWatch();
  void WatchEnd();

  // The sharp filter: set so, or full screen with no filter set.
  bool Sharp() const {
    return filter == Settings::Filter::kSharp ||
           (filter == Settings::Filter::kUnset && in_fullscreen);
  }
  StripLayout LayoutFor(Size size) const {
    return LayOutWithStrip(size, aspect_4_3, Sharp(),
                           static_cast<int>(strip_lines.size()));
  }
  Rect PictureFor(Size size) const { return LayoutFor(size).picture; }
  bool UnderlayOn() const {
    return underlay_shown && prepared_underlay.width() == kGridAreaWidth;
  }
  // What the picture shows: the machine's frame, with the underlay in it.
  const Image& Shown() const {
    return UnderlayOn() ? composed : keeper.image();
  }
  // Draws `region` of the picture, and the path over it, into the surface
  // (locked, 32 bits); returns the window pixels drawn.
  Rect DrawRegion(SDL_Surface* surface, const Rect& region);
  // The window pixels where the path changed since it was last drawn;
  // takes the points now shown.
  std::vector<Rect> PathChanges();
  // The plane pixels that show window pixels `r`, with a pixel around.
  Rect PlaneRegion(const Rect& r) const;

  void SetTitle(const std::string& t);
  void CloseAsked();
  void Answered(CloseAnswer answer);
  void TakeQueued();
  void Handle(const SDL_Event& e);
  void HandleWindowEvent(const SDL_WindowEvent& e);
  // A window event that every screen takes alike; returns whether the
  // window must be drawn again.
  bool WindowChanged(const SDL_WindowEvent& e);
  // F11, Alt+Enter and Scroll Lock, which work on every screen; returns
  // whether the key was one of them.
  bool HostKey(const SDL_KeyboardEvent& e);
  void MouseAt(int x, int y);
  // The host pointer's place on the screen: the display's answer, or the
  // window's place and the pointer's in it.
  void HostPointer(int window_x, int window_y, int* x, int* y) const {
    if (X11PointerPlace(window, x, y)) return;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    *x = wx + window_x;
    *y = wy + window_y;
  }
  void Layout();
  void DrawAll(SDL_Surface* surface);
  // The window's own drawing over the picture and beside it: the close
  // question and the result strip; returns the window pixels drawn.
  std::vector<SDL_Rect> DrawOwn(SDL_Surface* surface);
  void DrawPanel(SDL_Surface* surface, const TextPanel& panel,
                 const Rect& where);
  void DrawStart(const StartScreen& screen);
  void SaveScreenshot();
  void ToggleFullscreen();

  // Settings.
  int requested_scale;
  bool fullscreen;
  bool aspect_4_3;
  Settings::Filter filter;
  KeyOptions key_options;
  const Image* underlay_picture;
  int underlay_opacity;
  bool path_wanted;
  const PointView* points_view = nullptr;

  // The window's own drawing: the underlay (prepared in the picture's
  // format, and the picture with it) and the path as last drawn.
  bool underlay_shown;
  bool underlay_changed = false;
  Image prepared_underlay;
  Image composed;
  bool composed_current = false;  // `composed` holds the frame as kept
  bool path_shown = false;
  bool path_changed = false;
  std::vector<editor::Point> drawn_points;
  SharpScaler sharp;
  // The close question, up over the picture while it is asked.
  CloseQuestion question;
  // The strip under the picture after a run from the launcher.
  std::vector<std::string> strip_lines;
  Image panel_pixels;

  // The end of the run: the descriptor to watch, the thread, the pipe that
  // stops it; whether the end was asked for, and whether SDL's events take
  // one pushed from the thread. (The close question is the window's own
  // drawing, so the event ends its wait too.)
  int end_fd;
  SDL_Thread* end_watch = nullptr;
  int stop_watch[2] = {-1, -1};
  std::atomic<bool> woken{false};
  std::mutex events_lock;
  bool events_live = false;

  std::string title;
  Uint32 title_event = 0;  // the saved screenshot's name has been shown
  SDL_TimerID title_timer = 0;
  bool in_fullscreen = false;

  bool open = false;
  SDL_Window* window = nullptr;
  // The machine whose steps this window serves; it stands still while the
  // window waits.
  const pc98::Machine* machine = nullptr;
  // The picture the window's pixels show, kept from the machine's damage.
  KeptPicture keeper;

  // Where the picture stands in the window.
  Rect picture;

  WindowPacer pacer;
  InputQueue& input = pacer.input();
  PcMods mods;  // as the latest key event left them

  bool cursor_hidden = false;
};

void SdlWindow::Impl::Open(const std::string& first_title) {
  // Ctrl+C and termination signals end the process as for any command
  // rather than arriving as a window close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window's pixels go to the display as they are: no GL driver is
  // loaded (tens of MiB and a thread per core) to show a picture that is
  // mostly still and changes in small places.
  //
  // Scaling: the window scales only the changed rectangles itself, into
  // the window surface (ScaleRegion), rather than through an SDL renderer
  // and a streaming texture. Measured on the development machine (Xvfb,
  // a whole 5120 x 3200 frame at scale 8, median of 10): into the surface
  // 16-18 ms; SDL's software renderer with a streaming texture
  // (SDL_HINT_RENDER_DRIVER "software", nearest) 33-37 ms, as it stretches
  // into the same surface and then copies it; SDL's own choice (OpenGL on
  // a software rasteriser) 22-26 ms and a peak of 227 MiB against 74 MiB.
  // A renderer would also redraw the whole window for every present,
  // where the surface sends only the damaged rectangles.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Only the drivers of a desktop: without one SDL would fall back to a
  // window that nobody sees. SDL_VIDEODRIVER still chooses any driver.
  const std::string help =
      "run kazmap on a desktop or set DISPLAY (or WAYLAND_DISPLAY), or run "
      "it headless with KAZMAP_SCRIPT=FILE";
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    std::string drivers;
    if (std::getenv("DISPLAY") != nullptr) drivers = "x11";
    if (std::getenv("WAYLAND_DISPLAY") != nullptr) {
      drivers += drivers.empty() ? "wayland" : ",wayland";
    }
    if (drivers.empty()) {
      throw HostStop{HostStop::Reason::kNoWindow,
                     "no display to open a window on: " + help};
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (wanted != nullptr ? std::string(wanted) == "x11"
                        : std::getenv("DISPLAY") != nullptr) {
    TolerateLateWakeups();
  }
  // The user's character set for the display's text (the title, the input
  // method); the program's own code is no C library locale's.
  std::setlocale(LC_CTYPE, "");
  // Video alone: with the joystick subsystem left out, SDL's event wait
  // blocks in the display connection instead of polling for devices.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    throw HostStop{HostStop::Reason::kNoWindow,
                   std::string("no display to open a window on (") +
                       SDL_GetError() + "): " + help};
  }
  StartEndWatch();
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    SDL_GetDisplayBounds(0, &usable);
  }
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
    pacer.SetRefreshMs(
        static_cast<std::uint64_t>(std::max(1, 1000 / mode.refresh_rate)));
  }
  const Size desktop{usable.w, usable.h};
  const Size base = BasePicture(aspect_4_3);
  // Made hidden at the scale that fits without a frame, so that the
  // window manager can tell its frame before the window shows.
  int scale = ChooseScale(requested_scale, desktop, aspect_4_3);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  in_fullscreen = fullscreen;
  title = first_title;
  window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED,
                            SDL_WINDOWPOS_CENTERED, base.width * scale,
                            base.height * scale, flags);
  if (window == nullptr) {
    const std::string why = SDL_GetError();
    Close();
    throw HostStop{HostStop::Reason::kNoWindow,
                   "cannot open a window (" + why +
                       "): check the display, or run kazmap headless "
                       "with KAZMAP_SCRIPT=FILE"};
  }
  const FrameExtents frame = AskFrameExtents(window);
  scale = ChooseScale(requested_scale, desktop, aspect_4_3, frame);
  const std::string reduced =
      ScaleReducedLine(requested_scale, scale, desktop, aspect_4_3, frame);
  if (!reduced.empty()) std::cerr << "kazmap: " << reduced << "\n";
  if (!fullscreen) {
    SDL_SetWindowSize(window, base.width * scale, base.height * scale);
    SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED,
                          SDL_WINDOWPOS_CENTERED);
  }
  SetTitle(title);
  // The package's icon, drawn into the program at build time.
  Image icon(PixelFormat::kRgba8);
  std::string why;
  if (kWindowIconPngSize > 0 &&
      DecodePng(std::string(reinterpret_cast<const char*>(kWindowIconPng),
                            kWindowIconPngSize),
                "the icon", &icon, &why)) {
    Image rgba(PixelFormat::kRgba8);
    rgba.Reset(icon.width(), icon.height());
    for (int y = 0; y < icon.height(); ++y) {
      for (int x = 0; x < icon.width(); ++x) {
        const pc98::Rgb c = icon.At(x, y);
        std::uint8_t* p = rgba.data() + y * rgba.stride() + x * 4;
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
      }
    }
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        rgba.data(), rgba.width(), rgba.height(), 32, rgba.stride(),
        SDL_PIXELFORMAT_RGBA32);
    if (surface != nullptr) {
      SDL_SetWindowIcon(window, surface);
      SDL_FreeSurface(surface);
    }
  }
  SDL_ShowWindow(window);
  if (SDL_GetWindowSurface(window) == nullptr) {
    const std::string failed = SDL_GetError();
    Close();
    throw HostStop{HostStop::Reason::kNoWindow,
                   "cannot open a window (" + failed +
                       "): check the display, or run kazmap headless "
                       "with KAZMAP_SCRIPT=FILE"};
  }
  open = true;
  // The picture is kept in the surface's own byte order when it has the
  // usual one, so that it is copied out without a conversion.
  const SDL_PixelFormat& f = *SDL_GetWindowSurface(window)->format;
  if (f.BytesPerPixel == 4 && f.Rshift == 16 && f.Gshift == 8 &&
      f.Bshift == 0) {
    keeper = KeptPicture(PixelFormat::kBgra8);
  }
  if (underlay_picture != nullptr) {
    prepared_underlay = PrepareUnderlay(*underlay_picture, underlay_opacity,
                                        keeper.image().format());
  }
  title_event = SDL_RegisterEvents(1);
  if (title_event == static_cast<Uint32>(-1)) title_event = 0;
  mods = ToPcMods(static_cast<Uint16>(SDL_GetModState()));
  Layout();
}

void SdlWindow::Impl::StartEndWatch() {
  if (end_fd < 0 || ::pipe2(stop_watch, O_CLOEXEC) != 0) return;
  {
    const std::lock_guard<std::mutex> hold(events_lock);
    events_live = true;
  }
  end_watch = SDL_CreateThread(
      [](void* self) {
        static_cast<Impl*>(self)->WatchEnd();
        return 0;
      },
      "kazmap-end", this);
}

void SdlWindow::Impl::StopEndWatch() {
  if (end_watch != nullptr) {
    const char byte = 1;
    if (::write(stop_watch[1], &byte, 1) == 1)
      SDL_WaitThread(end_watch, nullptr);
    end_watch = nullptr;
  }
  {
    const std::lock_guard<std::mutex> hold(events_lock);
    events_live = false;
  }
  for (int& fd : stop_watch) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void SdlWindow::Impl::WatchEnd() {
  pollfd waits[2] = {{end_fd, POLLIN, 0}, {stop_watch[0], POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(waits, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || waits[1].revents != 0) return;
    if (waits[0].revents != 0) break;
  }
  woken.store(true);
  const std::lock_guard<std::mutex> hold(events_lock);
  if (events_live) {
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    SDL_PushEvent(&e);
  }
}

void SdlWindow::Impl::Close() {
  StopEndWatch();
  if (title_timer != 0) SDL_RemoveTimer(title_timer);
  title_timer = 0;
  if (window != nullptr) SDL_DestroyWindow(window);
  window = nullptr;
  if (open || SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_Quit();
  open = false;
}

void SdlWindow::Impl::SetTitle(const std::string& t) {
  SDL_SetWindowTitle(window, t.c_str());
  SetX11Title(window, t);
}

void SdlWindow::Impl::Layout() {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  picture = PictureFor({w, h});
  pacer.RedrawAll();
}

void SdlWindow::Impl::Step(pc98::Machine& m) {
  if (!open) Open(WindowTitle(m));
  if (machine == nullptr) {
    // The program's run begins: its title, the whole picture, and its own
    // pointer reading until the user moves the mouse.
    machine = &m;
    if (title != WindowTitle(m)) {
      title = WindowTitle(m);
      SetTitle(title);
    }
    // Where the display tells where its pointer is on the whole screen;
    // elsewhere the first place an event brings.
    int x = 0, y = 0;
    if (X11PointerPlace(window, &x, &y)) pacer.gate().Anchor(x, y);
    Layout();
  }
  pacer.Step(m);
}

// The display's connection is read once a call (a few system calls), and
// what it brought is taken from SDL's queue without reading it again for
// each event.
void SdlWindow::Impl::Poll(InputQueue&) {
  SDL_PumpEvents();
  TakeQueued();
}

void SdlWindow::Impl::TakeQueued() {
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) >
         0) {
    Handle(e);
  }
}

void SdlWindow::Impl::Wait(int timeout_ms, InputQueue&) {
  SDL_Event e;
  const int got =
      timeout_ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout_ms);
  if (got != 0) {
    Handle(e);
    TakeQueued();
  }
}

bool SdlWindow::Impl::HostKey(const SDL_KeyboardEvent& e) {
  PcKeyDown down;
  down.key = ToPcKey(e.keysym);
  down.character = static_cast<char32_t>(e.keysym.sym);
  down.mods = ToPcMods(e.keysym.mod);
  down.repeat = e.repeat != 0;
  const KeyAction action = MapKeyDown(down, key_options);
  switch (action.kind) {
    case KeyAction::Kind::kToggleFullscreen:
      ToggleFullscreen();
      return true;
    case KeyAction::Kind::kScreenshot:
      SaveScreenshot();
      return true;
    default:
      return false;
  }
}

void SdlWindow::Impl::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      CloseAsked();
      break;
    case SDL_MOUSEMOTION:
      if (question.up()) break;
      MouseAt(e.motion.x, e.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (question.up()) {
        if (e.type == SDL_MOUSEBUTTONDOWN &&
            e.button.button == SDL_BUTTON_LEFT) {
          const GridCell cell = CellAt(picture, e.button.x, e.button.y);
          if (cell.inside) Answered(question.Click(cell.column, cell.row));
        }
        break;
      }
      const int button = ToButton(e.button.button);
      if (button < 0) break;
      MouseAt(e.button.x, e.button.y);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        input.Press(button);
      } else {
        input.Release(button);
      }
      break;
    }
    case SDL_KEYDOWN: {
      mods = ToPcMods(e.key.keysym.mod);
      if (question.up()) {
        if (HostKey(e.key)) break;
        if (const auto key = QuestionKey(e.key.keysym)) {
          Answered(question.Press(*key));
        }
        break;
      }
      PcKeyDown down;
      down.key = ToPcKey(e.key.keysym);
      down.character = static_cast<char32_t>(e.key.keysym.sym);
      down.mods = mods;
      down.repeat = e.key.repeat != 0;
      const KeyAction action = MapKeyDown(down, key_options);
      switch (action.kind) {
        case KeyAction::Kind::kKeystroke:
          input.Key(action.keystroke);
          break;
        case KeyAction::Kind::kToggleFullscreen:
          ToggleFullscreen();
          break;
        case KeyAction::Kind::kScreenshot:
          SaveScreenshot();
          break;
        case KeyAction::Kind::kToggleUnderlay:
          if (underlay_picture != nullptr) {
            underlay_shown = !underlay_shown;
            underlay_changed = true;
          }
          break;
        case KeyAction::Kind::kTogglePath:
          if (points_view != nullptr) {
            path_shown = !path_shown;
            path_changed = true;
          }
          break;
        case KeyAction::Kind::kNone:
          break;
      }
      break;
    }
    case SDL_KEYUP:
      mods = ToPcMods(e.key.keysym.mod);
      break;
    case SDL_TEXTINPUT:
      if (question.up()) break;
      for (const pc98::Keystroke& k : TextKeystrokes(e.text.text, mods)) {
        input.Key(k);
      }
      break;
    case SDL_WINDOWEVENT:
      HandleWindowEvent(e.window);
      break;
    default:
      if (title_event != 0 && e.type == title_event && window != nullptr) {
        SetTitle(title);
      }
      break;
  }
}

// Closing while the program edits asks first, in the window itself, which
// goes on answering the display meanwhile; only a break asked for reaches
// the machine (as the STOP key).
void SdlWindow::Impl::CloseAsked() {
  const bool awaiting = machine != nullptr && machine->console.awaiting_key();
  if (question.up()) {
    // Asked again: the same question, in front.
    SDL_RaiseWindow(window);
    return;
  }
  if (DecideClose(awaiting, CloseAnswer::kNotAsked) == CloseStep::kAsk) {
    question.Raise();
    if (cursor_hidden) {
      SDL_ShowCursor(SDL_ENABLE);
      cursor_hidden = false;
    }
    pacer.RedrawAll();
    return;
  }
  input.Close();
}

void SdlWindow::Impl::Answered(CloseAnswer answer) {
  if (answer == CloseAnswer::kNotAsked) {
    // The focus moved.
    pacer.RedrawAll();
    return;
  }
  pacer.RedrawAll();
  const bool awaiting = machine != nullptr && machine->console.awaiting_key();
  if (DecideClose(awaiting, answer) == CloseStep::kDeliver) input.Close();
}

bool SdlWindow::Impl::WindowChanged(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      Layout();
      return true;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      pacer.RedrawAll();
      return true;
    default:
      return false;
  }
}

void SdlWindow::Impl::HandleWindowEvent(const SDL_WindowEvent& e) {
  if (WindowChanged(e)) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // Buttons let go while another window has the mouse would hold the
      // program in its wait for release.
      input.ReleaseAll();
      break;
    case SDL_WINDOWEVENT_LEAVE:
      if (cursor_hidden) {
        SDL_ShowCursor(SDL_ENABLE);
        cursor_hidden = false;
      }
      break;
    default:
      break;
  }
}

void SdlWindow::Impl::MouseAt(int x, int y) {
  if (picture.width <= 0 || picture.height <= 0) return;
  const PlanePoint p = WindowToPlane(picture, x, y);
  if (p.inside != cursor_hidden) {
    SDL_ShowCursor(p.inside ? SDL_DISABLE : SDL_ENABLE);
    cursor_hidden = p.inside;
  }
  if (!pacer.gate().open()) {
    int sx = 0, sy = 0;
    HostPointer(x, y, &sx, &sy);
    if (!pacer.gate().Moved(sx, sy)) return;
  }
  if (pacer.PointerMotion(p.x, p.y)) input.Move(p.x, p.y);
}

// The host pointer follows the program's only while it is over the
// window: it is not pulled in from elsewhere on the desktop. The motion
// the warp causes maps back to the same plane position.
bool SdlWindow::Impl::FollowPointer(int plane_x, int plane_y) {
  if (window == nullptr || SDL_GetMouseFocus() != window) return false;
  if (picture.width <= 0 || picture.height <= 0) return false;
  const WindowPoint w = PlaneToWindow(picture, plane_x, plane_y);
  SDL_WarpMouseInWindow(window, w.x, w.y);
  // The pointer stands at the program's place now: no motion of the user.
  if (!pacer.gate().open()) {
    int x = 0, y = 0;
    HostPointer(w.x, w.y, &x, &y);
    pacer.gate().Anchor(x, y);
  }
  return true;
}

// Sends the window what changed since it was last drawn: the pixels of the
// damaged places that came out different, the places where the window's
// own drawing changed, or everything after an exposure or a new size.
// Returns whether anything was sent.
bool SdlWindow::Impl::Present(const pc98::Machine& m, bool everything) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return false;
  const Size size{surface->w, surface->h};
  // The surface has the window's size; lay the picture out on it.
  if (picture != PictureFor(size)) {
    picture = PictureFor(size);
    everything = true;
  }
  std::vector<Rect> changed = keeper.Update(m, m.damage, everything);
  const Rect whole{0, 0, pc98::kGraphicsWidth, pc98::kGraphicsHeight};
  if (underlay_changed) {
    underlay_changed = false;
    changed.push_back({0, 0, kGridAreaWidth, kGridAreaHeight});
  }
  if (!UnderlayOn()) {
    // The frame changes from now on are not laid under the picture.
    composed_current = false;
  } else if (everything || !composed_current) {
    ComposeUnderlay(keeper.image(), prepared_underlay, whole, composed);
    composed_current = true;
  } else {
    for (const Rect& r : changed) {
      ComposeUnderlay(keeper.image(), prepared_underlay, r, composed);
    }
  }
  const std::vector<Rect> path = PathChanges();
  // The window's own drawing lies over the picture: while the question is
  // up every change draws all of it again.
  if (everything || surface->format->BytesPerPixel != 4 || question.up()) {
    if (!everything && changed.empty() && path.empty()) return false;
    DrawAll(surface);
    return true;
  }
  if (changed.empty() && path.empty()) return false;
  std::vector<SDL_Rect> rects;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  for (const Rect& region : changed) {
    const Rect d = DrawRegion(surface, region);
    if (d.width > 0) rects.push_back({d.x, d.y, d.width, d.height});
  }
  for (const Rect& part : path) {
    const Rect d = DrawRegion(surface, PlaneRegion(part));
    if (d.width > 0) rects.push_back({d.x, d.y, d.width, d.height});
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (rects.empty()) return false;
  SDL_UpdateWindowSurfaceRects(window, rects.data(),
                               static_cast<int>(rects.size()));
  return true;
}

bool SdlWindow::Impl::OwnChanges() {
  return underlay_changed || path_changed ||
         (path_shown && points_view != nullptr &&
          !points_view->Shows(drawn_points));
}

Rect SdlWindow::Impl::DrawRegion(SDL_Surface* surface, const Rect& region) {
  const SDL_PixelFormat& f = *surface->format;
  const PixelLayout layout{f.Rshift, f.Gshift, f.Bshift, f.Amask};
  const Size size{surface->w, surface->h};
  auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
  const Rect d = Sharp() ? sharp.ScaleRegion(Shown(), region, picture, layout,
                                             size, pixels, surface->pitch)
                         : ScaleRegion(Shown(), region, picture, layout, size,
                                       pixels, surface->pitch);
  if (d.width > 0 && !drawn_points.empty()) {
    Canvas canvas;
    canvas.pixels = pixels;
    canvas.pitch = surface->pitch;
    canvas.bytes_per_pixel = 4;
    canvas.layout = layout;
    canvas.clip = d;
    PathOverlay(picture).Draw(drawn_points, canvas);
  }
  return d;
}

std::vector<Rect> SdlWindow::Impl::PathChanges() {
  path_changed = false;
  std::vector<editor::Point> now;
  if (path_shown && points_view != nullptr) now = points_view->Points();
  if (now == drawn_points) return {};
  // The lists differ from their first unequal point on: those parts, old
  // and new, are drawn again.
  std::size_t same = 0;
  while (same < now.size() && same < drawn_points.size() &&
         now[same] == drawn_points[same]) {
    ++same;
  }
  const PathOverlay overlay(picture);
  Rect box;
  for (std::size_t i = same; i < drawn_points.size(); ++i) {
    box = Union(box, overlay.PartBox(drawn_points, i));
  }
  for (std::size_t i = same; i < now.size(); ++i) {
    box = Union(box, overlay.PartBox(now, i));
  }
  drawn_points = std::move(now);
  if (box.width <= 0) return {};
  return {box};
}

Rect SdlWindow::Impl::PlaneRegion(const Rect& r) const {
  const PlanePoint a = WindowToPlane(picture, r.x, r.y);
  const PlanePoint b =
      WindowToPlane(picture, r.x + r.width - 1, r.y + r.height - 1);
  const int x0 = std::max(0, a.x - 1), y0 = std::max(0, a.y - 1);
  const int x1 = std::min(pc98::kGraphicsWidth, b.x + 2);
  const int y1 = std::min(pc98::kGraphicsHeight, b.y + 2);
  return {x0, y0, x1 - x0, y1 - y0};
}

void SdlWindow::Impl::DrawPanel(SDL_Surface* surface, const TextPanel& panel,
                                const Rect& where) {
  panel_pixels = Image(keeper.image().format() == PixelFormat::kBgra8
                           ? PixelFormat::kBgra8
                           : PixelFormat::kRgba8);
  panel.Render(panel_pixels);
  const SDL_PixelFormat& f = *surface->format;
  if (f.BytesPerPixel != 4) return;
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  DrawStretched(panel_pixels, where, {f.Rshift, f.Gshift, f.Bshift, f.Amask},
                {surface->w, surface->h},
                static_cast<std::uint8_t*>(surface->pixels), surface->pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
}

std::vector<SDL_Rect> SdlWindow::Impl::DrawOwn(SDL_Surface* surface) {
  std::vector<SDL_Rect> drawn;
  if (question.up()) {
    TextPanel box(CloseQuestion::kColumns, CloseQuestion::kRows, {0, 0, 0});
    std::string file = title;
    const std::string name = "KAZMAP \u2014 ";
    if (file.rfind(name, 0) == 0) file = file.substr(name.size());
    question.Draw(box, file);
    const Rect r =
        CellsRect(picture, CloseQuestion::kColumn, CloseQuestion::kRow,
                  CloseQuestion::kColumns, CloseQuestion::kRows);
    DrawPanel(surface, box, r);
    drawn.push_back({r.x, r.y, r.width, r.height});
  }
  if (!strip_lines.empty()) {
    const StripLayout layout = LayoutFor({surface->w, surface->h});
    TextPanel strip(kGridColumns, static_cast<int>(strip_lines.size()),
                    {0, 0, 96});
    for (std::size_t i = 0; i < strip_lines.size(); ++i) {
      const bool last = i + 1 == strip_lines.size();
      strip.Write(0, static_cast<int>(i), strip_lines[i],
                  last ? pc98::Rgb{190, 190, 190} : pc98::Rgb{255, 255, 255},
                  {0, 0, 96});
    }
    DrawPanel(surface, strip, layout.strip);
    drawn.push_back({layout.strip.x, layout.strip.y, layout.strip.width,
                     layout.strip.height});
  }
  return drawn;
}

// The whole window: black bars around the picture, the picture scaled,
// and the window's own drawing.
void SdlWindow::Impl::DrawAll(SDL_Surface* surface) {
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  const Image& shown = Shown();
  if (shown.width() != pc98::kGraphicsWidth || picture.width <= 0) {
    SDL_FillRect(surface, nullptr, black);
  } else {
    // Only the bars: the picture covers the rest.
    const int right = picture.x + picture.width;
    const int bottom = picture.y + picture.height;
    const SDL_Rect bars[4] = {
        {0, 0, surface->w, picture.y},
        {0, bottom, surface->w, surface->h - bottom},
        {0, picture.y, picture.x, picture.height},
        {right, picture.y, surface->w - right, picture.height}};
    for (const SDL_Rect& bar : bars) {
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
    }
  }
  const Rect whole{0, 0, pc98::kGraphicsWidth, pc98::kGraphicsHeight};
  if (shown.width() != pc98::kGraphicsWidth) {
    // Nothing rendered yet: bars only.
  } else if (surface->format->BytesPerPixel == 4) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    DrawRegion(surface, whole);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  } else if (picture.width > 0) {
    // Surfaces of other depths: SDL converts and scales (without the path).
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(shown.data()), shown.width(), shown.height(),
        32, shown.stride(),
        shown.format() == PixelFormat::kBgra8 ? SDL_PIXELFORMAT_BGRA32
                                              : SDL_PIXELFORMAT_RGBA32);
    if (source != nullptr) {
      SDL_Rect dst{picture.x, picture.y, picture.width, picture.height};
      SDL_BlitScaled(source, nullptr, surface, &dst);
      SDL_FreeSurface(source);
    }
  }
  DrawOwn(surface);
  SDL_UpdateWindowSurface(window);
}

// The start screen, drawn in the window until a map is chosen or the
// window is closed; the machine waits meanwhile, not yet started.
void SdlWindow::Impl::Choose(StartScreen& screen) {
  if (!open) Open(StartTitle());
  bool dirty = true;
  while (!screen.done()) {
    if (dirty) {
      DrawStart(screen);
      dirty = false;
    }
    SDL_Event e;
    if (SDL_WaitEvent(&e) == 0) continue;
    switch (e.type) {
      case SDL_QUIT:
        screen.Leave();
        break;
      case SDL_KEYDOWN:
        if (HostKey(e.key)) {
          dirty = true;
        } else if (const auto key = StartKey(e.key.keysym)) {
          screen.Press(*key);
          dirty = true;
        }
        break;
      case SDL_TEXTINPUT:
        screen.Type(e.text.text);
        dirty = true;
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          const GridCell cell = CellAt(picture, e.button.x, e.button.y);
          if (cell.inside) {
            screen.Click(cell.column, cell.row);
            dirty = true;
          }
        }
        break;
      case SDL_WINDOWEVENT:
        dirty |= WindowChanged(e.window);
        break;
      default:
        break;
    }
  }
}

void SdlWindow::Impl::DrawStart(const StartScreen& screen) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) return;
  picture = PictureFor({surface->w, surface->h});
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  TextPanel panel(kStartColumns, kStartRows, {0, 0, 0});
  screen.Draw(panel);
  DrawPanel(surface, panel, picture);
  SDL_UpdateWindowSurface(window);
}

// After a run from the launcher: the program's last screen with the
// result in a strip beneath it, until a key or a close.
void SdlWindow::Impl::ShowResult(const pc98::Machine& m,
                                 const RunResult& result) {
  if (!open) return;
  machine = &m;
  question = CloseQuestion();
  strip_lines = ResultLines(result, kGridColumns);
  SetTitle(ResultTitle(title, result));
  if (cursor_hidden) {
    SDL_ShowCursor(SDL_ENABLE);
    cursor_hidden = false;
  }
  // The window grows by the strip where the desktop has room for it.
  if (!in_fullscreen) {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    const Rect now = PictureRect({w, h}, aspect_4_3, Sharp());
    const int scale = std::max(1, now.width / pc98::kGraphicsWidth);
    const int strip = static_cast<int>(strip_lines.size()) *
                      BasePicture(aspect_4_3).height / kGridRows * scale;
    SDL_Rect usable{0, 0, 0, 0};
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 &&
        h + strip + top + bottom <= usable.h) {
      SDL_SetWindowSize(window, w, h + strip);
      int x = 0, y = 0;
      SDL_GetWindowPosition(window, &x, &y);
      if (y + h + strip + bottom > usable.y + usable.h) {
        SDL_SetWindowPosition(
            window, x,
            std::max(usable.y + top, usable.y + usable.h - h - strip - bottom));
      }
    }
  }
  Layout();
  Present(m, true);
  // A signal asking for the end ends the showing too (the watch's event).
  while (!woken.load()) {
    SDL_Event e;
    if (SDL_WaitEvent(&e) == 0) continue;
    if (e.type == SDL_QUIT) break;
    if (e.type == SDL_KEYDOWN) {
      if (e.key.repeat != 0 || IsModifier(e.key.keysym.sym)) continue;
      if (HostKey(e.key)) {
        Present(m, true);
        continue;
      }
      break;
    }
    if (e.type == SDL_WINDOWEVENT && WindowChanged(e.window)) {
      Present(m, true);
    } else if (title_event != 0 && e.type == title_event) {
      SetTitle(ResultTitle(title, result));
    }
  }
}

void SdlWindow::Impl::SaveScreenshot() {
  if (machine == nullptr) return;
  Image picture_now;
  RenderDisplay(*machine, picture_now);
  const auto read = [](const std::string& path, std::string* text) {
    std::string why;
    return ReadWholeFile(path, kUserDirsFile, text, &why) == 0;
  };
  const std::string folder = PicturesFolder(Environment, read, WorkingFolder());
  std::string error;
  if (!MakeFolders(folder, &error)) {
    std::cerr << "kazmap: cannot make the pictures folder " << folder << ": "
              << error << "\n";
    return;
  }
  const std::string name = ScreenshotPath(folder, Stamp(), FileExists);
  if (WritePng(name, picture_now, &error)) {
    std::cerr << "kazmap: the picture is saved as " << name << "\n";
    // The title names it for a moment; a timer's event puts it back.
    if (title_event == 0) return;
    SetTitle(SavedTitle(title, ShortPath(name, Environment)));
    if (title_timer != 0) SDL_RemoveTimer(title_timer);
    title_timer = SDL_AddTimer(
        kSavedTitleMs,
        [](Uint32, void* param) -> Uint32 {
          SDL_Event e{};
          e.type = *static_cast<Uint32*>(param);
          SDL_PushEvent(&e);
          return 0;
        },
        &title_event);
  } else {
    std::cerr << "kazmap: " << error << "\n";
  }
}

void SdlWindow::Impl::ToggleFullscreen() {
  const bool on =
      (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  in_fullscreen = on;
  Layout();
}

SdlWindow::SdlWindow(const Settings& settings, const Image* underlay,
                     const PointView* points, int end_fd)
    : impl_(std::make_unique<Impl>(settings, underlay, points, end_fd)) {}

SdlWindow::~SdlWindow() = default;

void SdlWindow::Step(pc98::Machine& machine) { impl_->Step(machine); }

void SdlWindow::Choose(StartScreen& screen) { impl_->Choose(screen); }

void SdlWindow::Watch(const PointView* points) { impl_->Watch(points); }

void SdlWindow::ShowResult(const pc98::Machine& machine,
                           const RunResult& result) {
  impl_->ShowResult(machine, result);
}

}  // namespace kazmap::host
