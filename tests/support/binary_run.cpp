/*
 * Starts a child process with fork and execve, sends its standard output and error to two files,
 * and later turns its end into a result. StartBinary hands back the pid and the two file names,
 * and WaitBinary needs exactly these to reap the child and collect what it wrote. RunBinary is the
 * two in a row.
 */
#include "tests/support/binary_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/files.h"

namespace kazmap::testing {

StartedBinary StartBinary(const std::string& binary,
                          const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::filesystem::path& folder,
                          const std::function<void()>& prepare) {
  // All strings and pointer arrays are built before the fork, so that the child allocates none of
  // them itself. The arrays point into the strings, which must therefore not change afterwards.
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> arg_strings = {binary};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string out = folder.string() + ".stdout";
  const std::string err = folder.string() + ".stderr";
  const std::string cwd = folder.string();

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in_fd = ::open("/dev/null", O_RDONLY);
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The files are opened before chdir, so a relative folder still resolves from the parent's
    // working folder. A relative binary path, however, is looked up after it.
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::chdir(cwd.c_str()) != 0 ||
        ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
        ::dup2(err_fd, 2) < 0) {
      ::_exit(127);
    }
    if (prepare) prepare();
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  return {pid, out, err};
}

BinaryRun WaitBinary(const StartedBinary& started) {
  BinaryRun r;
  int wstatus = 0;
  // A failed fork leaves pid at -1, which waitpid would take as any child; the test keeps status
  // at -1 instead.
  if (started.pid > 0 && ::waitpid(started.pid, &wstatus, 0) == started.pid) {
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  }
  // Read only once the child has ended, so the output is whole. The files are then removed, so a
  // run can be waited for once.
  r.out = ReadAll(started.out);
  r.err = ReadAll(started.err);
  std::filesystem::remove(started.out);
  std::filesystem::remove(started.err);
  return r;
}

BinaryRun RunBinary(const std::string& binary,
                    const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env,
                    const std::filesystem::path& folder,
                    const std::function<void()>& prepare) {
  return WaitBinary(StartBinary(binary, args, env, folder, prepare));
}

}  // namespace kazmap::testing
