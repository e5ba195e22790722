// The window itself: its title and icon, its size and place on the
// desktop, full screen, and the desktop's pointer over it.
#include <algorithm>

#include "window/sdl_shell.h"
#include "window/sdl_x11.h"

namespace kazmap::window {

// These functions act through the SDL window held in the Shell and keep no state of their own, so
// size, place and mode are read back from SDL whenever they are needed. The title and the
// pointer's place on the screen also go through the X11 helpers. Yes/no answers come back as 1 or
// 0.
void SetTitle(Shell& s, const char* utf8, const char* plain) {
  SDL_SetWindowTitle(s.window, utf8);
  SetX11Title(s.window, utf8, plain);
}

void SetIcon(Shell& s, const uint8_t* rgba, int width, int height, int stride) {
  // The surface borrows the caller's pixels; SDL copies them into the icon, so it can be freed at
  // once.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint8_t*>(rgba), width, height, 32, stride,
      SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(s.window, surface);
  SDL_FreeSurface(surface);
}

void SetSize(Shell& s, int width, int height) {
  SDL_SetWindowSize(s.window, width, height);
  SDL_SetWindowPosition(s.window, SDL_WINDOWPOS_CENTERED,
                        SDL_WINDOWPOS_CENTERED);
}

void GetSize(Shell& s, int* width, int* height) {
  *width = 0;
  *height = 0;
  SDL_GetWindowSize(s.window, width, height);
}

void Grow(Shell& s, int rows) {
  int w = 0, h = 0;
  SDL_GetWindowSize(s.window, &w, &h);
  SDL_Rect usable{0, 0, 0, 0};
  int top = 0, left = 0, bottom = 0, right = 0;
  SDL_GetWindowBordersSize(s.window, &top, &left, &bottom, &right);
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0 ||
      h + rows + top + bottom > usable.h) {
    return;
  }
  SDL_SetWindowSize(s.window, w, h + rows);
  int x = 0, y = 0;
  SDL_GetWindowPosition(s.window, &x, &y);
  // y is the top of the client area, so only the bottom border counts here. With a usable area of
  // 1040 from 0, h 800, rows 100, top 30, bottom 5 and y 200, the end at 1105 overshoots and y
  // becomes 135.
  if (y + h + rows + bottom > usable.y + usable.h) {
    SDL_SetWindowPosition(
        s.window, x,
        std::max(usable.y + top, usable.y + usable.h - h - rows - bottom));
  }
}

int ToggleFullscreen(Shell& s) {
  const bool on =
      (SDL_GetWindowFlags(s.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
  SDL_SetWindowFullscreen(s.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  return on ? 1 : 0;
}

void Raise(Shell& s) { SDL_RaiseWindow(s.window); }

void ShowPointer(Shell&, int shown) {
  SDL_ShowCursor(shown != 0 ? SDL_ENABLE : SDL_DISABLE);
}

int PointerOver(Shell& s) {
  // Without the null test, no window and no focus would compare equal.
  return s.window != nullptr && SDL_GetMouseFocus() == s.window ? 1 : 0;
}

void WarpPointer(Shell& s, int x, int y) {
  SDL_WarpMouseInWindow(s.window, x, y);
}

int PointerOnScreen(Shell& s, int* x, int* y) {
  return X11PointerPlace(s.window, x, y) ? 1 : 0;
}

void GetPlace(Shell& s, int* x, int* y) {
  *x = 0;
  *y = 0;
  SDL_GetWindowPosition(s.window, x, y);
}

}  // namespace kazmap::window
