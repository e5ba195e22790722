// Whole files in and out for kaztool: each input read at once by the host's
// bounded reader (hostfs/file_read.h) with the most its kind may hold, and a
// file written so that the target holds either its old bytes or all the new
// ones, never a part.
#ifndef KAZMAP_KAZTOOL_FILES_H_
#define KAZMAP_KAZTOOL_FILES_H_

#include <string>

#include "hostfs/file_read.h"

namespace kazmap::kaztool {

// What kaztool reads: a flight-space file (as large as the program's can
// be, with room to spare), and the points of a spreadsheet or a script
// (CSV or JSON, 1 MiB: a hundred times what 500 points take).
extern const host::FileKind kFlightSpaceInput;
inline constexpr host::FileKind kPointsInput{1024 * 1024, "a points file"};

// The bytes of the regular file at path, at most kind.limit of them. On
// failure returns false and puts "cannot read PATH: cause" into *error,
// the path quoted (host::Quoted).
bool ReadInputFile(const std::string& path, const host::FileKind& kind,
                   std::string* bytes, std::string* error);
// The same for standard input, read to its end ("cannot read standard
// input: cause").
bool ReadStandardInput(const host::FileKind& kind, std::string* bytes,
                       std::string* error);

// Writes bytes to a new temporary file in the target's folder, flushes it
// to the disk and renames it over path. A symbolic link at path is
// followed, so the file it names is replaced; a file that is replaced keeps
// its permission bits, a new one gets 0666 less the umask. On failure
// returns false, puts "cannot write PATH: cause" into *error and leaves
// path as it was, with no temporary file.
bool WriteFileAtomically(const std::string& path, const std::string& bytes,
                         std::string* error);

}  // namespace kazmap::kaztool

#endif  // KAZMAP_KAZTOOL_FILES_H_
