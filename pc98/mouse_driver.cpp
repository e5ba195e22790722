/*
 * Answers each interrupt call by switching on AX and changing the registers in place, while the
 * host's Move, Press and Release change the same position and button state. Position changes go
 * through Place and visibility changes through SetShowLevel, so these two mark the damage and
 * raise the generation. The reading hook runs inside functions 3, 5 and 6 before any state is
 * read, so input it feeds in already counts in that same answer.
 */
#include "pc98/mouse_driver.h"

#include <algorithm>

namespace kazmap::pc98 {

namespace {

// Counts and show levels stay within what a register can carry.
constexpr int kMaxCount = 0x7FFF;
constexpr int kMinShowLevel = -0x8000;

// The word is read as two's complement: 0xFFFF gives -1 and 0x8000 gives -32768.
std::int16_t Signed(std::uint16_t word) {
  return static_cast<std::int16_t>(word);
}

// Keeps the low 16 bits, so -1 goes out as 0xFFFF.
std::uint16_t Word(int value) { return static_cast<std::uint16_t>(value); }

}  // namespace

std::string FormatLogEntry(const MouseLogEntry& entry) {
  const auto four = [](const Registers& r) {
    return std::to_string(Signed(r.ax)) + ' ' + std::to_string(Signed(r.bx)) +
           ' ' + std::to_string(Signed(r.cx)) + ' ' +
           std::to_string(Signed(r.dx));
  };
  return four(entry.in) + " -> " + four(entry.out);
}

MouseDriver::MouseDriver(bool present) : present_(present) {}

void MouseDriver::LoggedInterrupt(Registers& regs) {
  // Answer overwrites regs, so the call as issued is copied first.
  const Registers in = regs;
  Answer(regs);
  if (log_sink_) {
    log_sink_({in, regs});
  } else {
    log_.push_back({in, regs});
  }
}

void MouseDriver::Answer(Registers& regs) {
  // Without a driver the interrupt leads nowhere: the registers come back
  // as loaded, so function 0 (AX = 0) answers AX = 0.
  if (!present_) return;
  switch (regs.ax) {
    case 0:
      Reset();
      regs.ax = 0xFFFF;
      regs.bx = kReportedButtons;
      break;
    case 1:
      // At level 0, min(1, 0) stays 0: surplus shows are not saved up against later hides.
      SetShowLevel(std::min(show_level_ + 1, 0));
      break;
    case 2:
      SetShowLevel(std::max(show_level_ - 1, kMinShowLevel));
      break;
    case 3:
      if (reading_hook_) reading_hook_();
      regs.bx = Word(buttons_);
      regs.cx = Word(x_);
      regs.dx = Word(y_);
      break;
    case 4:
      Place(Signed(regs.cx), Signed(regs.dx));
      break;
    case 5:
      if (reading_hook_) reading_hook_();
      AnswerButtonInfo(regs, press_count_, press_x_, press_y_);
      break;
    case 6:
      if (reading_hook_) reading_hook_();
      AnswerButtonInfo(regs, release_count_, release_x_, release_y_);
      break;
    case 7:
    case 8: {
      const int a = Signed(regs.cx);
      const int b = Signed(regs.dx);
      if (regs.ax == 7) {
        min_x_ = std::min(a, b);
        max_x_ = std::max(a, b);
      } else {
        min_y_ = std::min(a, b);
        max_y_ = std::max(a, b);
      }
      // The standing position may lie outside the new limits: x 320 under limits 0..100 moves to
      // 100.
      Place(x_, y_);
      break;
    }
    case 10:
      // The text pointer's masks: nothing to do over the graphics display.
      break;
    default:
      break;
  }
}

void MouseDriver::Reset() {
  min_x_ = 0;
  max_x_ = kScreenMaxX;
  min_y_ = 0;
  max_y_ = kScreenMaxY;
  for (int b = 0; b < kButtons; ++b) {
    press_count_[b] = release_count_[b] = 0;
    press_x_[b] = press_y_[b] = release_x_[b] = release_y_[b] = 0;
  }
  // Place clips into the current limits, so they are restored first; under an old maximum of 100
  // the centre would land at x 100.
  Place(kCentreX, kCentreY);
  SetShowLevel(-1);
}

void MouseDriver::AnswerButtonInfo(Registers& regs, int counts[kButtons],
                                   const int xs[kButtons],
                                   const int ys[kButtons]) {
  const int button = Signed(regs.bx);
  // Set before the range check, so a call for an unknown button still gets the button word.
  regs.ax = Word(buttons_);
  if (button < 0 || button >= kButtons) {
    regs.bx = 0;
    return;
  }
  regs.bx = Word(counts[button]);
  regs.cx = Word(xs[button]);
  regs.dx = Word(ys[button]);
  // Only the count is cleared; the position stays for the next call.
  counts[button] = 0;
}

void MouseDriver::Move(int x, int y) { Place(x, y); }

void MouseDriver::Press(int button) {
  if (button < 0 || button >= kButtons) return;
  const int bit = 1 << button;
  if ((buttons_ & bit) != 0) return;
  buttons_ |= bit;
  // The cap keeps the count positive when the register is read as signed; 0x8000 would read as
  // -32768.
  press_count_[button] = std::min(press_count_[button] + 1, kMaxCount);
  press_x_[button] = x_;
  press_y_[button] = y_;
}

void MouseDriver::Release(int button) {
  if (button < 0 || button >= kButtons) return;
  const int bit = 1 << button;
  if ((buttons_ & bit) == 0) return;
  buttons_ &= ~bit;
  release_count_[button] = std::min(release_count_[button] + 1, kMaxCount);
  release_x_[button] = x_;
  release_y_[button] = y_;
}

void MouseDriver::Place(int x, int y) {
  // std::clamp needs minimum <= maximum, which the ordering in functions 7 and 8 keeps.
  const int nx = std::clamp(x, min_x_, max_x_);
  const int ny = std::clamp(y, min_y_, max_y_);
  if (nx == x_ && ny == y_) return;
  // MarkPointer takes its box from x_ and y_, so it runs once before they change and once after.
  if (shown()) MarkPointer();
  x_ = nx;
  y_ = ny;
  if (shown()) MarkPointer();
  ++generation_;
}

void MouseDriver::SetShowLevel(int level) {
  const bool was_shown = shown();
  show_level_ = level;
  // Compares visibility, not level: a hide from -1 to -2 marks nothing and leaves the generation
  // alone.
  if (shown() != was_shown) {
    MarkPointer();
    ++generation_;
  }
}

}  // namespace kazmap::pc98
