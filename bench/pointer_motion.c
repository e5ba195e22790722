/* Moves the X pointer without pause, as a hand on a mouse does, so that a
 * window's CPU use while the mouse moves can be measured.
 *
 *   pointer_motion [-r RATE] DISPLAY X Y W H SECONDS
 *
 * For SECONDS, RATE times a second (default 100) on a fixed beat, the
 * pointer goes through XTest to a new pixel of the rectangle X, Y, W x H
 * (steps of 7 across and 3 down, wrapping at its edges). Prints the number
 * of motions and the rate kept. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void AddNs(struct timespec* t, long ns) {
  t->tv_nsec += ns;
  while (t->tv_nsec >= 1000000000L) {
    t->tv_nsec -= 1000000000L;
    ++t->tv_sec;
  }
}

static double Seconds(const struct timespec* from, const struct timespec* to) {
  return (double)(to->tv_sec - from->tv_sec) +
         (double)(to->tv_nsec - from->tv_nsec) / 1e9;
}

int main(int argc, char** argv) {
  double rate = 100;
  int opt;
  while ((opt = getopt(argc, argv, "r:")) != -1) {
    if (opt != 'r') break;
    rate = atof(optarg);
  }
  int x = 0, y = 0, w = 0, h = 0;
  double seconds = 0;
  if (argc - optind != 6 || rate <= 0 || rate > 10000 ||
      sscanf(argv[optind + 1], "%d", &x) != 1 ||
      sscanf(argv[optind + 2], "%d", &y) != 1 ||
      sscanf(argv[optind + 3], "%d", &w) != 1 ||
      sscanf(argv[optind + 4], "%d", &h) != 1 ||
      sscanf(argv[optind + 5], "%lf", &seconds) != 1 || w < 1 || h < 1 ||
      seconds <= 0) {
    fprintf(stderr, "usage: %s [-r RATE] DISPLAY X Y W H SECONDS\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(argv[optind]);
  if (display == NULL) {
    fprintf(stderr, "pointer_motion: cannot open display %s\n", argv[optind]);
    return 2;
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    fprintf(stderr, "pointer_motion: display %s has no XTEST extension\n",
            argv[optind]);
    return 2;
  }
  const long period_ns = (long)(1e9 / rate);
  const long motions = (long)(seconds * rate);
  struct timespec start, beat, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  beat = start;
  for (long i = 0; i < motions; ++i) {
    const int px = x + (int)((i * 7) % w);
    const int py = y + (int)((i * 3) % h);
    XTestFakeMotionEvent(display, -1, px, py, CurrentTime);
    XFlush(display);
    AddNs(&beat, period_ns);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &beat, NULL);
  }
  XSync(display, False);
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double took = Seconds(&start, &end);
  printf("%ld motions in %.3f s: %.1f per second\n", motions, took,
         (double)motions / took);
  XCloseDisplay(display);
  return 0;
}
