/*
 * Turns keys and Shift-JIS text into keystrokes and queues them for the program. Arrive offers a
 * keystroke to the handlers before it queues it, and Take hands out the oldest one left.
 */
#include "pc98/keyboard.h"

#include "pc98/sjis_bytes.h"

namespace kazmap::pc98 {

std::uint8_t ControlByte(Key key) {
  switch (key) {
    case Key::kReturn:
      return 0x0D;
    case Key::kEsc:
      return 0x1B;
    case Key::kTab:
      return 0x09;
    case Key::kBs:
      return 0x08;
    default:
      return 0;
  }
}

Keystroke Keystroke::Char(std::uint8_t byte, std::uint8_t mods) {
  Keystroke k;
  k.key = Key::kChar;
  k.mods = mods;
  k.bytes[0] = byte;
  k.length = 1;
  return k;
}

Keystroke Keystroke::Double(std::uint8_t lead, std::uint8_t trail) {
  Keystroke k = Char(lead);
  k.bytes[1] = trail;
  k.length = 2;
  return k;
}

Keystroke Keystroke::Named(Key key, std::uint8_t mods) {
  Keystroke k;
  k.key = key;
  k.mods = mods;
  // A zero means the key sends no byte, so length stays 0.
  if (const std::uint8_t b = ControlByte(key)) {
    k.bytes[0] = b;
    k.length = 1;
  }
  return k;
}

std::vector<Keystroke> KeystrokesFromSjis(std::string_view sjis) {
  std::vector<Keystroke> keys;
  for (std::size_t i = 0; i < sjis.size();) {
    const auto b = static_cast<std::uint8_t>(sjis[i]);
    // A lead byte at the very end of the text has no partner and becomes a one-byte keystroke.
    if (IsLeadByte(b) && i + 1 < sjis.size()) {
      keys.push_back(
          Keystroke::Double(b, static_cast<std::uint8_t>(sjis[i + 1])));
      i += 2;
    } else {
      keys.push_back(Keystroke::Char(b));
      i += 1;
    }
  }
  return keys;
}

void KeyboardBuffer::Arrive(const Keystroke& k) {
  // Tested first, so STOP gets through even when the buffer is full, and without a STOP handler it
  // is dropped.
  if (k.key == Key::kStop) {
    if (stop_handler_) stop_handler_();
    return;
  }
  // This runs before the capacity test, so the handler also sees keystrokes that a full buffer
  // then drops.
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
