// The register block of a software interrupt call: eight 16-bit words in
// the order AX, BX, CX, DX, BP, SI, DI, flags.
#ifndef KAZMAP_PC98_REGISTERS_H_
#define KAZMAP_PC98_REGISTERS_H_

#include <cstdint>

namespace kazmap::pc98 {

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0,
                flags = 0;
  bool operator==(const Registers&) const = default;
};

}  // namespace kazmap::pc98

#endif  // KAZMAP_PC98_REGISTERS_H_
