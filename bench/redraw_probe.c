/* Time a window takes to draw itself whole again, on an Xvfb screen read
 * from its -fbdir framebuffer file.
 *
 *   redraw_probe [-n TIMES] [-t TIMEOUT_MS] DISPLAY FRAMEBUFFER WINDOW X Y
 *                RRGGBB
 *
 * Each round unmaps the window (the screen behind it shows, so the pixel at
 * (X, Y) leaves the colour RRGGBB), maps it again, and polls the mapped
 * screen without pause until that pixel is RRGGBB once more: the program
 * has had the exposure and sent its whole picture. The time runs from just
 * before the map is sent. Prints one line a round (default 5) and then
 * "median M ms". Exit status 1 when a round times out (default 5000 ms). */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "xwd_frame.h"

static int CompareDoubles(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

/* Polls until the pixel is (want != 0) or is not (want == 0) the colour;
 * the time it took, or -1 after limit_ms. */
static double WaitForPixel(const XwdFrame* frame, unsigned x, unsigned y,
                           uint32_t colour, int want, double start,
                           double limit_ms) {
  for (;;) {
    const int is = XwdPixel(frame, x, y) == colour;
    const double now = XwdNowMs();
    if (is == want) return now - start;
    if (now - start > limit_ms) return -1;
  }
}

int main(int argc, char** argv) {
  int rounds = 5;
  double timeout_ms = 5000;
  int opt;
  while ((opt = getopt(argc, argv, "n:t:")) != -1) {
    switch (opt) {
      case 'n':
        rounds = atoi(optarg);
        break;
      case 't':
        timeout_ms = atof(optarg);
        break;
      default:
        rounds = 0;
        break;
    }
  }
  unsigned long window = 0;
  unsigned x = 0, y = 0, colour = 0;
  char end = 0;
  if (argc - optind != 6 || rounds < 1 || timeout_ms <= 0 ||
      sscanf(argv[optind + 2], "%lu%c", &window, &end) != 1 ||
      sscanf(argv[optind + 3], "%u%c", &x, &end) != 1 ||
      sscanf(argv[optind + 4], "%u%c", &y, &end) != 1 ||
      sscanf(argv[optind + 5], "%6x%c", &colour, &end) != 1) {
    fprintf(stderr,
            "usage: %s [-n TIMES] [-t TIMEOUT_MS] DISPLAY FRAMEBUFFER WINDOW "
            "X Y RRGGBB\n",
            argv[0]);
    return 2;
  }
  XwdFrame frame;
  if (XwdOpen(argv[optind + 1], &frame) != 0) return 2;
  if (x >= frame.width || y >= frame.height) {
    fprintf(stderr, "redraw_probe: (%u, %u) lies outside the %ux%u screen\n", x,
            y, frame.width, frame.height);
    return 2;
  }
  Display* display = XOpenDisplay(argv[optind]);
  if (display == NULL) {
    fprintf(stderr, "redraw_probe: cannot open display %s\n", argv[optind]);
    return 2;
  }
  double* times = malloc((size_t)rounds * sizeof *times);
  if (times == NULL) return 2;
  int status = 0;
  for (int i = 0; i < rounds; ++i) {
    if (WaitForPixel(&frame, x, y, colour, 1, XwdNowMs(), timeout_ms) < 0) {
      fprintf(stderr, "redraw_probe: (%u, %u) does not show %06x\n", x, y,
              colour);
      status = 1;
      break;
    }
    /* Let the program settle after its last picture. */
    usleep(200000);
    XUnmapWindow(display, (Window)window);
    XSync(display, False);
    if (WaitForPixel(&frame, x, y, colour, 0, XwdNowMs(), timeout_ms) < 0) {
      fprintf(stderr, "redraw_probe: the unmapped window stays on screen\n");
      status = 1;
      break;
    }
    usleep(200000);
    const double start = XwdNowMs();
    XMapWindow(display, (Window)window);
    XFlush(display);
    times[i] = WaitForPixel(&frame, x, y, colour, 1, start, timeout_ms);
    if (times[i] < 0) {
      fprintf(stderr, "redraw_probe: no picture within %.0f ms of the map\n",
              timeout_ms);
      status = 1;
      break;
    }
    printf("redraw %2d %8.3f ms\n", i + 1, times[i]);
    fflush(stdout);
  }
  if (status == 0) {
    qsort(times, (size_t)rounds, sizeof *times, CompareDoubles);
    const double median = rounds % 2 == 1
                              ? times[rounds / 2]
                              : (times[rounds / 2 - 1] + times[rounds / 2]) / 2;
    printf("median %.3f ms over %d redraws\n", median, rounds);
  }
  free(times);
  XCloseDisplay(display);
  XwdClose(&frame);
  return status;
}
