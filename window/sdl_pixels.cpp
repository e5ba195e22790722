// The window's pixels lent to the program: on an X display, an image of the
// window's own in shared memory, sent without waiting for the server
// (sdl_x11.h); else the window surface itself when it has 32 bits a pixel
// (no copy, no conversion), else a 32-bit copy of the window's size that
// SDL converts into the surface as it is sent.
#include "window/sdl_shell.h"
#include "window/sdl_x11.h"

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

// The shared image of the window's present size, made anew when the size
// changed; false where there is none.
bool SharedPixels(Shell& s, KazmapPixels* pixels) {
  if (s.shared_off) return false;
  int width = 0, height = 0;
  SDL_GetWindowSizeInPixels(s.window, &width, &height);
  if (s.shared != nullptr) {
    KazmapPixels now;
    X11SharedPixels(s.shared, &now);
    if (now.width == width && now.height == height) {
      *pixels = now;
      return true;
    }
    DropX11SharedImage(s.shared);
    s.shared = nullptr;
  }
  s.shared = MakeX11SharedImage(s.window, width, height);
  if (s.shared == nullptr) {
    // SDL's window surface from now on.
    s.shared_off = true;
    return false;
  }
  X11SharedPixels(s.shared, pixels);
  return true;
}

}  // namespace

int SharedShifts(Shell& s, int* red, int* green, int* blue) {
  KazmapPixels pixels;
  if (s.window == nullptr || !SharedPixels(s, &pixels)) return 0;
  *red = pixels.red_shift;
  *green = pixels.green_shift;
  *blue = pixels.blue_shift;
  return 1;
}

int LockPixels(Shell& s, KazmapPixels* pixels) {
  if (s.window == nullptr) return 0;
  if (SharedPixels(s, pixels)) {
    s.shared_locked = true;
    return 1;
  }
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
  const bool shared = s.shared_locked;
  s.shared_locked = false;
  SDL_Surface* drawn = s.locked;
  s.locked = nullptr;
  if (drawn != nullptr && SDL_MUSTLOCK(drawn)) SDL_UnlockSurface(drawn);
  if ((!shared && drawn == nullptr) || count == 0) return;
  s.rects.clear();
  for (int i = 0; i < count; ++i) {
    s.rects.push_back(
        {rects[i].x, rects[i].y, rects[i].width, rects[i].height});
  }
  if (shared) {
    PutX11SharedImage(s.shared, s.rects.data(), count);
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(s.window);
  if (surface == nullptr) return;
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
  DropX11SharedImage(s.shared);
  s.shared = nullptr;
  s.shared_locked = false;
  if (s.copy != nullptr) SDL_FreeSurface(s.copy);
  s.copy = nullptr;
  s.locked = nullptr;
}

}  // namespace kazmap::window
