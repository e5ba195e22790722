/* The yardstick of bench/window_latency.sh: the least an SDL2 program does
 * to show a window like kazmap's and answer its mouse, so that kazmap's
 * figures can be read against it in the same run.
 *
 * It opens the window as kazmap does (no signal handlers, no accelerated
 * framebuffer, the window surface, 640 x 400 times the scale, centred),
 * paints a blue grid where kazmap's is, and then blocks in SDL_WaitEvent.
 * Each motion moves a small rectangle to the pointer and each left press
 * gives the rectangle of kazmap's point count (text row 10, columns 71-73)
 * its next colour; both are sent with SDL_UpdateWindowSurfaceRects. Space,
 * Escape or closing the window ends it.
 *
 *   yardstick_window [SCALE]    SCALE 1 ... 8, default 1 */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
  kWidth = 640,
  kHeight = 400,
  kMaxScale = 8,
  kPointerSize = 16,
};

/* Where kazmap shows the point count: text row 10, columns 71 to 73. */
static const SDL_Rect kCountCells = {560, 144, 24, 16};

typedef struct {
  SDL_Window* window;
  SDL_Surface* surface;
  int scale;
  SDL_Rect pointer; /* where the pointer's rectangle stands, in pixels */
  int count_colour;
} Yardstick;

static SDL_Rect Scaled(SDL_Rect r, int scale) {
  SDL_Rect s = {r.x * scale, r.y * scale, r.w * scale, r.h * scale};
  return s;
}

static Uint32 Colour(const SDL_Surface* surface, Uint8 r, Uint8 g, Uint8 b) {
  return SDL_MapRGB(surface->format, r, g, b);
}

static Uint32 CountColour(const Yardstick* y) {
  static const Uint8 kColours[][3] = {
      {255, 255, 255}, {0, 255, 255}, {255, 0, 255}, {0, 255, 0}};
  const Uint8* c = kColours[y->count_colour % 4];
  return Colour(y->surface, c[0], c[1], c[2]);
}

/* What stands under the pointer, within clip: black with kazmap's grid of
 * 16 x 16 cells, 32 x 24 pixels each, in blue, and the count's rectangle. */
static void DrawScene(const Yardstick* y, const SDL_Rect* clip) {
  SDL_Surface* s = y->surface;
  const int k = y->scale;
  SDL_SetClipRect(s, clip);
  SDL_FillRect(s, NULL, Colour(s, 0, 0, 0));
  const Uint32 blue = Colour(s, 0, 0, 255);
  for (int i = 0; i <= 16; ++i) {
    const SDL_Rect column = {32 * i * k, 0, k, 385 * k};
    const SDL_Rect row = {0, 24 * i * k, 513 * k, k};
    SDL_FillRect(s, &column, blue);
    SDL_FillRect(s, &row, blue);
  }
  const SDL_Rect count = Scaled(kCountCells, k);
  SDL_FillRect(s, &count, CountColour(y));
  SDL_SetClipRect(s, NULL);
}

static int DrawAll(Yardstick* y) {
  y->surface = SDL_GetWindowSurface(y->window);
  if (y->surface == NULL) return -1;
  DrawScene(y, NULL);
  if (y->pointer.w > 0) {
    SDL_FillRect(y->surface, &y->pointer, Colour(y->surface, 255, 255, 0));
  }
  return SDL_UpdateWindowSurface(y->window);
}

/* The pointer's rectangle leaves its old place (the scene comes back) and
 * stands at (x, y); both places go to the window. */
static void MovePointer(Yardstick* y, int x, int py) {
  const SDL_Rect whole = {0, 0, y->surface->w, y->surface->h};
  SDL_Rect rects[2];
  int n = 0;
  if (y->pointer.w > 0) {
    DrawScene(y, &y->pointer);
    rects[n++] = y->pointer;
  }
  const int size = kPointerSize * y->scale;
  const SDL_Rect at = {x, py, size, size};
  if (SDL_IntersectRect(&at, &whole, &y->pointer)) {
    SDL_FillRect(y->surface, &y->pointer, Colour(y->surface, 255, 255, 0));
    rects[n++] = y->pointer;
  } else {
    y->pointer.w = 0;
  }
  if (n > 0) SDL_UpdateWindowSurfaceRects(y->window, rects, n);
}

static void NextCountColour(Yardstick* y) {
  ++y->count_colour;
  const SDL_Rect count = Scaled(kCountCells, y->scale);
  SDL_FillRect(y->surface, &count, CountColour(y));
  SDL_UpdateWindowSurfaceRects(y->window, &count, 1);
}

int main(int argc, char** argv) {
  int scale = 1;
  if (argc > 2 || (argc == 2 && (sscanf(argv[1], "%d", &scale) != 1 ||
                                 scale < 1 || scale > kMaxScale))) {
    fprintf(stderr, "usage: %s [SCALE]   (SCALE 1 ... %d)\n", argv[0],
            kMaxScale);
    return 2;
  }
  /* The same hints and drivers as kazmap's window. */
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (getenv("SDL_VIDEODRIVER") == NULL) {
    const int x11 = getenv("DISPLAY") != NULL;
    const int wayland = getenv("WAYLAND_DISPLAY") != NULL;
    if (!x11 && !wayland) {
      fprintf(stderr, "yardstick_window: no display (set DISPLAY)\n");
      return 2;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland"
                                      : x11          ? "x11"
                                                     : "wayland");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "yardstick_window: %s\n", SDL_GetError());
    return 2;
  }
  Yardstick y;
  memset(&y, 0, sizeof y);
  y.scale = scale;
  y.window = SDL_CreateWindow("yardstick", SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, kWidth * scale,
                              kHeight * scale, SDL_WINDOW_RESIZABLE);
  if (y.window == NULL || DrawAll(&y) != 0) {
    fprintf(stderr, "yardstick_window: cannot open a window (%s)\n",
            SDL_GetError());
    SDL_Quit();
    return 2;
  }
  /* kazmap hides the host cursor over its picture. */
  SDL_ShowCursor(SDL_DISABLE);

  int running = 1;
  SDL_Event e;
  while (running && SDL_WaitEvent(&e) != 0) {
    switch (e.type) {
      case SDL_QUIT:
        running = 0;
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_SPACE || e.key.keysym.sym == SDLK_ESCAPE) {
          running = 0;
        }
        break;
      case SDL_MOUSEMOTION:
        MovePointer(&y, e.motion.x, e.motion.y);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) NextCountColour(&y);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          DrawAll(&y);
        }
        break;
      default:
        break;
    }
  }
  SDL_DestroyWindow(y.window);
  SDL_Quit();
  return 0;
}
