// Whole runs of a built binary for the tests: in a scratch folder, with
// only the given variables set, standard input from /dev/null, and standard
// output and error caught.
#ifndef KAZMAP_TESTS_SUPPORT_BINARY_RUN_H_
#define KAZMAP_TESTS_SUPPORT_BINARY_RUN_H_

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kazmap::testing {

// Whether the tests run under the address sanitizer, which reserves more
// address space than some tests allow and catches some failures itself.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

struct BinaryRun {
  int status = -1;  // the exit status, when it exited
  int signal = 0;   // the signal that ended it, if one did
  std::string out, err;
};

// Runs binary with args in folder (its working folder) with only the
// variables of env set. prepare runs in the child just before the binary
// starts. Standard output and error go to files beside the folder, not in
// it, so that the folder holds only what the run left.
BinaryRun RunBinary(const std::string& binary,
                    const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env,
                    const std::filesystem::path& folder,
                    const std::function<void()>& prepare = {});

// The same run, started and left going (to be sent a signal): its process
// and where its output goes; WaitBinary waits for its end and gives what
// RunBinary gives.
struct StartedBinary {
  int pid = -1;
  std::string out, err;  // the files of standard output and error
};
StartedBinary StartBinary(const std::string& binary,
                          const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::filesystem::path& folder,
                          const std::function<void()>& prepare = {});
BinaryRun WaitBinary(const StartedBinary& started);

}  // namespace kazmap::testing

#endif  // KAZMAP_TESTS_SUPPORT_BINARY_RUN_H_
