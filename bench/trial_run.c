/* Runs a command for the save trials (bench/save_trials.sh) and tells how
 * it ended: "exit N", or "signal N" when the signal it was sent ended it,
 * and the microseconds it ran. The command's own output goes nowhere.
 *
 *   trial_run [--kill-after MICROSECONDS --signal N] [--no-tmpfile]
 *             [--swap-after MICROSECONDS FOLDER NAME OTHER]
 *             -- COMMAND [ARG...]
 *
 * --kill-after sends the signal that long after the command started, but
 * not before the command catches it (its SigCgt in /proc), so that a
 * signal that can be caught strikes the program and not its loading.
 * --no-tmpfile makes the kernel refuse unnamed files to the command
 * (openat with O_TMPFILE answers EOPNOTSUPP, as a file system without them
 * does), through a seccomp filter, so that the named temporaries' way is
 * tried on any file system. --swap-after makes FOLDER/NAME and FOLDER/OTHER
 * trade places (renameat2 with RENAME_EXCHANGE) in a tight loop from that
 * long after the command started, and not before the command holds a
 * descriptor on FOLDER/NAME, until it ends, and leaves them as they were
 * found: the race of a drive folder swapped once the run has opened it. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

#if defined(__x86_64__)
#define TRIAL_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define TRIAL_ARCH AUDIT_ARCH_AARCH64
#else
#error "trial_run knows the seccomp architecture of x86-64 and arm64 only"
#endif

/* openat with O_TMPFILE in its flags (the C library opens everything
 * through openat): EOPNOTSUPP. O_TMPFILE holds O_DIRECTORY too; its own bit
 * is the rest. */
static int RefuseUnnamedFiles(void) {
  struct sock_filter filter[] = {
      /* 0 */ BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                       offsetof(struct seccomp_data, arch)),
      /* 1 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, TRIAL_ARCH, 1, 0),
      /* 2 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
      /* 3 */
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
      /* 4 */ BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 2),
      /* 5: the flags, the third argument's low word */
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
               offsetof(struct seccomp_data, args[2])),
      /* 6 */
      BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 1, 0),
      /* 7 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      /* 8 */ BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
  };
  struct sock_fprog program = {sizeof filter / sizeof filter[0], filter};
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
}

/* Whether the process catches the signal now. */
static int Catches(pid_t pid, int signal_number) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  FILE* status = fopen(path, "r");
  if (status == NULL) return 0;
  char line[256];
  unsigned long long caught = 0;
  while (fgets(line, sizeof line, status) != NULL) {
    if (sscanf(line, "SigCgt: %llx", &caught) == 1) break;
  }
  fclose(status);
  return (caught >> (signal_number - 1)) & 1;
}

static volatile sig_atomic_t stop_swapping = 0;

static void StopSwapping(int signal_number) {
  (void)signal_number;
  stop_swapping = 1;
}

/* The swapping child: exchanges the two names until SIGTERM, then puts
 * them back as they were found. */
static pid_t StartSwapping(const char* folder, const char* name,
                           const char* other) {
  /* SIGTERM waits until the child can take it. */
  sigset_t term, before;
  sigemptyset(&term);
  sigaddset(&term, SIGTERM);
  sigprocmask(SIG_BLOCK, &term, &before);
  const pid_t pid = fork();
  if (pid != 0) {
    sigprocmask(SIG_SETMASK, &before, NULL);
    return pid;
  }
  signal(SIGTERM, StopSwapping);
  sigprocmask(SIG_SETMASK, &before, NULL);
  const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) _exit(2);
  long long swaps = 0;
  while (!stop_swapping) {
    if (renameat2(dir, name, dir, other, RENAME_EXCHANGE) != 0) _exit(1);
    ++swaps;
  }
  if (swaps % 2 != 0) renameat2(dir, name, dir, other, RENAME_EXCHANGE);
  _exit(0);
}

/* Whether the process holds a descriptor on the folder whose real path is
 * given: the run has opened its drive, so a swap from now on is the race
 * the trial is about and not a path changed before the run looked. */
static int HoldsFolder(pid_t pid, const char* real) {
  char fds[64];
  snprintf(fds, sizeof fds, "/proc/%d/fd", (int)pid);
  DIR* dir = opendir(fds);
  if (dir == NULL) return 0;
  int holds = 0;
  const struct dirent* entry;
  while (!holds && (entry = readdir(dir)) != NULL) {
    char link[PATH_MAX + 64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "%s/%s", fds, entry->d_name);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    holds = strcmp(target, real) == 0;
  }
  closedir(dir);
  return holds;
}

static void Pause(long long microseconds) {
  const struct timespec wait = {(time_t)(microseconds / 1000000),
                                (long)(microseconds % 1000000) * 1000};
  nanosleep(&wait, NULL);
}

int main(int argc, char** argv) {
  long long kill_after = -1;
  long long swap_after = -1;
  const char* swap_names[3] = {NULL, NULL, NULL};
  int signal_number = SIGTERM;
  int no_tmpfile = 0;
  int i = 1;
  for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
    if (strcmp(argv[i], "--kill-after") == 0 && i + 1 < argc) {
      kill_after = atoll(argv[++i]);
    } else if (strcmp(argv[i], "--signal") == 0 && i + 1 < argc) {
      signal_number = atoi(argv[++i]);
    } else if (strcmp(argv[i], "--no-tmpfile") == 0) {
      no_tmpfile = 1;
    } else if (strcmp(argv[i], "--swap-after") == 0 && i + 4 < argc) {
      swap_after = atoll(argv[++i]);
      for (int n = 0; n < 3; ++n) swap_names[n] = argv[++i];
    } else {
      fprintf(stderr, "trial_run: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (i + 1 >= argc) {
    fprintf(stderr,
            "usage: trial_run [--kill-after US --signal N] [--no-tmpfile] "
            "[--swap-after US FOLDER NAME OTHER] -- COMMAND [ARG...]\n");
    return 2;
  }
  char** command = argv + i + 1;
  char drive_real[PATH_MAX] = "";
  if (swap_after >= 0) {
    char drive[PATH_MAX];
    snprintf(drive, sizeof drive, "%s/%s", swap_names[0], swap_names[1]);
    if (realpath(drive, drive_real) == NULL) {
      perror("trial_run: the folder to swap");
      return 2;
    }
  }
  const long long start = Now();
  const pid_t pid = fork();
  if (pid < 0) {
    perror("trial_run: fork");
    return 2;
  }
  if (pid == 0) {
    if (no_tmpfile && RefuseUnnamedFiles() != 0) {
      perror("trial_run: seccomp");
      _exit(126);
    }
    const int nowhere = open("/dev/null", O_WRONLY);
    if (nowhere < 0 || dup2(nowhere, 1) < 0 || dup2(nowhere, 2) < 0) _exit(126);
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  int reaped = 0;
  pid_t swapper = -1;
  if (swap_after >= 0) {
    const long long left = swap_after - (Now() - start);
    if (left > 0) Pause(left);
    // On a loaded machine the run may not have opened its drive by then:
    // wait for that state, not for more time.
    const struct timespec moment = {0, 50000};
    while (drive_real[0] != '\0' && !HoldsFolder(pid, drive_real)) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        reaped = 1;
        break;
      }
      nanosleep(&moment, NULL);
    }
    if (reaped || waitpid(pid, &status, WNOHANG) == pid) {
      reaped = 1;
    } else {
      swapper = StartSwapping(swap_names[0], swap_names[1], swap_names[2]);
    }
  }
  if (kill_after >= 0 && !reaped) {
    const long long left = kill_after - (Now() - start);
    if (left > 0) Pause(left);
    if (signal_number != SIGKILL && signal_number != SIGSTOP) {
      const struct timespec moment = {0, 50000};
      while (!Catches(pid, signal_number)) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
          reaped = 1;
          break;
        }
        nanosleep(&moment, NULL);
      }
    }
    if (!reaped) kill(pid, signal_number);
  }
  while (!reaped && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const long long took = Now() - start;
  if (swapper > 0) {
    kill(swapper, SIGTERM);
    int swapped = 0;
    while (waitpid(swapper, &swapped, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(swapped) || WEXITSTATUS(swapped) != 0) {
      fprintf(stderr, "trial_run: the swap failed\n");
      return 2;
    }
  }
  if (WIFSIGNALED(status)) {
    printf("signal %d %lld\n", WTERMSIG(status), took);
  } else {
    printf("exit %d %lld\n", WEXITSTATUS(status), took);
  }
  return 0;
}
