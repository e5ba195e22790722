/*
 * Turns each mouse routine into INT 33h calls: load the function number and arguments, pass them
 * through MouseCall, and unpack the registers that come back. The guarded routines start with the
 * presence test, which calls the driver only until one has answered. Two flags carry state between
 * calls: one remembers that answer, the other whether this module has shown the pointer.
 * MouseTextCursor is built from the other routines and depends on both.
 */
#include "mouse/mouse_module.h"

#include "mouse/call_sites.h"
#include "pc98/registers.h"

namespace kazmap::mouse {

namespace {

// With all sixteen bits set, -1 is the bitwise complement of 0.
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;

std::int16_t Flag(bool b) { return b ? kTrue : kFalse; }

}  // namespace

std::int16_t MouseModule::MouseExists() {
  if (mouse_present_ != 0) return mouse_present_;
  std::int16_t ax = 0, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  // The test is function 0, which also resets the driver. A MouseReset that comes first therefore
  // sends function 0 twice, once here and once for itself.
  mouse_present_ = Flag(ax != 0);
  return mouse_present_;
}

void MouseModule::RequireDriverFirst(platform::CallSite site) {
  // The guarded routines go straight on to their own driver call afterwards, so they rely on
  // RaiseError not coming back.
  if (MouseExists() == 0) {
    services_.runtime.RaiseError(platform::ErrorNumber::kDeviceUnavailable,
                                 site);
  }
}

void MouseModule::MouseReset() {
  RequireDriver(kMouseResetSite);
  std::int16_t ax = 0, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
}

void MouseModule::MouseShow() {
  RequireDriver(kMouseShowSite);
  if (mouse_shown_ != 0) return;
  std::int16_t ax = 1, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  mouse_shown_ = kTrue;
}

void MouseModule::MouseHide() {
  RequireDriver(kMouseHideSite);
  // INT 33h drivers commonly count nested hides, so a second hide would need a second show to
  // bring the pointer back. The flag keeps the two paired.
  if (mouse_shown_ == 0) return;
  std::int16_t ax = 2, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  mouse_shown_ = kFalse;
}

void MouseModule::MouseStatus(std::int16_t& vertical, std::int16_t& horizontal,
                              std::int16_t& left, std::int16_t& right) {
  RequireDriver(kMouseStatusSite);
  std::int16_t ax = 3, bx = 0, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  vertical = dx;
  horizontal = cx;
  // Bit 0 is the left button and bit 1 the right: a word of 3 sets both, and 4, a third button,
  // sets neither.
  left = Flag((bx & 1) != 0);
  right = Flag((bx & 2) != 0);
}

void MouseModule::MouseSetPos(std::int16_t& vertical,
                              std::int16_t& horizontal) {
  RequireDriver(kMouseSetPosSite);
  std::int16_t ax = 4, bx = 0;
  // CX carries the horizontal value and DX the vertical one, the reverse of the parameter order.
  MouseCall(ax, bx, horizontal, vertical);
}

void MouseModule::MouseRange(std::int16_t& vertical_min,
                             std::int16_t& horizontal_min,
                             std::int16_t& vertical_max,
                             std::int16_t& horizontal_max) {
  RequireDriver(kMouseRangeSite);
  std::int16_t ax = 7, bx = 0;
  MouseCall(ax, bx, horizontal_min, horizontal_max);
  // The first call has written the driver's AX and BX into these variables, so both are loaded
  // again.
  ax = 8;
  bx = 0;
  MouseCall(ax, bx, vertical_min, vertical_max);
}

void MouseModule::ButtonInfo(std::int16_t function, std::int16_t& button,
                             std::int16_t& vertical, std::int16_t& horizontal,
                             std::int16_t& left, std::int16_t& right) {
  std::int16_t ax = function, bx = button, cx = 0, dx = 0;
  MouseCall(ax, bx, cx, dx);
  // For these functions the buttons held come back in AX, because BX carries the count.
  left = Flag((ax & 1) != 0);
  right = Flag((ax & 2) != 0);
  button = bx;
  horizontal = cx;
  vertical = dx;
}

void MouseModule::MousePressInfo(std::int16_t& button, std::int16_t& vertical,
                                 std::int16_t& horizontal, std::int16_t& left,
                                 std::int16_t& right) {
  RequireDriver(kMousePressInfoSite);
  ButtonInfo(5, button, vertical, horizontal, left, right);
}

void MouseModule::MouseReleaseInfo(std::int16_t& button, std::int16_t& vertical,
                                   std::int16_t& horizontal, std::int16_t& left,
                                   std::int16_t& right) {
  RequireDriver(kMouseReleaseInfoSite);
  ButtonInfo(6, button, vertical, horizontal, left, right);
}

void MouseModule::MouseTextCursor(std::int16_t& mode) {
  RequireDriver(kMouseTextCursorSite);
  // MouseReset leaves the shown flag alone, so hiding must come first. Otherwise the flag would
  // stay -1 and the next MouseShow would do nothing.
  MouseHide();
  if (mode == 0) {
    MouseReset();
    return;
  }
  services_.surface.ClearScreen();
  // The text pointer's screen and cursor masks.
  std::int16_t ax = 10, bx = 0, cx = 0x70FF, dx = 0x0500;
  MouseCall(ax, bx, cx, dx);
}

}  // namespace kazmap::mouse
