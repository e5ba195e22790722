/* Swaps two entries of a folder in a tight loop until it is stopped: for
 * the race trial of bench/save_trials.sh, a folder of the drive and a
 * symbolic link to a folder outside it trade places all the while a save
 * looks its path up.
 *
 *   swap_loop FOLDER NAME OTHER     (exchanges FOLDER/NAME and FOLDER/OTHER)
 *
 * It works in FOLDER/NAME as it was found, so that /proc/PID/cwd names
 * that folder whatever it is called at the moment. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

static volatile sig_atomic_t stop = 0;

static void Stop(int signal_number) {
  (void)signal_number;
  stop = 1;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: swap_loop FOLDER NAME OTHER\n");
    return 2;
  }
  const int folder = open(argv[1], O_RDONLY | O_DIRECTORY);
  if (folder < 0) {
    perror("swap_loop: open");
    return 2;
  }
  if (fchdir(folder) != 0 || chdir(argv[2]) != 0) {
    perror("swap_loop: chdir");
    return 2;
  }
  signal(SIGTERM, Stop);
  signal(SIGINT, Stop);
  long long swaps = 0;
  while (!stop) {
    if (renameat2(folder, argv[2], folder, argv[3], RENAME_EXCHANGE) != 0) {
      perror("swap_loop: renameat2");
      return 1;
    }
    ++swaps;
  }
  /* Back as they were found when the count is odd. */
  if (swaps % 2 != 0) {
    renameat2(folder, argv[2], folder, argv[3], RENAME_EXCHANGE);
  }
  printf("%lld\n", swaps);
  return 0;
}
