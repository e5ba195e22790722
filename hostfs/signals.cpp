#include "hostfs/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <new>

namespace kazmap::host {

namespace {

// The signals that end the run at once.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// > 0: that many holds are in force; 0: none; -1: the process is ending,
// and no hold may begin any more.
std::atomic<int> g_holds{0};
// A signal that came while held, carried out at the last release.
std::atomic<int> g_pending{0};
// Whether a run goes on, whose end a termination signal asks for rather
// than ends the process (EndRunsThroughHost); the signal that asked; and
// the pipe whose reading end becomes readable then.
std::atomic<bool> g_through_host{false};
std::atomic<int> g_asked{0};
int g_wake[2] = {-1, -1};

// The registry of temporary files: a slot is in use while its descriptor
// is not -1, and its name is written before the descriptor is published.
constexpr int kSlots = 16;
constexpr std::size_t kNameBytes = 96;
struct Slot {
  std::atomic<int> folder{-1};
  char name[kNameBytes] = {};
};
Slot g_slots[kSlots];

// The name the failure lines begin with.
const char* g_program = "kazmap";

static_assert(std::atomic<bool>::is_always_lock_free,
              "the handler reads whether the run ends through the host");
static_assert(std::atomic<int>::is_always_lock_free,
              "the handler reads the registry without locks");

void WriteError(const char* text) {
  std::size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Carries out the end for the signal: the temporary files go, the
// terminal comes back, and the process ends as the signal says. Called
// once no hold is in force and none can begin.
[[noreturn]] void EndNow(int signal) {
  RemoveTemporaryFiles();
  RestoreTerminal();
  if (signal == SIGQUIT) {
    // Quit as asked, with the core dump the user may want.
    std::signal(SIGQUIT, SIG_DFL);
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGQUIT);
    ::pthread_sigmask(SIG_UNBLOCK, &quit, nullptr);
    ::raise(SIGQUIT);
  }
  ::_exit(128 + signal);
}

// Takes the end for the caller if no hold is in force; false when held
// (the signal is then left pending for the last release).
bool TakeEnd() {
  int expected = 0;
  return g_holds.compare_exchange_strong(expected, -1);
}

void OnEndSignal(int signal) {
  if (signal != SIGQUIT && g_through_host.load()) {
    int none = 0;
    if (g_asked.compare_exchange_strong(none, signal)) {
      // Only recorded, and the waits woken: the run ends through the host.
      const int saved = errno;
      const char byte = 1;
      if (g_wake[1] >= 0 && ::write(g_wake[1], &byte, 1) < 0) {
        // A full pipe is already readable.
      }
      errno = saved;
      return;
    }
    // A second one: the end at once, as the first asked.
    signal = g_asked.load();
  }
  if (TakeEnd()) EndNow(signal);
  int none = 0;
  g_pending.compare_exchange_strong(none, signal);
}

[[noreturn]] void OnNoMemory() {
  // Whatever was being written must not be left as a temporary file.
  TakeEnd();
  RemoveTemporaryFiles();
  RestoreTerminal();
  WriteError(g_program);
  WriteError(": out of memory\n");
  ::_exit(2);
}

// An exception nothing caught: one line saying what, as for a failed
// allocation, rather than an abort.
[[noreturn]] void OnUncaught() {
  const char* what = "an unexpected failure";
  bool no_memory = false;
  if (const std::exception_ptr e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
      no_memory = true;
    } catch (const std::exception& failure) {
      what = failure.what();
    } catch (...) {
    }
  }
  if (no_memory) OnNoMemory();
  TakeEnd();
  RemoveTemporaryFiles();
  RestoreTerminal();
  WriteError(g_program);
  WriteError(": ");
  // One line, whatever the text holds.
  char shown[256];
  std::size_t n = 0;
  for (; what[n] != '\0' && n + 1 < sizeof shown; ++n) {
    const auto c = static_cast<unsigned char>(what[n]);
    shown[n] = c < 0x20 || c == 0x7F ? '?' : what[n];
  }
  shown[n] = '\0';
  WriteError(shown);
  WriteError("\n");
  ::_exit(2);
}

}  // namespace

void InstallEndHandlers() {
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  // One end at a time: the others wait while a handler runs.
  for (int s : kEndSignals) sigaddset(&action.sa_mask, s);
  for (int s : kEndSignals) ::sigaction(s, &action, nullptr);
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_wake[0] = g_wake[1] = -1;  // no wake-up: waits see EndSignal alone
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  InstallFailureEnding("kazmap");
}

void InstallFailureEnding(const char* program) {
  g_program = program;
  std::set_new_handler(OnNoMemory);
  std::set_terminate(OnUncaught);
}

void EndRunsThroughHost() { g_through_host.store(true); }

int EndSignal() { return g_asked.load(); }

int EndWakeFd() { return g_wake[0]; }

bool WaitReadable(int fd) {
  pollfd waits[2] = {{fd, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
  const nfds_t count = g_wake[0] >= 0 ? 2 : 1;
  for (;;) {
    if (g_asked.load() != 0) return false;
    const int ready = ::poll(waits, count, -1);
    if (ready < 0 && errno == EINTR) continue;
    // Whatever else is wrong, the read says.
    if (ready < 0 || waits[0].revents != 0) return g_asked.load() == 0;
  }
}

void HoldEnd() {
  int holds = g_holds.load();
  for (;;) {
    if (holds < 0) {
      // Another thread is ending the process: wait for it.
      for (;;) ::pause();
    }
    if (g_holds.compare_exchange_weak(holds, holds + 1)) return;
  }
}

void ReleaseEnd() {
  if (g_holds.fetch_sub(1) != 1) return;
  const int pending = g_pending.exchange(0);
  if (pending != 0 && TakeEnd()) EndNow(pending);
}

int MarkTemporaryFile(int folder, const char* name) {
  if (std::strlen(name) >= kNameBytes) return ENOMEM;
  HoldEnd();
  int err = ENOMEM;
  for (Slot& slot : g_slots) {
    if (slot.folder.load() != -1) continue;
    const int own = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (own < 0) {
      err = errno;
      break;
    }
    std::strcpy(slot.name, name);
    slot.folder.store(own);
    err = 0;
    break;
  }
  ReleaseEnd();
  return err;
}

void UnmarkTemporaryFile(const char* name) {
  HoldEnd();
  for (Slot& slot : g_slots) {
    if (slot.folder.load() == -1 || std::strcmp(slot.name, name) != 0) {
      continue;
    }
    const int fd = slot.folder.exchange(-1);
    ::close(fd);
    break;
  }
  ReleaseEnd();
}

void RemoveTemporaryFiles() {
  for (Slot& slot : g_slots) {
    const int fd = slot.folder.exchange(-1);
    if (fd == -1) continue;
    ::unlinkat(fd, slot.name, 0);
    ::close(fd);
  }
}

void RestoreTerminal() {}

}  // namespace kazmap::host
