// How the process ends when it is told to from outside, or runs out of
// memory: the one place that decides it, with what such an end must tidy.
//
// SIGTERM, SIGHUP and SIGINT end the run at once, as a break ends it for
// the file being saved: the previous file stays, an unnamed new file
// vanishes with the process, a marked temporary file is removed here; then
// the terminal is put back and the process exits with 128 + the signal's
// number. SIGQUIT removes the temporary files too and then quits as it
// would have. A closed standard output is no reason to die (SIGPIPE is
// ignored: the write fails and is dropped), nor a file size limit (SIGXFSZ
// is ignored: the write stores less, a full disk). An allocation that
// fails anywhere, or any other failure nothing catches, ends the process
// with one line on standard error and exit status 2, never an abort.
//
// Whatever must happen whole (a file given its name, rewritten in place)
// runs under HoldEnd: a signal that arrives meanwhile is carried out when
// the last hold is released.
//
// While a run goes on (from EndRunsThroughHost to the process's end),
// SIGTERM, SIGHUP and SIGINT end the run through the host instead: the
// handler only records the signal and makes EndWakeFd readable (nothing
// else happens in it), the front end stops the run at its next step (a
// wait for input or for a pipe is woken), and the host writes the dumps
// as the machine stands and exits with 128 + the signal's number. A
// second such signal ends the process at once, as above, with the first
// one's number.
#ifndef KAZMAP_HOSTFS_SIGNALS_H_
#define KAZMAP_HOSTFS_SIGNALS_H_

namespace kazmap::host {

// Installs the handlers above; the one call main makes. A window library
// initialised afterwards leaves handlers that are already there alone.
void InstallEndHandlers();

// Only the ending of a failed allocation, or of a failure nothing caught:
// one line beginning with the program's name ("kaztool: out of memory")
// and exit status 2. The one call of a command that takes the signals'
// usual ways (kaztool); InstallEndHandlers makes it for kazmap.
void InstallFailureEnding(const char* program);

// From here on, a termination signal ends the run through the host (above).
void EndRunsThroughHost();
// The signal that asked for the run's end, or 0. Safe from any thread.
int EndSignal();
// A descriptor that becomes readable once the run's end is asked for and
// stays so, for a wait that cannot look at EndSignal (never read it); -1
// before InstallEndHandlers.
int EndWakeFd();
// Waits until fd can be read without blocking (or says why not at its
// read); false, at once, when the run's end has been asked for.
bool WaitReadable(int fd);

// Holds an end at once back until the matching release (holds nest); the
// last release carries out one that came meanwhile. Safe from any thread.
void HoldEnd();
void ReleaseEnd();

// The temporary files an end at once removes: `name` in the open folder
// `folder` (the registry keeps a descriptor of its own). Marking fails with
// ENOMEM when the registry is full or the name too long.
int MarkTemporaryFile(int folder, const char* name);
void UnmarkTemporaryFile(const char* name);
// Removes every marked file; async-signal-safe.
void RemoveTemporaryFiles();

// Puts back what the program changed of the terminal it was started from.
// The emulated console draws on its own screen and the window is the SDL
// library's, so nothing is changed today; this is where it would be put
// back, on every end. Async-signal-safe.
void RestoreTerminal();

}  // namespace kazmap::host

#endif  // KAZMAP_HOSTFS_SIGNALS_H_
