// The input script read from a host file (--script), a line at a time.
#ifndef KAZMAP_RUN_SCRIPT_FILE_H_
#define KAZMAP_RUN_SCRIPT_FILE_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "session/script.h"

namespace kazmap::host {

// A script file read a line at a time as its commands are asked for, so
// that the memory it takes is the same however long it is (a line longer
// than kMaxScriptLine is refused with its number).
class ScriptFile : public ScriptSource {
 public:
  // Opens the file; nothing, and the system's reason in *error, for one
  // that cannot be opened or is a folder.
  static std::unique_ptr<ScriptFile> Open(const std::string& path,
                                          std::string* error);
  ~ScriptFile() override;
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // A regular file is read through once, every line checked, and then
  // taken from its start again: false with *error at the first line that
  // cannot be read. A pipe or a device cannot be read twice: true, and its
  // lines are checked as they come.
  bool CheckAll(std::string* error);
  bool Next(ScriptCommand* command, std::string* error) override;

 private:
  explicit ScriptFile(int fd, bool regular);
  // The next line without its line end: false at the end of the file, or
  // with *error set.
  bool ReadLine(std::string* line, std::string* error);
  bool Rewind(std::string* error);

  int fd_;
  bool regular_;
  std::vector<char> buffer_;
  std::size_t start_ = 0, end_ = 0;
  int number_ = 0;
  bool at_end_ = false;
};

}  // namespace kazmap::host

#endif  // KAZMAP_RUN_SCRIPT_FILE_H_
