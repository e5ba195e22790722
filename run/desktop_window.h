// The window on the desktop, as kazmap drives it: the machine's front end
// for a run without a script. It shows the PC-98 screen in a window of the
// window module (run/window_module.h, the only part that links SDL) and
// feeds the machine the desktop's mouse and keyboard through the pacer.
// The module only opens the window, lends its pixels and hands over its
// events as plain structs; what the window shows and does is decided here:
// the picture kept from the machine's damage and scaled into the window's
// pixels, the underlay, the reference paths, the path and the preview's
// marker over it, the close question, the start screen and the result
// strip, the window's own keys and the screenshot.
//
// The window opens at the machine's first step (a program that never waits
// for input opens none), at a whole-number scale with bars around the
// picture, and sleeps in the module's wait once the program's polling has
// gone quiet. The files: desktop_window.cpp (opening, the steps, the start
// screen, the result), desktop_window_input.cpp (the events) and
// desktop_window_draw.cpp (the pixels).
#ifndef KAZMAP_RUN_DESKTOP_WINDOW_H_
#define KAZMAP_RUN_DESKTOP_WINDOW_H_

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/point_list.h"
#include "frontend/key_table.h"
#include "frontend/start_screen.h"
#include "frontend/window_choices.h"
#include "frontend/window_pacer.h"
#include "pc98/machine.h"
#include "pictures/host_text.h"
#include "pictures/kept_picture.h"
#include "pictures/reference_paths.h"
#include "pictures/render.h"
#include "pictures/scalers.h"
#include "pictures/underlay.h"
#include "pictures/window_geometry.h"
#include "run/window_module.h"
#include "session/command_tail.h"
#include "session/point_view.h"
#include "session/settings.h"

namespace kazmap::host {

class DesktopWindow : public pc98::FrontEnd, private PacedWindow {
 public:
  // Takes the window settings (scale, full screen, aspect, filter, keys,
  // underlay and path), the underlay's picture (or null) and the program's
  // points (or null), which must outlive it; loads and opens nothing.
  explicit DesktopWindow(const Settings& settings,
                         const Image* underlay = nullptr,
                         const PointView* points = nullptr);
  ~DesktopWindow() override;
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // Loads the module and opens the window at the first call (throws
  // HostStop, kNoWindow, when it cannot), hands the machine the input that
  // arrived, presents the picture when it changed, and waits for input
  // while the program is idle.
  void Step(pc98::Machine& machine) override;

  // Loads the module, opens the window and shows the start screen until it
  // is done; empty, or one line saying why no window could be had. The
  // window then serves the machine's steps.
  std::string Choose(StartScreen& screen);
  // The program's points from now on (null: none).
  void Watch(const PointView* points);
  // Called after each present that sent pixels (null: nothing): the
  // host's own work that waits until what the program did has shown.
  void AfterPresent(std::function<void()> call) {
    after_present_ = std::move(call);
  }
  // Other files' paths, laid faintly under the path with a legend that
  // names them (at most kMaxReferencePaths are shown).
  void ShowReferences(std::vector<ReferencePath> references);
  // The name the next run's program takes (Session::target): the window's
  // title names the file it will write.
  void TitleFor(const TargetName& target);
  // After the run: the machine's last screen with the result beneath it,
  // until a key or a close. Nothing when no window opened.
  void ShowResult(const pc98::Machine& machine, const RunResult& result);

 private:
  // desktop_window.cpp
  void Open(const std::string& first_title);
  void StepOpen(pc98::Machine& m);
  void ChooseOpen(StartScreen& screen);
  void ShowResultOpen(const pc98::Machine& m, const RunResult& result);
  void SetTitle(const std::string& t);
  void Layout();
  void ShowPointer(bool shown);
  void ToggleFullscreen();
  void SaveScreenshot();
  // The sharp filter: set so, or full screen with no filter set.
  bool Sharp() const {
    return filter_ == Settings::Filter::kSharp ||
           (filter_ == Settings::Filter::kUnset && in_fullscreen_);
  }
  StripLayout LayoutFor(Size size) const {
    return LayOutWithStrip(size, aspect_4_3_, Sharp(),
                           static_cast<int>(strip_lines_.size()));
  }
  Rect PictureFor(Size size) const { return LayoutFor(size).picture; }

  // desktop_window_input.cpp
  // The keys held, from the module's KAZMAP_MOD_* bits.
  static PcMods ModsOf(int module_mods);
  // PacedWindow: the events, the end asked for, the program's pointer.
  std::uint64_t NowMs() override;
  void Poll(InputQueue& queue) override;
  void Wait(int timeout_ms, InputQueue& queue) override;
  bool Interrupted() override { return end_asked_; }
  bool FollowPointer(int x, int y) override;
  void Handle(const KazmapWindowEvent& e, InputQueue& queue);
  // An event while the start screen shows; returns whether the window
  // must be drawn again.
  bool HandleStart(const KazmapWindowEvent& e, StartScreen& screen);
  void HandleKey(const KazmapWindowEvent& e, InputQueue& queue);
  // A window event that every screen takes alike; returns whether the
  // window must be drawn again.
  bool WindowChanged(const KazmapWindowEvent& e);
  // F11, Alt+Enter and Scroll Lock, which work on every screen; returns
  // whether the key was one of them.
  bool WindowKey(const KazmapWindowEvent& e);
  void MouseAt(int x, int y, InputQueue& queue);
  // The desktop pointer's place on the screen: the display's answer, or
  // the window's place and the pointer's in it.
  void ScreenPointer(int window_x, int window_y, int* x, int* y) const;
  void CloseAsked(InputQueue& queue);
  void Answered(CloseAnswer answer, InputQueue& queue);

  // desktop_window_draw.cpp
  // PacedWindow: the pixels.
  bool Present(const pc98::Machine& m, bool everything) override;
  bool OwnChanges() override;
  // The preview plays (and the close question is not up).
  bool Animating() override;
  // The centre of the preview's marker as it stands now, in window pixels;
  // nothing while the preview is off or there are no points.
  std::optional<WindowPoint> MarkerNow();
  int MarkerRadius() const;
  // The window pixels where the marker was and now is, if it moved; takes
  // the place now as drawn.
  std::vector<Rect> MarkerChanges();
  bool UnderlayOn() const {
    return underlay_shown_ && prepared_underlay_.width() == kGridAreaWidth;
  }
  // What the picture shows: the machine's screen, with the underlay in it.
  const Image& Shown() const {
    return UnderlayOn() ? composed_ : kept_.image();
  }
  // Draws `region` of the picture, and the path over it, into the pixels;
  // returns the window pixels drawn.
  Rect DrawRegion(const KazmapPixels& px, const Rect& region);
  // The window pixels where the path changed since it was last drawn;
  // takes the points now shown.
  std::vector<Rect> PathChanges();
  // The plane pixels that show window pixels `r`, with a pixel around.
  Rect PlaneRegion(const Rect& r) const;
  // The whole window: the bars, the picture and the window's own drawing;
  // sends it all.
  void DrawAll(const KazmapPixels& px);
  // The window's own drawing over the picture and beside it: the close
  // question and the result strip.
  void DrawOwn(const KazmapPixels& px);
  void DrawPanel(const KazmapPixels& px, const TextPanel& panel,
                 const Rect& where);
  void DrawStart(const StartScreen& screen);

  // Settings.
  int requested_scale_;
  bool fullscreen_;
  bool aspect_4_3_;
  Settings::Filter filter_;
  KeyOptions key_options_;
  const Image* underlay_picture_;
  int underlay_opacity_;
  bool path_wanted_;
  const PointView* points_view_ = nullptr;
  std::function<void()> after_present_;

  // The module and its window (none until the first step or the start
  // screen).
  const KazmapWindowModule* calls_ = nullptr;
  void* shell_ = nullptr;
  bool open_ = false;
  std::string title_;
  std::string run_title_ = WindowTitle(TargetName{});  // TitleFor's
  bool in_fullscreen_ = false;
  bool end_asked_ = false;  // a signal asked for the run's end
  bool timers_ = false;     // the module has a timer for the title

  // The machine whose steps this window serves; it stands still while the
  // window waits.
  const pc98::Machine* machine_ = nullptr;
  // The picture the window's pixels show, kept from the machine's damage,
  // and where it stands in the window.
  KeptPicture kept_;
  Rect picture_;

  // The window's own drawing: the underlay (prepared in the picture's
  // format, and the picture with it) and the path as last drawn.
  bool underlay_shown_;
  bool underlay_changed_ = false;
  Image prepared_underlay_;
  Image composed_;
  bool composed_current_ = false;  // `composed_` holds the picture as kept
  bool path_shown_ = false;
  bool path_changed_ = false;
  std::vector<editor::Point> drawn_points_;
  // The reference paths, drawn under the path wherever it is drawn.
  std::vector<ReferencePath> references_;
  // The preview: whether it plays, since when, how fast (points a
  // second), and where its marker was last drawn.
  double preview_speed_;
  bool preview_playing_ = false;
  std::uint64_t preview_start_ms_ = 0;
  std::optional<WindowPoint> marker_drawn_;
  std::vector<editor::Point> preview_points_;  // the points it plays
  SharpScaler sharp_;
  // The close question, up over the picture while it is asked.
  CloseQuestion question_;
  // The strip under the picture after a run from the launcher.
  std::vector<std::string> strip_lines_;
  Image panel_pixels_;
  std::vector<KazmapRect> sent_;  // the rectangles of a present

  WindowPacer pacer_;
  PcMods mods_;  // as the latest key event left them
  bool pointer_hidden_ = false;
};

}  // namespace kazmap::host

#endif  // KAZMAP_RUN_DESKTOP_WINDOW_H_
