// The host's one way to read a whole file.
#ifndef KAZMAP_HOST_FILE_READ_H_
#define KAZMAP_HOST_FILE_READ_H_

#include <string>

namespace kazmap::host {

// Reads the file's bytes into *bytes. On failure (no such file, a folder,
// a read error) returns false with *error set to the system's reason.
bool ReadWholeFile(const std::string& path, std::string* bytes,
                   std::string* error);

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_FILE_READ_H_
