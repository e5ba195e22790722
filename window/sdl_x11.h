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

// SDL's X11 driver asks the display for every raw pointer motion and
// button of the whole screen, which only its relative mouse mode reads,
// and the window never takes that mode: the selection is taken back, so
// that a motion brings the window one event and not three.
void QuietRawInput(SDL_Window* window);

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

// The window's pixels as an image of its own in memory shared with the X
// server (MIT-SHM), sent with a flush and no wait for the server's answer:
// the server has read an image it was sent once any later event or reply
// of the connection says that it has dealt with the request, and only when
// the pixels are to be drawn again before that does the module wait for
// it. Made only for a window of depth 24 on a display on this machine;
// everywhere else SDL's window surface does the job (sdl_pixels.cpp).
struct X11SharedImage;

// A shared image of the window's size in pixels; nullptr where there is
// none to be had (no X11, no MIT-SHM, another depth or pixel layout, a
// display on another machine, no shared memory).
X11SharedImage* MakeX11SharedImage(SDL_Window* window, int width, int height);
// Lets go of the image, its shared memory and its place on the server.
void DropX11SharedImage(X11SharedImage* image);
// The image's pixels to draw into, once the server has read what was last
// sent from them (waiting for that only when no answer has said so yet).
void X11SharedPixels(X11SharedImage* image, KazmapPixels* pixels);
// Sends rectangles of the image (all of it when `count` is negative) and
// flushes them to the display.
void PutX11SharedImage(X11SharedImage* image, const SDL_Rect* rects, int count);

}  // namespace kazmap::window

#endif  // KAZMAP_WINDOW_SDL_X11_H_
