/* Time from starting a program to its first frame on an Xvfb screen, read
 * from the screen's -fbdir framebuffer file.
 *
 *   first_frame [-t TIMEOUT_MS] [-l LOG] FRAMEBUFFER X Y RRGGBB COMMAND...
 *
 * Waits until the pixel at (X, Y) is not the colour RRGGBB (a window of an
 * earlier run may still be going), starts COMMAND (its output to LOG, or
 * discarded), polls the mapped screen without pause until that pixel turns
 * RRGGBB, prints "first frame T ms" and ends the program (SIGTERM, then
 * SIGKILL after 2 s). Exit status 1 when the program ended or TIMEOUT_MS
 * (default 10000) passed first. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "xwd_frame.h"

static volatile sig_atomic_t stop_signal = 0;

static void OnStopSignal(int signal_number) { stop_signal = signal_number; }

static void Stop(pid_t child) {
  if (waitpid(child, NULL, WNOHANG) == child) return;
  kill(child, SIGTERM);
  const double start = XwdNowMs();
  while (waitpid(child, NULL, WNOHANG) == 0) {
    if (XwdNowMs() - start > 2000) {
      kill(child, SIGKILL);
      waitpid(child, NULL, 0);
      return;
    }
    usleep(1000);
  }
}

int main(int argc, char** argv) {
  double timeout_ms = 10000;
  const char* log = "/dev/null";
  int opt;
  while ((opt = getopt(argc, argv, "+t:l:")) != -1) {
    switch (opt) {
      case 't':
        timeout_ms = atof(optarg);
        break;
      case 'l':
        log = optarg;
        break;
      default:
        optind = argc + 1;
        break;
    }
  }
  unsigned x = 0, y = 0, colour = 0;
  char end = 0;
  if (argc - optind < 5 || timeout_ms <= 0 ||
      sscanf(argv[optind + 1], "%u%c", &x, &end) != 1 ||
      sscanf(argv[optind + 2], "%u%c", &y, &end) != 1 ||
      sscanf(argv[optind + 3], "%6x%c", &colour, &end) != 1) {
    fprintf(stderr,
            "usage: %s [-t TIMEOUT_MS] [-l LOG] FRAMEBUFFER X Y RRGGBB "
            "COMMAND [ARG...]\n",
            argv[0]);
    return 2;
  }
  XwdFrame frame;
  if (XwdOpen(argv[optind], &frame) != 0) return 2;
  if (x >= frame.width || y >= frame.height) {
    fprintf(stderr, "first_frame: (%u, %u) lies outside the %ux%u screen\n", x,
            y, frame.width, frame.height);
    return 2;
  }
  const double clear_start = XwdNowMs();
  while (XwdPixel(&frame, x, y) == colour) {
    if (XwdNowMs() - clear_start > 2000) {
      fprintf(stderr,
              "first_frame: (%u, %u) shows %06x before the program starts\n", x,
              y, colour);
      return 1;
    }
    usleep(1000);
  }

  /* Interrupted, the program it started goes too. */
  struct sigaction on_stop;
  memset(&on_stop, 0, sizeof on_stop);
  on_stop.sa_handler = OnStopSignal;
  sigaction(SIGINT, &on_stop, NULL);
  sigaction(SIGTERM, &on_stop, NULL);
  sigaction(SIGHUP, &on_stop, NULL);

  char** command = argv + optind + 4;
  const double start = XwdNowMs();
  const pid_t child = fork();
  if (child < 0) {
    perror("fork");
    return 2;
  }
  if (child == 0) {
    if (freopen(log, "w", stdout) == NULL || dup2(1, 2) < 0) _exit(127);
    execvp(command[0], command);
    fprintf(stderr, "first_frame: cannot run %s: %s\n", command[0],
            strerror(errno));
    _exit(127);
  }
  int status = 1;
  double now = start;
  for (long polls = 0;; ++polls) {
    const int shown = XwdPixel(&frame, x, y) == colour;
    now = XwdNowMs();
    if (shown) {
      status = 0;
      break;
    }
    if (stop_signal != 0) {
      Stop(child);
      return 128 + stop_signal;
    }
    if (now - start > timeout_ms) {
      fprintf(stderr, "first_frame: no frame within %.0f ms\n", timeout_ms);
      break;
    }
    if (polls % 4096 == 0 && waitpid(child, NULL, WNOHANG) == child) {
      fprintf(stderr, "first_frame: %s ended before its first frame\n",
              command[0]);
      XwdClose(&frame);
      return 1;
    }
  }
  if (status == 0) printf("first frame %.3f ms\n", now - start);
  fflush(stdout);
  Stop(child);
  XwdClose(&frame);
  return status;
}
