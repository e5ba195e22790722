// The window's pixels lent to the program: the window surface itself when
// it has 32 bits a pixel (an X window of depth 24 or 32: no copy, no
// conversion), else a 32-bit copy of the window's size that SDL converts
// into the surface as it is sent.
#include "window/sdl_shell.h"

namespace kazmap::window {

namespace {

// The 32-bit copy for a surface of another depth, of its size.
SDL_Surface* CopyFor(Shell& s, const SDL_Surface& surface) {
  if (s.copy != nullptr && (s.copy->w != surface.w || s.copy->h != surface.h)) {
    DropPixels(s);
  }
  if (s.copy == nullptr) {
    s.copy = SDL_CreateRGBSurfaceWithFormat(0, surface.w, surface.h, 32,
                                            SDL_PIXELFORMAT_XRGB8888);
  }
  return s.copy;
}

}  // namespace

int LockPixels(Shell& s, KazmapPixels* pixels) {
  if (s.window == nullptr) return 0;
  SDL_Surface* surface = SDL_GetWindowSurface(s.window);
  if (surface == nullptr) return 0;
  SDL_Surface* drawn =
      surface->format->BytesPerPixel == 4 ? surface : CopyFor(s, *surface);
  if (drawn == nullptr) return 0;
  if (SDL_MUSTLOCK(drawn) && SDL_LockSurface(drawn) != 0) return 0;
  s.locked = drawn;
  const SDL_PixelFormat& f = *drawn->format;
  *pixels = {static_cast<uint8_t*>(drawn->pixels),
             drawn->pitch,
             drawn->w,
             drawn->h,
             f.Rshift,
             f.Gshift,
             f.Bshift,
             f.Amask};
  return 1;
}

void Send(Shell& s, const KazmapRect* rects, int count) {
  SDL_Surface* drawn = s.locked;
  s.locked = nullptr;
  if (drawn == nullptr) return;
  if (SDL_MUSTLOCK(drawn)) SDL_UnlockSurface(drawn);
  if (count == 0) return;
  SDL_Surface* surface = SDL_GetWindowSurface(s.window);
  if (surface == nullptr) return;
  s.rects.clear();
  for (int i = 0; i < count; ++i) {
    s.rects.push_back(
        {rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  }
  if (drawn != surface) {
    if (count < 0) {
      SDL_BlitSurface(drawn, nullptr, surface, nullptr);
    } else {
      for (SDL_Rect r : s.rects) {
        SDL_Rect to = r;
        SDL_BlitSurface(drawn, &r, surface, &to);
      }
    }
  }
  if (count < 0) {
    SDL_UpdateWindowSurface(s.window);
  } else {
    SDL_UpdateWindowSurfaceRects(s.window, s.rects.data(), count);
  }
}

void DropPixels(Shell& s) {
  if (s.copy != nullptr) SDL_FreeSurface(s.copy);
  s.copy = nullptr;
  s.locked = nullptr;
}

}  // namespace kazmap::window
