// CRC-32 as zlib and PNG compute it (the polynomial 0xEDB88320, reflected,
// starting from and ending with all bits inverted): the checksum of the
// journal's records and of the chunks of the animated pictures.
#ifndef KAZMAP_SESSION_CRC32_H_
#define KAZMAP_SESSION_CRC32_H_

#include <cstdint>
#include <string_view>

namespace kazmap::host {

// The checksum of bytes; `crc` the checksum of the bytes before them, so
// that a checksum can be taken in pieces (Crc32(b, Crc32(a)) is that of
// a followed by b).
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

}  // namespace kazmap::host

#endif  // KAZMAP_SESSION_CRC32_H_
