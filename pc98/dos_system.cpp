#include "pc98/dos_system.h"

#include <algorithm>

namespace kazmap::pc98 {

void DosSystem::SetCommandTail(std::string_view tail) {
  psp_.fill(0);
  const std::size_t n = std::min<std::size_t>(tail.size(), 126);
  psp_[0x80] = static_cast<std::uint8_t>(n);
  std::copy_n(reinterpret_cast<const std::uint8_t*>(tail.data()), n,
              psp_.begin() + 0x81);
  psp_[0x81 + n] = 0x0D;
}

}  // namespace kazmap::pc98
