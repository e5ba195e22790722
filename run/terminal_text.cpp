/*
 * Joins an error's parts into one string before writing, and counts output as written only once
 * flushed.
 */
#include "run/terminal_text.h"

#include <cstdio>
#include <string>

namespace kazmap::host {

void WriteError(std::initializer_list<std::string_view> parts) {
  std::string line = "kazmap: ";
  for (std::string_view part : parts) line += part;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool WriteOutput(std::string_view text) {
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The flush comes first, so it runs even after a short write.
  return std::fflush(stdout) == 0 && written && std::ferror(stdout) == 0;
}

}  // namespace kazmap::host
