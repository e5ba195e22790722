/*
 * Computes the checksum a byte at a time, looking up the effect of eight bit steps in a table
 * built at compile time.
 */
#include "session/crc32.h"

#include <array>

namespace kazmap::host {

namespace {

constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    table[n] = c;
  }
  return table;
}

constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

}  // namespace

std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc) {
  // Undoes the inversion that ended the previous piece; the default 0 becomes all ones.
  crc = ~crc;
  for (const char b : bytes) {
    crc = kTable[(crc ^ static_cast<std::uint8_t>(b)) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

}  // namespace kazmap::host
