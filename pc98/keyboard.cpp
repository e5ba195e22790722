#include "pc98/keyboard.h"

namespace kazmap::pc98 {

std::vector<Keystroke> KeystrokesFromSjis(std::string_view sjis) {
  std::vector<Keystroke> keys;
  for (std::size_t i = 0; i < sjis.size();) {
    Keystroke k;
    k.key = Key::kChar;
    k.bytes[0] = static_cast<std::uint8_t>(sjis[i]);
    k.length = 1;
    const bool lead = (k.bytes[0] >= 0x81 && k.bytes[0] <= 0x9F) ||
                      (k.bytes[0] >= 0xE0 && k.bytes[0] <= 0xFC);
    if (lead && i + 1 < sjis.size()) {
      k.bytes[1] = static_cast<std::uint8_t>(sjis[i + 1]);
      k.length = 2;
    }
    i += k.length;
    keys.push_back(k);
  }
  return keys;
}

void KeyboardBuffer::Arrive(const Keystroke& k) {
  if (k.key == Key::kStop) {
    if (stop_handler_) stop_handler_();
    return;
  }
  if (handler_ && !handler_(k)) return;
  // A full buffer drops the newest keystroke, as the hardware does.
  if (queue_.size() < kCapacity) queue_.push_back(k);
}

Keystroke KeyboardBuffer::Take() {
  Keystroke k = queue_.front();
  queue_.pop_front();
  return k;
}

}  // namespace kazmap::pc98
