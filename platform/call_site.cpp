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

CallSite CallSite::Here(std::source_location where) {
  const std::string_view file = where.file_name();
  const bool mouse = file.find("mouse/") != std::string_view::npos &&
                     file.find("pc98/") == std::string_view::npos;
  CallSite site;
  site.module = mouse ? Module::kMouse : Module::kMain;
  site.segment = mouse ? 0x0002 : 0x0001;
  site.offset = NameNumber(where.function_name());
  return site;
}

}  // namespace kazmap::platform
