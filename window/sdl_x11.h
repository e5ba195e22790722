// What the window asks of the X display beside SDL: the title in both of
// its properties, the window manager's frame around a window before it is
// shown, the connection to wait on, and the tolerance of a late wake-up
// message. libX11 is opened at
// run time (the window module links SDL alone); every call does nothing
// where there is no X display or no libX11.
#ifndef KAZMAP_WINDOW_SDL_X11_H_
#define KAZMAP_WINDOW_SDL_X11_H_

#include <SDL.h>

#include "window/window_module.h"

namespace kazmap::window {

// Whether SDL runs on X11 (after SDL_Init).
bool OnX11();

// Installed before SDL starts its X11 driver: see sdl_x11.cpp.
void TolerateLateWakeups();

// Sets _NET_WM_NAME (UTF-8) to the title and WM_NAME to its plain form,
// after SDL has set its own.
void SetX11Title(SDL_Window* window, const char* utf8_title,
                 const char* plain_title);

// Where the display's pointer is on its screen, asked of the display at
// once (SDL's own answer lags behind pointer motion that comes through
// the X test extension); false where there is no X display.
bool X11PointerPlace(SDL_Window* window, int* x, int* y);

// The frame the window manager will put around the window, asked for
// before it is mapped (_NET_REQUEST_FRAME_EXTENTS) and read back from
// _NET_FRAME_EXTENTS; not known when no window manager that does so
// answers within a short while.
KazmapFrame AskFrameExtents(SDL_Window* window);

// The descriptor of the window's X display connection, -1 where there is
// none (no X display, no libX11).
int X11Descriptor(SDL_Window* window);

// Whether the window's X display connection has events already read from
// it (while a reply was awaited) or requests not yet sent: then a wait on
// its descriptor alone would miss them. Flushes the requests first and
// reads nothing.
bool X11EventsHeld(SDL_Window* window);

}  // namespace kazmap::window

#endif  // KAZMAP_WINDOW_SDL_X11_H_
