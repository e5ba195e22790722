/* Time from a mouse click to the first changed pixel of a watched rectangle
 * on an Xvfb screen, read from its -fbdir framebuffer file.
 *
 *   click_probe [-n CLICKS] [-b left|right|alternate] [-a X,Y,W,H]
 *               [-q QUIET_MS] [-t TIMEOUT_MS] [-s]
 *               DISPLAY FRAMEBUFFER X Y RX RY RW RH
 *
 * Each round moves the pointer to (X, Y) (one pixel to the side every other
 * round, so that each round brings a motion; with -s the pointer stays at
 * (X, Y) after the first round, so that the rounds bring clicks alone and
 * what a program does for them can be counted), waits until the quiet area
 * (-a, default the watched rectangle) has not changed for QUIET_MS (default
 * 150), then presses and releases the button through XTest and polls the
 * mapped screen without pause until a pixel of the watched rectangle RX, RY,
 * RW x RH differs from what it showed before the press. The time runs from
 * just before the press is sent. With -b alternate, left and right clicks
 * take turns, starting with left. Prints one line a click and then
 * "median M ms". Exit status 1 when a click changes nothing within
 * TIMEOUT_MS (default 2000) or the screen never comes to rest. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "xwd_frame.h"

typedef struct {
  int clicks;
  const char* buttons;
  XwdRect quiet_area;
  int have_quiet_area;
  double quiet_ms;
  double timeout_ms;
  int still;
} Options;

static int ParseRect(const char* text, XwdRect* r) {
  char end = 0;
  return sscanf(text, "%u,%u,%u,%u%c", &r->x, &r->y, &r->width, &r->height,
                &end) == 4;
}

static int CompareDoubles(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

static double Median(double* values, int n) {
  qsort(values, (size_t)n, sizeof *values, CompareDoubles);
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

static void SleepMs(double ms) {
  struct timespec t;
  t.tv_sec = (time_t)(ms / 1000);
  t.tv_nsec = (long)((ms - (double)t.tv_sec * 1000) * 1e6);
  nanosleep(&t, NULL);
}

/* Waits until the area has shown the same pixels for quiet_ms; 0 once it
 * has, -1 when it kept changing for limit_ms. */
static int WaitForQuiet(const XwdFrame* frame, XwdRect area, double quiet_ms,
                        double limit_ms, uint32_t* copy) {
  const double start = XwdNowMs();
  XwdCopy(frame, area, copy);
  double since = start;
  for (;;) {
    SleepMs(2);
    const double now = XwdNowMs();
    if (!XwdSame(frame, area, copy)) {
      XwdCopy(frame, area, copy);
      since = now;
    } else if (now - since >= quiet_ms) {
      return 0;
    }
    if (now - start > limit_ms) return -1;
  }
}

static void Usage(const char* self) {
  fprintf(stderr,
          "usage: %s [-n CLICKS] [-b left|right|alternate] [-a X,Y,W,H] "
          "[-q QUIET_MS] [-t TIMEOUT_MS] [-s] DISPLAY FRAMEBUFFER X Y RX RY RW "
          "RH\n",
          self);
}

int main(int argc, char** argv) {
  Options o = {30, "left", {0, 0, 0, 0}, 0, 150, 2000, 0};
  int opt;
  while ((opt = getopt(argc, argv, "n:b:a:q:t:s")) != -1) {
    switch (opt) {
      case 'n':
        o.clicks = atoi(optarg);
        break;
      case 'b':
        o.buttons = optarg;
        break;
      case 'a':
        if (!ParseRect(optarg, &o.quiet_area)) {
          Usage(argv[0]);
          return 2;
        }
        o.have_quiet_area = 1;
        break;
      case 'q':
        o.quiet_ms = atof(optarg);
        break;
      case 't':
        o.timeout_ms = atof(optarg);
        break;
      case 's':
        o.still = 1;
        break;
      default:
        Usage(argv[0]);
        return 2;
    }
  }
  const int alternate = strcmp(o.buttons, "alternate") == 0;
  if (argc - optind != 8 || o.clicks < 1 || o.quiet_ms < 0 ||
      o.timeout_ms <= 0 ||
      (!alternate && strcmp(o.buttons, "left") != 0 &&
       strcmp(o.buttons, "right") != 0)) {
    Usage(argv[0]);
    return 2;
  }
  const char* display_name = argv[optind];
  const char* framebuffer = argv[optind + 1];
  const int click_x = atoi(argv[optind + 2]);
  const int click_y = atoi(argv[optind + 3]);
  XwdRect watched;
  char* end = NULL;
  unsigned long fields[4];
  for (int i = 0; i < 4; ++i) {
    fields[i] = strtoul(argv[optind + 4 + i], &end, 10);
    if (*end != '\0') {
      Usage(argv[0]);
      return 2;
    }
  }
  watched.x = (uint32_t)fields[0];
  watched.y = (uint32_t)fields[1];
  watched.width = (uint32_t)fields[2];
  watched.height = (uint32_t)fields[3];
  const XwdRect quiet = o.have_quiet_area ? o.quiet_area : watched;

  XwdFrame frame;
  if (XwdOpen(framebuffer, &frame) != 0) return 2;
  if (!XwdContains(&frame, watched) || !XwdContains(&frame, quiet)) {
    fprintf(stderr, "click_probe: a rectangle lies outside the %ux%u screen\n",
            frame.width, frame.height);
    return 2;
  }
  Display* display = XOpenDisplay(display_name);
  if (display == NULL) {
    fprintf(stderr, "click_probe: cannot open display %s\n", display_name);
    return 2;
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    fprintf(stderr, "click_probe: display %s has no XTEST extension\n",
            display_name);
    return 2;
  }

  uint32_t* before = malloc((size_t)watched.width * watched.height * 4u);
  uint32_t* quiet_copy = malloc((size_t)quiet.width * quiet.height * 4u);
  double* times = malloc((size_t)o.clicks * sizeof *times);
  if (before == NULL || quiet_copy == NULL || times == NULL) {
    fprintf(stderr, "click_probe: out of memory\n");
    return 2;
  }
  int status = 0;
  for (int i = 0; i < o.clicks; ++i) {
    const unsigned button =
        alternate ? (i % 2 == 0 ? 1u : 3u) : (o.buttons[0] == 'l' ? 1u : 3u);
    if (i == 0 || !o.still) {
      XTestFakeMotionEvent(display, -1, click_x + i % 2, click_y, CurrentTime);
    }
    XSync(display, False);
    if (WaitForQuiet(&frame, quiet, o.quiet_ms, 10000, quiet_copy) != 0) {
      fprintf(stderr, "click_probe: the screen did not come to rest\n");
      status = 1;
      break;
    }
    XwdCopy(&frame, watched, before);
    const double start = XwdNowMs();
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
    double now;
    int changed;
    do {
      changed = !XwdSame(&frame, watched, before);
      now = XwdNowMs();
    } while (!changed && now - start < o.timeout_ms);
    if (!changed) {
      fprintf(stderr,
              "click_probe: click %d changed nothing in the watched "
              "rectangle within %.0f ms\n",
              i + 1, o.timeout_ms);
      status = 1;
      break;
    }
    times[i] = now - start;
    printf("click %2d %-5s %8.3f ms\n", i + 1, button == 1 ? "left" : "right",
           times[i]);
    fflush(stdout);
  }
  if (status == 0) {
    printf("median %.3f ms over %d clicks\n", Median(times, o.clicks),
           o.clicks);
  }
  free(times);
  free(quiet_copy);
  free(before);
  XCloseDisplay(display);
  XwdClose(&frame);
  return status;
}
