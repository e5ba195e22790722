// The name a new flight-space file gets in its header line, from the path
// it is written at: the path's last component as the program would have
// spelt it had it written the file itself.
#ifndef KAZMAP_KAZTOOL_OUTPUT_NAME_H_
#define KAZMAP_KAZTOOL_OUTPUT_NAME_H_

#include <string>

namespace kazmap::kaztool {

// Either the header's file name (Shift-JIS, e.g. "STAGE1.KAZ") or, when the
// program could not have written a file of that name, why not.
struct OutputName {
  std::string file_name;
  std::string fault;
};

// path's last component (UTF-8) must end in ".KAZ" in any case, and what
// comes before must be a base name the program accepts: 1 to 8 bytes in
// Shift-JIS, no dot, no blank at the start (the command line drops it), no
// control byte and none of "+,:;<=>[]|*?\ outside a double-byte character.
OutputName HeaderNameForPath(const std::string& path);

}  // namespace kazmap::kaztool

#endif  // KAZMAP_KAZTOOL_OUTPUT_NAME_H_
