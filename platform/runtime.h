// Run-time errors and every way the program ends: the start-up checks, the
// error report, the break, the normal end and the end sequence they share.
// An end never returns: after the end sequence it throws ProgramEnded, which
// only the host catches (exit code 0).
#ifndef KAZMAP_PLATFORM_RUNTIME_H_
#define KAZMAP_PLATFORM_RUNTIME_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "pc98/machine.h"
#include "platform/call_site.h"
#include "platform/channel.h"
#include "platform/errors.h"

namespace kazmap::platform {

class Services;

// The ending code: what the end sequence looks at.
struct Ending {
  enum class Kind : std::uint8_t { kNormal, kBreak, kError };
  Kind kind = Kind::kNormal;
  int error = 0;
  bool operator==(const Ending&) const = default;
};

// Thrown when the program has ended; the exit code to the system is 0.
struct ProgramEnded {
  Ending ending;
};

class Runtime {
 public:
  explicit Runtime(Services& services) : services_(services) {}

  // The start-up checks of the system version. Returns false when the
  // program must leave at once with exit code 0, having put nothing up.
  bool StartUpChecks();

  // Raises run-time error n (0 or above 255 is taken as 5): the error
  // report, then the end sequence.
  [[noreturn]] void RaiseError(int n, CallSite site);
  [[noreturn]] void RaiseError(ErrorNumber n, CallSite site) {
    RaiseError(Number(n), site);
  }
  // The normal end.
  [[noreturn]] void EndProgram();
  // The break taken by PollBreak: "*Break*", then the end sequence.
  [[noreturn]] void Break();

  ChannelTable& channels() { return channels_; }
  const Ending& ending() const { return ending_; }

 private:
  [[noreturn]] void EndSequence();
  void CloseFiles();
  void ConsoleWrite(std::string_view bytes);

  Services& services_;
  ChannelTable channels_;
  Ending ending_;
  bool break_check_at_start_ = true;
};

}  // namespace kazmap::platform

#endif  // KAZMAP_PLATFORM_RUNTIME_H_
