/*
 * Places the picture in the window, converts positions both ways, turns PC keys and text into
 * keystrokes, and passes input to the machine while watching it for changes. A key press goes
 * through MapKeyDown, which leaves plain characters to TextKeystrokes, so one press is not typed
 * twice. InputQueue keeps events in arrival order until Deliver feeds them to the machine.
 * ChangeTracker compares the machine with the values it saved at its previous Update, so each call
 * moves the baseline.
 */
#include "host/window_logic.h"

#include <algorithm>

#include "pc98/sjis.h"

namespace kazmap::host {

namespace {

using pc98::Key;
using pc98::Keystroke;

std::uint8_t Mods(const PcMods& mods) {
  std::uint8_t m = 0;
  if (mods.shift) m |= pc98::kShift;
  if (mods.ctrl) m |= pc98::kCtrl;
  if (mods.alt) m |= pc98::kGrph;
  return m;
}

// A byte of 0 means the key carries no character code, and the keystroke's bytes and length then
// keep their defaults.
KeyAction Stroke(Key key, const PcMods& mods, std::uint8_t byte = 0) {
  KeyAction a;
  a.kind = KeyAction::Kind::kKeystroke;
  a.keystroke.key = key;
  a.keystroke.mods = Mods(mods);
  if (byte != 0) {
    a.keystroke.bytes[0] = byte;
    a.keystroke.length = 1;
  }
  return a;
}

}  // namespace

Size BasePicture(bool aspect_4_3) {
  return {pc98::kGraphicsWidth, aspect_4_3 ? 480 : pc98::kGraphicsHeight};
}

// A request is only capped at kMaxScale, without looking at the desktop. Otherwise, for 1920 x
// 1080 and a 640 x 400 base, 1040 rows remain: scale 2 needs 1280 x 800 and fits, scale 3 needs
// 1200 rows and does not, so the result is 2.
int ChooseScale(int requested, Size usable_desktop, bool aspect_4_3) {
  if (requested >= 1) return std::min(requested, kMaxScale);
  const Size base = BasePicture(aspect_4_3);
  const int height = usable_desktop.height - kTitleBarAllowance;
  int scale = 1;
  for (int s = 2; s <= kMaxScale; ++s) {
    if (base.width * s <= usable_desktop.width && base.height * s <= height) {
      scale = s;
    }
  }
  return scale;
}

Rect PictureRect(Size window, bool aspect_4_3) {
  if (window.width <= 0 || window.height <= 0) return {};
  const Size base = BasePicture(aspect_4_3);
  // A 1300 x 900 window with a 640 x 400 base gives k = 2, so a 1280 x 800 picture at (10, 50). k
  // is 0 as soon as either side is smaller than the base.
  const int k =
      std::min(window.width / base.width, window.height / base.height);
  int w = 0;
  int h = 0;
  if (k >= 1) {
    w = base.width * k;
    h = base.height * k;
  } else if (static_cast<long long>(window.width) * base.height <=
             static_cast<long long>(window.height) * base.width) {
    w = window.width;
    // The integer division can reach 0 in a tiny window; at least one row is kept so that the
    // picture is not empty.
    h = std::max(1, window.width * base.height / base.width);
  } else {
    h = window.height;
    w = std::max(1, window.height * base.width / base.height);
  }
  return {(window.width - w) / 2, (window.height - h) / 2, w, h};
}

PlanePoint WindowToPlane(const Rect& picture, int window_x, int window_y) {
  PlanePoint p;
  if (picture.width <= 0 || picture.height <= 0) return p;
  const long long dx = static_cast<long long>(window_x) - picture.x;
  const long long dy = static_cast<long long>(window_y) - picture.y;
  // Decided before clamping, because afterwards a position on a bar looks the same as one on the
  // picture's edge.
  p.inside = dx >= 0 && dx < picture.width && dy >= 0 && dy < picture.height;
  auto axis = [](long long d, int extent, int plane) {
    if (d <= 0) return 0;
    // Rounds down: in a picture 1280 wide, offsets 4 and 5 both give plane column 2. Offsets past
    // the picture stop at plane - 1.
    return static_cast<int>(std::min<long long>(plane - 1, d * plane / extent));
  };
  p.x = axis(dx, picture.width, pc98::kGraphicsWidth);
  p.y = axis(dy, picture.height, pc98::kGraphicsHeight);
  return p;
}

WindowPoint PlaneToWindow(const Rect& picture, int plane_x, int plane_y) {
  // The first window pixel d with floor(d * plane / extent) >= p is
  // ceil(p * extent / plane).
  auto axis = [](int p, int extent, int plane) {
    p = std::clamp(p, 0, plane - 1);
    return static_cast<int>((static_cast<long long>(p) * extent + plane - 1) /
                            plane);
  };
  return {picture.x + axis(plane_x, picture.width, pc98::kGraphicsWidth),
          picture.y + axis(plane_y, picture.height, pc98::kGraphicsHeight)};
}

KeyAction MapKeyDown(const PcKeyDown& down) {
  const PcMods& mods = down.mods;
  switch (down.key) {
    case PcKey::kReturn:
    case PcKey::kKeypadEnter:
      if (mods.alt) {
        // A held Alt+Enter would otherwise switch back and forth with each repeat.
        if (down.repeat) return {};
        return {KeyAction::Kind::kToggleFullscreen, {}};
      }
      return Stroke(Key::kReturn, mods, 0x0D);
    case PcKey::kF11:
      if (down.repeat) return {};
      return {KeyAction::Kind::kScreenshot, {}};
    case PcKey::kPause:
    case PcKey::kF12:
      return Stroke(Key::kStop, mods);
    case PcKey::kPrintScreen:
      return Stroke(Key::kCopy, mods);
    case PcKey::kEscape:
      return Stroke(Key::kEsc, mods, 0x1B);
    case PcKey::kTab:
      return Stroke(Key::kTab, mods, 0x09);
    case PcKey::kBackspace:
      return Stroke(Key::kBs, mods, 0x08);
    case PcKey::kInsert:
      return Stroke(Key::kIns, mods);
    case PcKey::kDelete:
      return Stroke(Key::kDel, mods);
    case PcKey::kHome:
      return Stroke(Key::kHome, mods);
    case PcKey::kEnd:
      return Stroke(Key::kHelp, mods);
    case PcKey::kPageDown:
      return Stroke(Key::kRollUp, mods);
    case PcKey::kPageUp:
      return Stroke(Key::kRollDown, mods);
    case PcKey::kUp:
      return Stroke(Key::kUp, mods);
    case PcKey::kDown:
      return Stroke(Key::kDown, mods);
    case PcKey::kLeft:
      return Stroke(Key::kLeft, mods);
    case PcKey::kRight:
      return Stroke(Key::kRight, mods);
    case PcKey::kF1:
    case PcKey::kF2:
    case PcKey::kF3:
    case PcKey::kF4:
    case PcKey::kF5:
    case PcKey::kF6:
    case PcKey::kF7:
    case PcKey::kF8:
    case PcKey::kF9:
    case PcKey::kF10: {
      // Relies on F1 to F10 being consecutive in both enums: F3 gives n = 2, hence Key::kF1 + 2.
      const int n = static_cast<int>(down.key) - static_cast<int>(PcKey::kF1);
      return Stroke(static_cast<Key>(static_cast<int>(Key::kF1) + n), mods);
    }
    case PcKey::kCharacter: {
      // Without Ctrl or Alt the text input brings the character.
      if (!mods.ctrl && !mods.alt) return {};
      if (down.character < 0x20 || down.character > 0x7E) return {};
      auto c = static_cast<std::uint8_t>(down.character);
      const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
      // The character arrives as typed without Shift, so Shift is applied to letters here. Ctrl
      // then keeps the low five bits: Ctrl+Shift+c goes 0x63, 0x43, 0x03. Digits and punctuation
      // keep their code, so Ctrl+1 stays 0x31.
      if (mods.shift && c >= 'a' && c <= 'z') c -= 0x20;
      if (mods.ctrl && letter) c &= 0x1F;
      KeyAction a = Stroke(Key::kChar, mods);
      a.keystroke.bytes[0] = c;
      a.keystroke.length = 1;
      return a;
    }
    case PcKey::kOther:
      return {};
  }
  return {};
}

std::vector<Keystroke> TextKeystrokes(std::string_view utf8,
                                      const PcMods& mods) {
  std::vector<Keystroke> keys;
  if (mods.ctrl || mods.alt) return keys;
  for (const Keystroke& k : pc98::KeystrokesFromSjis(pc98::Utf8ToSjis(utf8))) {
    const std::uint8_t b = k.bytes[0];
    // Return, Tab, Escape and Backspace already get their control codes from MapKeyDown. The
    // length test limits this to single-byte characters.
    if (k.length == 1 && (b < 0x20 || b == 0x7F)) continue;
    keys.push_back(k);
  }
  return keys;
}

void InputQueue::Move(int x, int y) {
  // Only the latest of several moves in a row matters.
  if (!items_.empty() && items_.back().kind == Item::Kind::kMove) {
    items_.back().a = x;
    items_.back().b = y;
    return;
  }
  items_.push_back({Item::Kind::kMove, x, y, {}});
}

void InputQueue::Press(int button) {
  if (button < 0 || button >= pc98::MouseDriver::kButtons) return;
  buttons_down_ |= 1 << button;
  items_.push_back({Item::Kind::kPress, button, 0, {}});
}

void InputQueue::Release(int button) {
  if (button < 0 || button >= pc98::MouseDriver::kButtons) return;
  buttons_down_ &= ~(1 << button);
  items_.push_back({Item::Kind::kRelease, button, 0, {}});
}

void InputQueue::ReleaseAll() {
  // Release both queues the event and clears the bit, so a second call queues nothing.
  for (int b = 0; b < pc98::MouseDriver::kButtons; ++b) {
    if ((buttons_down_ >> b) & 1) Release(b);
  }
}

void InputQueue::Key(const Keystroke& k) {
  items_.push_back({Item::Kind::kKey, 0, 0, k});
}

void InputQueue::Close() { items_.push_back({Item::Kind::kClose, 0, 0, {}}); }

bool InputQueue::Deliver(pc98::Machine& machine) {
  bool delivered = false;
  while (!items_.empty()) {
    const Item item = items_.front();
    items_.pop_front();
    switch (item.kind) {
      case Item::Kind::kMove: {
        const int x = machine.mouse.x();
        const int y = machine.mouse.y();
        machine.mouse.Move(item.a, item.b);
        // Compares the position the mouse driver reports before and after, not the requested one,
        // so a move that leaves it in place does not count as input.
        if (machine.mouse.x() != x || machine.mouse.y() != y) delivered = true;
        break;
      }
      case Item::Kind::kPress:
        machine.mouse.Press(item.a);
        // Leaves the rest of the queue for the next call, so a press and its release reach the
        // machine in separate steps.
        return true;
      case Item::Kind::kRelease:
        machine.mouse.Release(item.a);
        return true;
      case Item::Kind::kKey:
        machine.keyboard.Arrive(item.key);
        delivered = true;
        break;
      case Item::Kind::kClose:
        // The keystroke is chosen on delivery, not when Close was queued, because items ahead of
        // it may have been delivered in earlier steps and the prompt state may have changed.
        machine.keyboard.Arrive(CloseKeystroke(machine.console.awaiting_key()));
        delivered = true;
        break;
    }
  }
  return delivered;
}

ChangeTracker::Changes ChangeTracker::Update(const pc98::Machine& m) {
  Changes c;
  if (!valid_) {
    c.picture = true;
    c.other = true;
  }
  if (m.graphics.generation() != graphics_generation_) {
    graphics_generation_ = m.graphics.generation();
    c.picture = true;
  }
  // The generation is a cheap first test; cells are compared only when it moved. Testing valid_ as
  // well fills cells_ on the first call even if the generation equals its initial 0.
  if (m.text.generation() != text_generation_ || !valid_) {
    text_generation_ = m.text.generation();
    // Rewriting cells with what they hold already changes nothing on the
    // screen; the program's status rows are rewritten on every pass.
    const std::size_t count =
        static_cast<std::size_t>(m.text.rows()) * pc98::kTextColumns;
    bool same = cells_.size() == count;
    if (!same) cells_.resize(count);
    std::size_t i = 0;
    for (int r = 1; r <= m.text.rows(); ++r) {
      for (int col = 1; col <= pc98::kTextColumns; ++col, ++i) {
        const pc98::Cell& cell = m.text.at(r, col);
        // The loop does not stop at the first difference, since cells_ must match the whole screen
        // for the next comparison.
        if (cells_[i] != cell) {
          cells_[i] = cell;
          same = false;
        }
      }
    }
    if (!same) c.picture = true;
  }
  const bool shown = m.mouse.shown();
  // Movement of a hidden pointer is not a picture change, yet its position is still saved below.
  if (shown != pointer_shown_ ||
      (shown && (m.mouse.x() != pointer_x_ || m.mouse.y() != pointer_y_))) {
    c.picture = true;
  }
  pointer_shown_ = shown;
  pointer_x_ = m.mouse.x();
  pointer_y_ = m.mouse.y();
  if (m.keyboard.size() != keys_waiting_ || m.dos.input_read() != input_read_) {
    keys_waiting_ = m.keyboard.size();
    input_read_ = m.dos.input_read();
    c.other = true;
  }
  valid_ = true;
  return c;
}

}  // namespace kazmap::host
