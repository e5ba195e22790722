#include "run/desktop_window.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

#include "hostfs/file_read.h"
#include "hostfs/map_folder.h"
#include "hostfs/png_writer.h"
#include "hostfs/signals.h"
#include "hostfs/user_dirs.h"
#include "pictures/playback.h"
#include "pictures/underlay.h"
#include "run/terminal_text.h"
#include "run/window_icon.h"
#include "session/front_end.h"

namespace kazmap::host {

namespace {

// The preview's speeds as the settings take them and as the marker plays
// them are the same.
static_assert(kSlowestPreview == kMinPreviewSpeed &&
              kFastestPreview == kMaxPreviewSpeed);

// How long the title names a screenshot just saved.
constexpr int kSavedTitleMs = 2000;

const char kDisplayHelp[] =
    "run kazmap on a desktop or set DISPLAY (or WAYLAND_DISPLAY), or run it "
    "headless with KAZMAP_SCRIPT=FILE";

[[noreturn]] void NoWindow(const std::string& why) {
  throw HostStop{HostStop::Reason::kNoWindow, why};
}

// The line for a window the module could not give.
[[noreturn]] void Failed(int failure, const char* why) {
  const std::string detail = why != nullptr ? why : "";
  switch (failure) {
    case KAZMAP_WINDOW_NO_DISPLAY:
      NoWindow(std::string("no display to open a window on: ") + kDisplayHelp);
    case KAZMAP_WINDOW_NO_VIDEO:
      NoWindow("no display to open a window on (" + detail +
               "): " + kDisplayHelp);
    default:
      NoWindow("cannot open a window (" + detail +
               "): check the display, or run kazmap headless with "
               "KAZMAP_SCRIPT=FILE");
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

// The package's icon, drawn into the program at build time, as opaque
// RGBA pixels; none when the build had no SVG renderer.
Image Icon() {
  Image icon(PixelFormat::kRgba8);
  if (kWindowIconWidth <= 0 || kWindowIconHeight <= 0) return icon;
  icon.Reset(kWindowIconWidth, kWindowIconHeight);
  std::memcpy(icon.data(), kWindowIconRgba,
              static_cast<std::size_t>(icon.stride()) * icon.height());
  return icon;
}

}  // namespace

DesktopWindow::DesktopWindow(const Settings& s, const Image* underlay,
                             const PointView* points)
    : requested_scale_(s.scale),
      fullscreen_(s.fullscreen),
      aspect_4_3_(s.aspect_4_3),
      filter_(s.filter),
      underlay_picture_(underlay),
      underlay_opacity_(s.underlay_opacity),
      path_wanted_(s.path_shown),
      underlay_shown_(underlay != nullptr),
      preview_speed_(s.preview_speed),
      pacer_(*this) {
  key_options_.roll_keys_swapped = s.roll_keys_swapped;
  Watch(points);
}

DesktopWindow::~DesktopWindow() {
  if (shell_ != nullptr) calls_->destroy(shell_);
}

void DesktopWindow::Watch(const PointView* points) {
  points_view_ = points;
  path_shown_ = path_wanted_ && points != nullptr;
  path_changed_ = true;
}

void DesktopWindow::ShowReferences(std::vector<ReferencePath> references) {
  if (references.size() > kMaxReferencePaths) {
    references.resize(kMaxReferencePaths);
  }
  references_ = std::move(references);
  pacer_.RedrawAll();
}

void DesktopWindow::TitleFor(const TargetName& target) {
  run_title_ = WindowTitle(target);
}

void DesktopWindow::Open(const std::string& first_title) {
  if (shell_ == nullptr) {
    const WindowModule module = LoadWindowModule();
    calls_ = module.calls;
    shell_ = calls_->create(EndWakeFd());
    if (shell_ == nullptr) NoWindow("cannot make the window: " + module.path);
  }
  const char* why = nullptr;
  KazmapDesktop desktop{};
  int failure = calls_->start(shell_, &desktop, &why);
  if (failure != KAZMAP_WINDOW_OK) Failed(failure, why);
  if (desktop.refresh_hz > 0) {
    pacer_.SetRefreshMs(
        static_cast<std::uint64_t>(std::max(1, 1000 / desktop.refresh_hz)));
  }
  const Size usable{desktop.usable_width, desktop.usable_height};
  const Size base = BasePicture(aspect_4_3_);
  // Made hidden at the scale that fits without a frame, so that the
  // window manager can tell its frame before the window shows.
  int scale = ChooseScale(requested_scale_, usable, aspect_4_3_);
  in_fullscreen_ = fullscreen_;
  title_ = first_title;
  KazmapFrame extents{};
  failure =
      calls_->make(shell_, title_.c_str(), base.width * scale,
                   base.height * scale, fullscreen_ ? 1 : 0, &extents, &why);
  if (failure != KAZMAP_WINDOW_OK) Failed(failure, why);
  const FrameExtents frame{extents.known != 0, extents.left, extents.right,
                           extents.top, extents.bottom};
  scale = ChooseScale(requested_scale_, usable, aspect_4_3_, frame);
  const std::string reduced =
      ScaleReducedLine(requested_scale_, scale, usable, aspect_4_3_, frame);
  if (!reduced.empty()) WriteError({reduced});
  if (!fullscreen_) {
    calls_->set_size(shell_, base.width * scale, base.height * scale);
  }
  SetTitle(title_);
  const Image icon = Icon();
  if (icon.width() > 0) {
    calls_->set_icon(shell_, icon.data(), icon.width(), icon.height(),
                     icon.stride());
  }
  KazmapShown shown{};
  failure = calls_->show(shell_, &shown, &why);
  if (failure != KAZMAP_WINDOW_OK) Failed(failure, why);
  open_ = true;
  // The picture is kept in the pixels' own byte order when they have the
  // usual one, so that it is copied out without a conversion.
  if (shown.red_shift == 16 && shown.green_shift == 8 &&
      shown.blue_shift == 0) {
    kept_ = KeptPicture(PixelFormat::kBgra8);
  }
  if (underlay_picture_ != nullptr) {
    prepared_underlay_ = PrepareUnderlay(*underlay_picture_, underlay_opacity_,
                                         kept_.image().format());
  }
  mods_ = ModsOf(shown.mods);
  Layout();
}

void DesktopWindow::SetTitle(const std::string& t) {
  calls_->set_title(shell_, t.c_str(), PlainTitle(t).c_str());
}

void DesktopWindow::Layout() {
  int w = 0, h = 0;
  calls_->get_size(shell_, &w, &h);
  picture_ = PictureFor({w, h});
  pacer_.RedrawAll();
}

void DesktopWindow::ShowPointer(bool shown) {
  if (pointer_hidden_ != shown) return;
  calls_->show_pointer(shell_, shown ? 1 : 0);
  pointer_hidden_ = !shown;
}

void DesktopWindow::ToggleFullscreen() {
  in_fullscreen_ = calls_->toggle_fullscreen(shell_) != 0;
  Layout();
}

// What the module's step did before it was the program's own: a failure
// of the window's that is no HostStop ends the run as a window that cannot
// go on.
void DesktopWindow::Step(pc98::Machine& machine) {
  try {
    StepOpen(machine);
  } catch (const HostStop&) {
    throw;
  } catch (const std::exception& e) {
    NoWindow(std::string("the window failed: ") + e.what());
  }
}

void DesktopWindow::StepOpen(pc98::Machine& m) {
  if (!open_) Open(run_title_);
  if (machine_ == nullptr) {
    // The program's run begins: its title, the whole picture, and its own
    // pointer reading until the user moves the mouse.
    machine_ = &m;
    if (title_ != run_title_) {
      title_ = run_title_;
      SetTitle(title_);
    }
    // Where the display tells where its pointer is on the whole screen;
    // elsewhere the first place an event brings.
    int x = 0, y = 0;
    if (calls_->pointer_on_screen(shell_, &x, &y) != 0) {
      pacer_.gate().Anchor(x, y);
    }
    Layout();
  }
  pacer_.Step(m);
}

std::string DesktopWindow::Choose(StartScreen& screen) {
  try {
    ChooseOpen(screen);
  } catch (const HostStop& stop) {
    return stop.message;
  } catch (const std::exception& e) {
    return std::string("the window failed: ") + e.what();
  }
  return "";
}

// The start screen, drawn in the window until a map is chosen or the
// window is closed; the machine waits meanwhile, not yet started.
void DesktopWindow::ChooseOpen(StartScreen& screen) {
  if (!open_) Open(StartTitle());
  bool dirty = true;
  while (!screen.done()) {
    if (dirty) {
      DrawStart(screen);
      dirty = false;
    }
    KazmapWindowEvent e;
    if (calls_->wait_event(shell_, -1, &e) != 0)
      dirty |= HandleStart(e, screen);
  }
}

void DesktopWindow::ShowResult(const pc98::Machine& machine,
                               const RunResult& result) {
  try {
    ShowResultOpen(machine, result);
  } catch (...) {
    // The run has ended; a window that cannot show its result closes.
  }
}

// After a run from the launcher: the program's last screen with the
// result in a strip beneath it, until a key or a close.
void DesktopWindow::ShowResultOpen(const pc98::Machine& m,
                                   const RunResult& result) {
  if (!open_) return;
  machine_ = &m;
  question_ = CloseQuestion();
  strip_lines_ = ResultLines(result, kGridColumns);
  SetTitle(ResultTitle(title_, result));
  ShowPointer(true);
  // The window grows by the strip where the desktop has room for it.
  if (!in_fullscreen_) {
    int w = 0, h = 0;
    calls_->get_size(shell_, &w, &h);
    const Rect now = PictureRect({w, h}, aspect_4_3_, Sharp());
    const int scale = std::max(1, now.width / pc98::kGraphicsWidth);
    const int strip = static_cast<int>(strip_lines_.size()) *
                      BasePicture(aspect_4_3_).height / kGridRows * scale;
    calls_->grow(shell_, strip);
  }
  Layout();
  Present(m, true);
  // A signal asking for the end ends the showing too (the watch's event).
  while (!end_asked_) {
    KazmapWindowEvent e;
    if (calls_->wait_event(shell_, -1, &e) == 0) continue;
    if (e.kind == KAZMAP_EVENT_END) end_asked_ = true;
    if (e.kind == KAZMAP_EVENT_CLOSE) break;
    if (e.kind == KAZMAP_EVENT_KEY_DOWN) {
      if (e.repeat != 0 || e.modifier != 0) continue;
      if (WindowKey(e)) {
        Present(m, true);
        continue;
      }
      break;
    }
    if (WindowChanged(e)) {
      Present(m, true);
    } else if (e.kind == KAZMAP_EVENT_TIMER) {
      SetTitle(ResultTitle(title_, result));
    }
  }
}

void DesktopWindow::SaveScreenshot() {
  if (machine_ == nullptr) return;
  Image picture_now;
  RenderDisplay(*machine_, picture_now);
  const auto read = [](const std::string& path, std::string* text) {
    std::string why;
    return ReadWholeFile(path, kUserDirsFile, text, &why) == 0;
  };
  const std::string folder = PicturesFolder(Environment, read, WorkingFolder());
  std::string error;
  if (!MakeFolders(folder, &error)) {
    WriteError({"cannot make the pictures folder ", folder, ": ", error});
    return;
  }
  const std::string name = ScreenshotPath(folder, Stamp(), FileExists);
  if (WritePng(name, picture_now, &error)) {
    WriteError({"the picture is saved as ", name});
    // The title names it for a moment; the module's timer puts it back.
    if (calls_->set_timer(shell_, kSavedTitleMs) == 0) return;
    SetTitle(SavedTitle(title_, ShortPath(name, Environment)));
  } else {
    WriteError({error});
  }
}

}  // namespace kazmap::host
