// The window module's one entry: the table of window/window_module.h over
// the calls of window/sdl_shell.h. Built into kazmap-window.so, the only
// part of kazmap that links SDL. No exception leaves a call of the table:
// one that cannot be had (memory) fails the call, as SDL's own failures do.
#include <new>

#include "window/sdl_shell.h"

namespace kazmap::window {
namespace {

Shell& Of(void* w) { return *static_cast<Shell*>(w); }

// Runs a call of the table; `failed` is its answer when it throws.
template <typename Answer, typename Call>
Answer Guarded(Answer failed, Call call) noexcept {
  try {
    return call();
  } catch (...) {
    return failed;
  }
}
template <typename Call>
void Guarded(Call call) noexcept {
  try {
    call();
  } catch (...) {
    // Nothing drawn, or nothing sent: the next call tries again.
  }
}

const char kNoMemory[] = "out of memory";

const KazmapWindowModule kModule = {
    KAZMAP_WINDOW_MODULE_ABI,
    [](int end_fd) -> void* { return new (std::nothrow) Shell(end_fd); },
    [](void* w) {
      Guarded([w] { Close(Of(w)); });
      delete &Of(w);
    },
    [](void* w, KazmapDesktop* desktop, const char** why) {
      *why = kNoMemory;
      return Guarded(static_cast<int>(KAZMAP_WINDOW_NO_VIDEO),
                     [&] { return Start(Of(w), desktop, why); });
    },
    [](void* w, const char* title, int width, int height, int fullscreen,
       KazmapFrame* frame, const char** why) {
      *why = kNoMemory;
      return Guarded(static_cast<int>(KAZMAP_WINDOW_NO_WINDOW), [&] {
        return Make(Of(w), title, width, height, fullscreen, frame, why);
      });
    },
    [](void* w, KazmapShown* shown, const char** why) {
      *why = kNoMemory;
      return Guarded(static_cast<int>(KAZMAP_WINDOW_NO_WINDOW),
                     [&] { return Show(Of(w), shown, why); });
    },
    [](void* w, const char* utf8, const char* plain) {
      SetTitle(Of(w), utf8, plain);
    },
    [](void* w, const uint8_t* rgba, int width, int height, int stride) {
      SetIcon(Of(w), rgba, width, height, stride);
    },
    [](void* w, int width, int height) { SetSize(Of(w), width, height); },
    [](void* w, int* width, int* height) { GetSize(Of(w), width, height); },
    [](void* w, int rows) { Grow(Of(w), rows); },
    [](void* w) { return ToggleFullscreen(Of(w)); },
    [](void* w) { Raise(Of(w)); },
    [](void* w, int shown) { ShowPointer(Of(w), shown); },
    [](void* w) { return PointerOver(Of(w)); },
    [](void* w, int x, int y) { WarpPointer(Of(w), x, y); },
    [](void* w, int* x, int* y) { return PointerOnScreen(Of(w), x, y); },
    [](void* w, int* x, int* y) { GetPlace(Of(w), x, y); },
    [](void* w) { Pump(Of(w)); },
    [](void* w, KazmapWindowEvent* event) { return GetEvent(Of(w), event); },
    [](void* w, int timeout_ms, KazmapWindowEvent* event) {
      return WaitEvent(Of(w), timeout_ms, event);
    },
    [](void* w, int ms) { return SetTimer(Of(w), ms); },
    [](void* w, KazmapPixels* pixels) { return LockPixels(Of(w), pixels); },
    [](void* w, const KazmapRect* rects, int count) {
      Guarded([&] { Send(Of(w), rects, count); });
    },
};

}  // namespace
}  // namespace kazmap::window

extern "C" __attribute__((visibility("default"))) const KazmapWindowModule*
kazmap_window_module(void) {
  return &kazmap::window::kModule;
}
