/*
 * Feeds input held in memory through the same kind of byte source a host supplies, and lays out
 * the command tail.
 */
#include "pc98/dos_system.h"

#include <algorithm>

namespace kazmap::pc98 {

void DosSystem::RedirectInput(std::vector<std::uint8_t> bytes) {
  auto held = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
  RedirectInput([held, next = std::size_t{0}]() mutable {
    return next < held->size() ? std::optional<std::uint8_t>((*held)[next++])
                               : std::nullopt;
  });
}

void DosSystem::SetCommandTail(std::string_view tail) {
  psp_.fill(0);
  // 126 bytes fill 0x81 to 0xFE and leave 0xFF, the last byte of the array, for the carriage
  // return.
  const std::size_t n = std::min<std::size_t>(tail.size(), 126);
  psp_[0x80] = static_cast<std::uint8_t>(n);
  std::copy_n(reinterpret_cast<const std::uint8_t*>(tail.data()), n,
              psp_.begin() + 0x81);
  psp_[0x81 + n] = 0x0D;
}

}  // namespace kazmap::pc98
