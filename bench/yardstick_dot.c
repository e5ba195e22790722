/* The yardstick of the preview's row in bench/all.sh: the least an SDL2
 * program does to move a dot over a window like kazmap's 60 times a
 * second, so that the CPU of kazmap's playing preview can be read against
 * it in the same run.
 *
 * It opens the window as kazmap does (no signal handlers, no accelerated
 * framebuffer, the window surface, 640 x 400, centred), paints a blue grid
 * where kazmap's is, and then moves a green disc of radius 3 back and forth
 * along a line of the grid area, one step a frame: it waits in
 * SDL_WaitEventTimeout until the next frame is due, draws the disc's old and
 * new boxes again and sends only those with SDL_UpdateWindowSurfaceRects.
 * Space, Escape or closing the window ends it.
 *
 *   yardstick_dot */
#include <SDL.h>
#include <stdio.h>

enum {
  kWidth = 640,
  kHeight = 400,
  kRadius = 3,
  kFrameMs = 16,
};

static void DrawGrid(SDL_Surface* s, const SDL_Rect* clip) {
  SDL_SetClipRect(s, clip);
  SDL_FillRect(s, NULL, SDL_MapRGB(s->format, 0, 0, 0));
  const Uint32 blue = SDL_MapRGB(s->format, 0, 0, 255);
  for (int x = 0; x <= 512; x += 32) {
    SDL_Rect line = {x, 0, 1, 385};
    SDL_FillRect(s, &line, blue);
  }
  for (int y = 0; y <= 384; y += 24) {
    SDL_Rect line = {0, y, 513, 1};
    SDL_FillRect(s, &line, blue);
  }
  SDL_SetClipRect(s, NULL);
}

static SDL_Rect DotBox(int x, int y) {
  SDL_Rect r = {x - kRadius - 1, y - kRadius - 1, 2 * kRadius + 3,
                2 * kRadius + 3};
  return r;
}

static void DrawDot(SDL_Surface* s, int cx, int cy) {
  const Uint32 green = SDL_MapRGB(s->format, 0, 255, 0);
  for (int dy = -kRadius; dy <= kRadius; ++dy) {
    for (int dx = -kRadius; dx <= kRadius; ++dx) {
      if (dx * dx + dy * dy > kRadius * kRadius + kRadius) continue;
      SDL_Rect p = {cx + dx, cy + dy, 1, 1};
      SDL_FillRect(s, &p, green);
    }
  }
}

int main(void) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "yardstick_dot: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("yardstick_dot", SDL_WINDOWPOS_CENTERED,
                       SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
  if (window == NULL) {
    fprintf(stderr, "yardstick_dot: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  DrawGrid(surface, NULL);
  SDL_UpdateWindowSurface(window);
  int x = 40, step = 1;
  const int y = 200;
  Uint32 next = SDL_GetTicks() + kFrameMs;
  for (;;) {
    const Uint32 now = SDL_GetTicks();
    const int wait = next > now ? (int)(next - now) : 0;
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, wait)) {
      if (e.type == SDL_QUIT) break;
      if (e.type == SDL_KEYDOWN &&
          (e.key.keysym.sym == SDLK_SPACE || e.key.keysym.sym == SDLK_ESCAPE)) {
        break;
      }
      if (e.type == SDL_WINDOWEVENT) {
        surface = SDL_GetWindowSurface(window);
        DrawGrid(surface, NULL);
        SDL_UpdateWindowSurface(window);
      }
      continue;
    }
    if (SDL_GetTicks() < next) continue;
    next += kFrameMs;
    SDL_Rect boxes[2];
    boxes[0] = DotBox(x, y);
    x += step;
    if (x >= 470 || x <= 40) step = -step;
    boxes[1] = DotBox(x, y);
    DrawGrid(surface, &boxes[0]);
    DrawGrid(surface, &boxes[1]);
    DrawDot(surface, x, y);
    SDL_UpdateWindowSurfaceRects(window, boxes, 2);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
