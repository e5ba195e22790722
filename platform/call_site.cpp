/*
 * Derives an error report's two location values from where_: module() tests its file name to
 * choose the segment, and offset() is a checksum of its function name.
 */
#include "platform/call_site.h"

#include <string_view>

namespace kazmap::platform {

namespace {

// CRC-16/CCITT of the routine's name.
std::uint16_t NameNumber(std::string_view name) {
  std::uint16_t crc = 0xFFFF;
  for (char c : name) {
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<std::uint8_t>(c) << 8));
    for (int i = 0; i < 8; ++i) {
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021
                                                           : crc << 1);
    }
  }
  return crc;
}

}  // namespace

Module CallSite::module() const {
  const std::string_view file = where_.file_name();
  // The second test wins: a path with both "mouse/" and "pc98/" in it counts as kMain and gives
  // segment 1.
  return file.find("mouse/") != std::string_view::npos &&
                 file.find("pc98/") == std::string_view::npos
             ? Module::kMouse
             : Module::kMain;
}

std::uint16_t CallSite::segment() const {
  return module() == Module::kMouse ? 0x0002 : 0x0001;
}

std::uint16_t CallSite::offset() const {
  return NameNumber(where_.function_name());
}

}  // namespace kazmap::platform
