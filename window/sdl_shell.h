// The window module's own state and the calls of its table, split by job
// over the window/sdl_*.cpp files: starting SDL and making the window
// (sdl_start.cpp), the window's size, place, title and pointer
// (sdl_window.cpp), its events and the wait with its wake-ups
// (sdl_events.cpp), and its pixels (sdl_pixels.cpp). sdl_module.cpp
// gathers them into the table of window/window_module.h.
#ifndef KAZMAP_WINDOW_SDL_SHELL_H_
#define KAZMAP_WINDOW_SDL_SHELL_H_

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "window/window_module.h"

namespace kazmap::window {

struct X11SharedImage;

// One window and SDL under it.
struct Shell {
  explicit Shell(int end_descriptor) : end_fd(end_descriptor) {}

  // The end of the run: the descriptor to watch, the thread, the pipe that
  // stops it, and whether SDL's events take one pushed from the thread.
  int end_fd;
  SDL_Thread* end_watch = nullptr;
  int stop_watch[2] = {-1, -1};
  std::mutex events_lock;
  bool events_live = false;
  // The events of the module's own: the end asked for, the timer.
  Uint32 end_event = 0;
  Uint32 timer_event = 0;
  SDL_TimerID timer = 0;
  // The wait for events on X11 (sdl_events.cpp): the display connection's
  // descriptor (-1: SDL's own wait), and the pipe that wakes it when the
  // end's watch or the timer has pushed an event.
  int x11_fd = -1;
  int wake[2] = {-1, -1};

  SDL_Window* window = nullptr;
  bool open = false;
  // The window's own shared image on X11 (sdl_x11.h), of the window's
  // size; none where it cannot be had, which is then not tried again.
  X11SharedImage* shared = nullptr;
  bool shared_off = false;
  bool shared_locked = false;
  // The 32-bit pixels drawn for a window surface of another depth.
  SDL_Surface* copy = nullptr;
  SDL_Surface* locked = nullptr;  // the surface lock_pixels locked
  std::vector<SDL_Rect> rects;    // the rectangles being sent
  // SDL's words for the last failure.
  char why[256] = "";
};

// sdl_start.cpp
int Start(Shell& s, KazmapDesktop* desktop, const char** why);
int Make(Shell& s, const char* title, int width, int height, int fullscreen,
         KazmapFrame* frame, const char** why);
int Show(Shell& s, KazmapShown* shown, const char** why);
// Closes the window, the end's watch and SDL; again does nothing.
void Close(Shell& s);
int SetTimer(Shell& s, int ms);
// Pushes one of the module's own events from any thread and wakes the wait.
void PushOwnEvent(Shell& s, Uint32 type);
// The keys held, as KAZMAP_MOD_* bits.
int Mods(Uint16 sdl_mods);

// sdl_window.cpp
void SetTitle(Shell& s, const char* utf8, const char* plain);
void SetIcon(Shell& s, const uint8_t* rgba, int width, int height, int stride);
void SetSize(Shell& s, int width, int height);
void GetSize(Shell& s, int* width, int* height);
void Grow(Shell& s, int rows);
int ToggleFullscreen(Shell& s);
void Raise(Shell& s);
void ShowPointer(Shell& s, int shown);
int PointerOver(Shell& s);
void WarpPointer(Shell& s, int x, int y);
int PointerOnScreen(Shell& s, int* x, int* y);
void GetPlace(Shell& s, int* x, int* y);

// sdl_events.cpp
void Pump(Shell& s);
int GetEvent(Shell& s, KazmapWindowEvent* event);
int WaitEvent(Shell& s, int timeout_ms, KazmapWindowEvent* event);

// sdl_pixels.cpp
// The channels' shifts of the window's shared image, making it; 0 where
// there is none (SDL's window surface is drawn instead).
int SharedShifts(Shell& s, int* red, int* green, int* blue);
int LockPixels(Shell& s, KazmapPixels* pixels);
void Send(Shell& s, const KazmapRect* rects, int count);
// Lets go of the copy (the window is closing).
void DropPixels(Shell& s);

}  // namespace kazmap::window

#endif  // KAZMAP_WINDOW_SDL_SHELL_H_
