// Whole files in and out for kaztool: a file read at once, and a file
// written so that the target holds either its old bytes or all the new
// ones, never a part.
#ifndef KAZMAP_KAZTOOL_FILES_H_
#define KAZMAP_KAZTOOL_FILES_H_

#include <string>

namespace kazmap::kaztool {

// The bytes of the file at path. On failure returns false and puts
// "cannot read PATH: cause" into *error.
bool ReadWholeFile(const std::string& path, std::string* bytes,
                   std::string* error);
// The same for standard input, read to its end ("cannot read standard
// input: cause").
bool ReadStandardInput(std::string* bytes, std::string* error);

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
