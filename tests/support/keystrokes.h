// Keystrokes spelled out field by field, for tests that hold what the code
// under test builds to what the machine's keyboard expects.
#ifndef KAZMAP_TESTS_SUPPORT_KEYSTROKES_H_
#define KAZMAP_TESTS_SUPPORT_KEYSTROKES_H_

#include <cstdint>

#include "pc98/keyboard.h"

namespace kazmap::testing {

// The key with these modifiers and, when byte is not -1, that one byte.
inline pc98::Keystroke Stroke(pc98::Key key, std::uint8_t mods = 0,
                              int byte = -1) {
  pc98::Keystroke k;
  k.key = key;
  k.mods = mods;
  if (byte >= 0) {
    k.bytes[0] = static_cast<std::uint8_t>(byte);
    k.length = 1;
  }
  return k;
}

}  // namespace kazmap::testing

#endif  // KAZMAP_TESTS_SUPPORT_KEYSTROKES_H_
