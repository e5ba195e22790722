// Starting SDL on the desktop's display, making and showing the window,
// and closing them; the watch for the run's end and the timer, which wake
// the wait for events.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "window/sdl_shell.h"
#include "window/sdl_x11.h"

namespace kazmap::window {

namespace {

int Failed(Shell& s, int failure, const char** why) {
  std::snprintf(s.why, sizeof s.why, "%s", SDL_GetError());
  *why = s.why;
  return failure;
}

// The watch for the run's end asked for by a signal, a thread of its own
// while SDL runs: it wakes the wait for events with an event.
void WatchEnd(Shell& s) {
  pollfd waits[2] = {{s.end_fd, POLLIN, 0}, {s.stop_watch[0], POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(waits, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || waits[1].revents != 0) return;
    if (waits[0].revents != 0) break;
  }
  const std::lock_guard<std::mutex> hold(s.events_lock);
  if (s.events_live) PushOwnEvent(s, s.end_event);
}

void StartEndWatch(Shell& s) {
  if (s.end_fd < 0 || ::pipe2(s.stop_watch, O_CLOEXEC) != 0) return;
  {
    const std::lock_guard<std::mutex> hold(s.events_lock);
    s.events_live = true;
  }
  s.end_watch = SDL_CreateThread(
      [](void* shell) {
        WatchEnd(*static_cast<Shell*>(shell));
        return 0;
      },
      "kazmap-end", &s);
}

void StopEndWatch(Shell& s) {
  if (s.end_watch != nullptr) {
    const char byte = 1;
    if (::write(s.stop_watch[1], &byte, 1) == 1) {
      SDL_WaitThread(s.end_watch, nullptr);
    }
    s.end_watch = nullptr;
  }
  {
    const std::lock_guard<std::mutex> hold(s.events_lock);
    s.events_live = false;
  }
  for (int& fd : s.stop_watch) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace

int Start(Shell& s, KazmapDesktop* desktop, const char** why) {
  // Ctrl+C and termination signals end the process as for any command
  // rather than arriving as a window close.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window's pixels go to the display as they are: no GL driver is
  // loaded (tens of MiB and a thread per core) to show a picture that is
  // mostly still and changes in small places.
  //
  // Scaling: the program scales only the changed rectangles itself, into
  // the window surface, rather than through an SDL renderer and a
  // streaming texture. Measured on the development machine (Xvfb, a whole
  // 5120 x 3200 frame at scale 8, median of 10): into the surface
  // 16-18 ms; SDL's software renderer with a streaming texture
  // (SDL_HINT_RENDER_DRIVER "software", nearest) 33-37 ms, as it stretches
  // into the same surface and then copies it; SDL's own choice (OpenGL on
  // a software rasteriser) 22-26 ms and a peak of 227 MiB against 74 MiB.
  // A renderer would also redraw the whole window for every present,
  // where the surface sends only the damaged rectangles.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // No capture of the mouse at each press: the display already gives the
  // window that took a press the release that follows it, wherever the
  // pointer is by then (the implicit grab of X11 and Wayland), so SDL's own
  // capture only added requests and a round trip to the display at each
  // press and release. Motion outside the window is not handed on without
  // it: after a drag out of the window the program's pointer stands where
  // the last motion over the window left it. SDL_MOUSE_AUTO_CAPTURE still
  // sets it.
  SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "0");
  // Only the drivers of a desktop: without one SDL would fall back to a
  // window that nobody sees. SDL_VIDEODRIVER still chooses any driver.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    const bool x11 = std::getenv("DISPLAY") != nullptr;
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!x11 && !wayland) {
      s.why[0] = '\0';
      *why = s.why;
      return KAZMAP_WINDOW_NO_DISPLAY;
    }
    char drivers[16];
    std::snprintf(drivers, sizeof drivers, "%s%s%s", x11 ? "x11" : "",
                  x11 && wayland ? "," : "", wayland ? "wayland" : "");
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
  }
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (wanted != nullptr ? std::strcmp(wanted, "x11") == 0
                        : std::getenv("DISPLAY") != nullptr) {
    TolerateLateWakeups();
  }
  // The user's character set for the display's text (the title, the input
  // method); the program's own code is no C library locale's.
  std::setlocale(LC_CTYPE, "");
  // Video alone: with the joystick subsystem left out, SDL's event wait
  // blocks in the display connection instead of polling for devices.
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    return Failed(s, KAZMAP_WINDOW_NO_VIDEO, why);
  }
  // The module's own events: the end asked for, and the timer (none when
  // SDL has no event numbers left).
  const Uint32 first = SDL_RegisterEvents(2);
  const bool registered = first != static_cast<Uint32>(-1);
  s.end_event = registered ? first : static_cast<Uint32>(SDL_USEREVENT);
  s.timer_event = registered ? first + 1 : 0;
  if (::pipe2(s.wake, O_CLOEXEC | O_NONBLOCK) != 0) s.wake[0] = s.wake[1] = -1;
  StartEndWatch(s);
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    SDL_GetDisplayBounds(0, &usable);
  }
  *desktop = {usable.x, usable.y, usable.w, usable.h, 0};
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
    desktop->refresh_hz = mode.refresh_rate;
  }
  return KAZMAP_WINDOW_OK;
}

int Make(Shell& s, const char* title, int width, int height, int fullscreen,
         KazmapFrame* frame, const char** why) {
  // Made hidden, so that the window manager can tell its frame before the
  // window shows.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (fullscreen != 0) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  s.window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, width, height, flags);
  if (s.window == nullptr) {
    const int failure = Failed(s, KAZMAP_WINDOW_NO_WINDOW, why);
    Close(s);
    return failure;
  }
  *frame = AskFrameExtents(s.window);
  return KAZMAP_WINDOW_OK;
}

int Show(Shell& s, KazmapShown* shown, const char** why) {
  QuietRawInput(s.window);
  SDL_ShowWindow(s.window);
  // The pixels lent are the window's shared image on X11, else the
  // surface's own when it has 32 bits, else a copy of the usual layout
  // (sdl_pixels.cpp).
  if (SharedShifts(s, &shown->red_shift, &shown->green_shift,
                   &shown->blue_shift) == 0) {
    SDL_Surface* surface = SDL_GetWindowSurface(s.window);
    if (surface == nullptr) {
      const int failure = Failed(s, KAZMAP_WINDOW_NO_WINDOW, why);
      Close(s);
      return failure;
    }
    const SDL_PixelFormat& f = *surface->format;
    const bool own = f.BytesPerPixel == 4;
    shown->red_shift = own ? f.Rshift : 16;
    shown->green_shift = own ? f.Gshift : 8;
    shown->blue_shift = own ? f.Bshift : 0;
  }
  s.open = true;
  // On X11 the wait for events watches the display's connection itself
  // (sdl_events.cpp); it needs the pipe that wakes it.
  if (s.wake[0] >= 0) s.x11_fd = X11Descriptor(s.window);
  shown->mods = Mods(static_cast<Uint16>(SDL_GetModState()));
  return KAZMAP_WINDOW_OK;
}

void Close(Shell& s) {
  StopEndWatch(s);
  if (s.timer != 0) SDL_RemoveTimer(s.timer);
  s.timer = 0;
  DropPixels(s);
  if (s.window != nullptr) SDL_DestroyWindow(s.window);
  s.window = nullptr;
  s.x11_fd = -1;
  if (s.open || SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_Quit();
  s.open = false;
  // After SDL_Quit, which ends the timer's thread that writes to it.
  for (int& fd : s.wake) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int SetTimer(Shell& s, int ms) {
  if (s.timer_event == 0) return 0;
  if (s.timer != 0) SDL_RemoveTimer(s.timer);
  s.timer = SDL_AddTimer(
      static_cast<Uint32>(ms),
      [](Uint32, void* param) -> Uint32 {
        Shell& shell = *static_cast<Shell*>(param);
        PushOwnEvent(shell, shell.timer_event);
        return 0;
      },
      &s);
  return 1;
}

void PushOwnEvent(Shell& s, Uint32 type) {
  SDL_Event e{};
  e.type = type;
  SDL_PushEvent(&e);
  if (s.wake[1] >= 0) {
    const char byte = 1;
    // A full pipe already wakes the wait.
    [[maybe_unused]] const ssize_t n = ::write(s.wake[1], &byte, 1);
  }
}

int Mods(Uint16 sdl_mods) {
  return ((sdl_mods & KMOD_SHIFT) != 0 ? KAZMAP_MOD_SHIFT : 0) |
         ((sdl_mods & KMOD_CTRL) != 0 ? KAZMAP_MOD_CTRL : 0) |
         ((sdl_mods & KMOD_ALT) != 0 ? KAZMAP_MOD_ALT : 0);
}

}  // namespace kazmap::window
