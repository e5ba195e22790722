// The window's events: the module's plain structs turned into the machine's
// input (through the key table and the pointer tracking of the pacer), the
// window's own keys, the close question and the start screen's keys.
#include <chrono>
#include <optional>

#include "run/desktop_window.h"

namespace kazmap::host {

namespace {

// Named keys are matched before the symbol is looked at, so Return or Tab keeps its own value
// whatever character the event carries.
PcKey ToPcKey(const KazmapWindowEvent& e) {
  switch (e.key) {
    case KAZMAP_KEY_RETURN:
      return PcKey::kReturn;
    case KAZMAP_KEY_KEYPAD_ENTER:
      return PcKey::kKeypadEnter;
    case KAZMAP_KEY_ESCAPE:
      return PcKey::kEscape;
    case KAZMAP_KEY_TAB:
      return PcKey::kTab;
    case KAZMAP_KEY_BACKSPACE:
      return PcKey::kBackspace;
    case KAZMAP_KEY_INSERT:
      return PcKey::kInsert;
    case KAZMAP_KEY_DELETE:
      return PcKey::kDelete;
    case KAZMAP_KEY_HOME:
      return PcKey::kHome;
    case KAZMAP_KEY_END:
      return PcKey::kEnd;
    case KAZMAP_KEY_PAGE_UP:
      return PcKey::kPageUp;
    case KAZMAP_KEY_PAGE_DOWN:
      return PcKey::kPageDown;
    case KAZMAP_KEY_UP:
      return PcKey::kUp;
    case KAZMAP_KEY_DOWN:
      return PcKey::kDown;
    case KAZMAP_KEY_LEFT:
      return PcKey::kLeft;
    case KAZMAP_KEY_RIGHT:
      return PcKey::kRight;
    case KAZMAP_KEY_PAUSE:
      return PcKey::kPause;
    case KAZMAP_KEY_PRINT_SCREEN:
      return PcKey::kPrintScreen;
    case KAZMAP_KEY_SCROLL_LOCK:
      return PcKey::kScrollLock;
    default:
      break;
  }
  // Mapped by offset, which relies on both enumerations numbering F1 to F12 without gaps:
  // KAZMAP_KEY_F1 + 4 becomes kF1 + 4.
  if (e.key >= KAZMAP_KEY_F1 && e.key <= KAZMAP_KEY_F12) {
    return static_cast<PcKey>(static_cast<int>(PcKey::kF1) +
                              (e.key - KAZMAP_KEY_F1));
  }
  // The space bar and the other character keys: the character they type.
  if (e.symbol >= 0x20 && e.symbol <= 0x7E) return PcKey::kCharacter;
  // Symbols outside 0x20 to 0x7E, zero included, end here; KeyDownOf still passes the symbol on in
  // `character`.
  return PcKey::kOther;
}

PcKeyDown KeyDownOf(const KazmapWindowEvent& e, const PcMods& mods) {
  PcKeyDown down;
  down.key = ToPcKey(e);
  down.character = static_cast<char32_t>(e.symbol);
  down.mods = mods;
  down.repeat = e.repeat != 0;
  return down;
}

// The keys the start screen takes.
std::optional<StartScreen::Key> StartKey(int key) {
  using Key = StartScreen::Key;
  switch (key) {
    case KAZMAP_KEY_RETURN:
    case KAZMAP_KEY_KEYPAD_ENTER:
      return Key::kReturn;
    case KAZMAP_KEY_ESCAPE:
      return Key::kEscape;
    case KAZMAP_KEY_BACKSPACE:
      return Key::kBackspace;
    case KAZMAP_KEY_TAB:
      return Key::kTab;
    case KAZMAP_KEY_UP:
      return Key::kUp;
    case KAZMAP_KEY_DOWN:
      return Key::kDown;
    case KAZMAP_KEY_LEFT:
      return Key::kLeft;
    case KAZMAP_KEY_RIGHT:
      return Key::kRight;
    case KAZMAP_KEY_PAGE_UP:
      return Key::kPageUp;
    case KAZMAP_KEY_PAGE_DOWN:
      return Key::kPageDown;
    case KAZMAP_KEY_HOME:
      return Key::kHome;
    case KAZMAP_KEY_END:
      return Key::kEnd;
    // F2, counted from F1 as in ToPcKey.
    case KAZMAP_KEY_F1 + 1:
      return Key::kChangeFolder;
    default:
      return std::nullopt;
  }
}

// The keys the close question takes.
std::optional<CloseQuestion::Key> QuestionKey(int key) {
  using Key = CloseQuestion::Key;
  switch (key) {
    case KAZMAP_KEY_RETURN:
    case KAZMAP_KEY_KEYPAD_ENTER:
    // The space bar answers like Return here. StartKey leaves it out, so on the start screen a
    // space can only come in as text.
    case KAZMAP_KEY_SPACE:
      return Key::kReturn;
    case KAZMAP_KEY_ESCAPE:
      return Key::kEscape;
    case KAZMAP_KEY_TAB:
      return Key::kTab;
    case KAZMAP_KEY_LEFT:
      return Key::kLeft;
    case KAZMAP_KEY_RIGHT:
      return Key::kRight;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Keeps three flags of the bit set; other modifier bits are dropped.
PcMods DesktopWindow::ModsOf(int mods) {
  PcMods m;
  m.shift = (mods & KAZMAP_MOD_SHIFT) != 0;
  m.ctrl = (mods & KAZMAP_MOD_CTRL) != 0;
  m.alt = (mods & KAZMAP_MOD_ALT) != 0;
  return m;
}

// The steady clock does not follow changes of the system time, so differences between two results
// hold. A single result is no time of day.
std::uint64_t DesktopWindow::NowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The display's connection is read once a call, and what it brought is
// taken without reading it again for each event.
void DesktopWindow::Poll(InputQueue& queue) {
  calls_->pump(shell_);
  KazmapWindowEvent e;
  while (calls_->get_event(shell_, &e) != 0) Handle(e, queue);
}

void DesktopWindow::Wait(int timeout_ms, InputQueue& queue) {
  KazmapWindowEvent e;
  // Zero means that no event came, and nothing is handled. After a first event the rest of the
  // queue is drained too, so a burst is taken in one call.
  if (calls_->wait_event(shell_, timeout_ms, &e) == 0) return;
  Handle(e, queue);
  while (calls_->get_event(shell_, &e) != 0) Handle(e, queue);
}

// Carries out the two window keys that work even when the machine gets no input: with the close
// question up and on the start screen. False leaves the key to the caller. The underlay and path
// toggles count as not taken here.
bool DesktopWindow::WindowKey(const KazmapWindowEvent& e) {
  const KeyAction action =
      MapKeyDown(KeyDownOf(e, ModsOf(e.mods)), key_options_);
  switch (action.kind) {
    case KeyAction::Kind::kToggleFullscreen:
      ToggleFullscreen();
      return true;
    case KeyAction::Kind::kScreenshot:
      SaveScreenshot();
      return true;
    default:
      return false;
  }
}

void DesktopWindow::Handle(const KazmapWindowEvent& e, InputQueue& queue) {
  switch (e.kind) {
    case KAZMAP_EVENT_CLOSE:
      CloseAsked(queue);
      break;
    case KAZMAP_EVENT_MOTION:
      // While the question is up, the pointer and the typed text stay away from the program; this
      // drops the motion.
      if (question_.up()) break;
      MouseAt(e.x, e.y, queue);
      break;
    case KAZMAP_EVENT_BUTTON_DOWN:
    case KAZMAP_EVENT_BUTTON_UP:
      if (question_.up()) {
        // Only a press of button 0 inside the picture can answer. Releases and other buttons are
        // swallowed as well, so none of them reaches the queue.
        if (e.kind == KAZMAP_EVENT_BUTTON_DOWN && e.button == 0) {
          const GridCell cell = CellAt(picture_, e.x, e.y);
          if (cell.inside)
            Answered(question_.Click(cell.column, cell.row), queue);
        }
        break;
      }
      // Runs before the button is queued, so that a move it queues comes ahead of the press or
      // release and the program sees the button at the new place.
      MouseAt(e.x, e.y, queue);
      if (e.kind == KAZMAP_EVENT_BUTTON_DOWN) {
        queue.Press(e.button);
      } else {
        queue.Release(e.button);
      }
      break;
    case KAZMAP_EVENT_KEY_DOWN:
      HandleKey(e, queue);
      break;
    case KAZMAP_EVENT_KEY_UP:
      // Text events are read with the modifiers kept here, so a release has to update them too;
      // otherwise a Shift let go would still count for the next text.
      mods_ = ModsOf(e.mods);
      break;
    case KAZMAP_EVENT_TEXT:
      if (question_.up()) break;
      // One text event can give several keystrokes, queued in order.
      for (const pc98::Keystroke& k : TextKeystrokes(e.text, mods_)) {
        queue.Key(k);
      }
      break;
    case KAZMAP_EVENT_FOCUS_LOST:
      // Buttons let go while another window has the mouse would hold the
      // program in its wait for release.
      queue.ReleaseAll();
      break;
    case KAZMAP_EVENT_POINTER_LEFT:
      // MouseAt may have hidden the pointer over the picture, and no more motion comes to show it
      // again.
      ShowPointer(true);
      break;
    case KAZMAP_EVENT_TIMER:
      SetTitle(title_);
      break;
    case KAZMAP_EVENT_END:
      // Only sets the flag; unlike a close, it neither asks nor queues anything here.
      end_asked_ = true;
      break;
    default:
      WindowChanged(e);
      break;
  }
}

void DesktopWindow::HandleKey(const KazmapWindowEvent& e, InputQueue& queue) {
  // Set before the question is looked at, so the modifiers stay current even for keys that the
  // question swallows.
  mods_ = ModsOf(e.mods);
  if (question_.up()) {
    // Fullscreen and screenshot go first. What is left either answers the question or is dropped,
    // and no keystroke reaches the machine.
    if (WindowKey(e)) return;
    if (const auto key = QuestionKey(e.key)) {
      Answered(question_.Press(*key), queue);
    }
    return;
  }
  const KeyAction action = MapKeyDown(KeyDownOf(e, mods_), key_options_);
  switch (action.kind) {
    case KeyAction::Kind::kKeystroke:
      queue.Key(action.keystroke);
      break;
    case KeyAction::Kind::kToggleFullscreen:
      ToggleFullscreen();
      break;
    case KeyAction::Kind::kScreenshot:
      SaveScreenshot();
      break;
    case KeyAction::Kind::kToggleUnderlay:
      // Without an underlay picture the key does nothing, and no change is flagged. The path
      // toggle below keeps the same rule for its points.
      if (underlay_picture_ != nullptr) {
        underlay_shown_ = !underlay_shown_;
        underlay_changed_ = true;
      }
      break;
    case KeyAction::Kind::kTogglePath:
      if (points_view_ != nullptr) {
        path_shown_ = !path_shown_;
        path_changed_ = true;
      }
      break;
    case KeyAction::Kind::kNone:
      break;
  }
}

// Takes events in place of Handle while the start screen is shown, with no input queue involved.
// True means that the event was put to use; a close gives false although the screen is told to
// leave.
bool DesktopWindow::HandleStart(const KazmapWindowEvent& e,
                                StartScreen& screen) {
  switch (e.kind) {
    case KAZMAP_EVENT_CLOSE:
      screen.Leave();
      return false;
    case KAZMAP_EVENT_KEY_DOWN:
      if (WindowKey(e)) return true;
      if (const auto key = StartKey(e.key)) {
        screen.Press(*key);
        return true;
      }
      return false;
    case KAZMAP_EVENT_TEXT:
      // The text goes on as it came, without the keystroke conversion that Handle makes for the
      // machine.
      screen.Type(e.text);
      return true;
    case KAZMAP_EVENT_BUTTON_DOWN:
      if (e.button == 0) {
        const GridCell cell = CellAt(picture_, e.x, e.y);
        if (cell.inside) {
          screen.Click(cell.column, cell.row);
          return true;
        }
      }
      return false;
    default:
      return WindowChanged(e);
  }
}

// Closing while the program edits asks first, in the window itself, which
// goes on answering the display meanwhile; only a break asked for reaches
// the machine (as the STOP key).
void DesktopWindow::CloseAsked(InputQueue& queue) {
  // Without a machine nothing can be waiting for a key, so this is false.
  const bool awaiting = machine_ != nullptr && machine_->console.awaiting_key();
  if (question_.up()) {
    // Asked again: the same question, in front.
    calls_->raise(shell_);
    return;
  }
  // Only kAsk puts the question up; any other step queues the close at once. The pointer is shown
  // because it may be hidden over the picture, where the answers are clicked.
  if (DecideClose(awaiting, CloseAnswer::kNotAsked) == CloseStep::kAsk) {
    question_.Raise();
    ShowPointer(true);
    pacer_.RedrawAll();
    return;
  }
  queue.Close();
}

void DesktopWindow::Answered(CloseAnswer answer, InputQueue& queue) {
  // Done for every answer, a mere move of the focus included, since each changes what the picture
  // shows.
  pacer_.RedrawAll();
  // kNotAsked: the focus moved.
  if (answer == CloseAnswer::kNotAsked) return;
  // Read again rather than kept from CloseAsked, because the machine's state may have changed
  // while the question was up.
  const bool awaiting = machine_ != nullptr && machine_->console.awaiting_key();
  if (DecideClose(awaiting, answer) == CloseStep::kDeliver) queue.Close();
}

// Handle ignores the result; HandleStart returns it to its caller.
bool DesktopWindow::WindowChanged(const KazmapWindowEvent& e) {
  switch (e.kind) {
    case KAZMAP_EVENT_RESIZED:
      Layout();
      return true;
    case KAZMAP_EVENT_EXPOSED:
      pacer_.RedrawAll();
      return true;
    default:
      return false;
  }
}

void DesktopWindow::MouseAt(int x, int y, InputQueue& queue) {
  // An empty picture has no plane position to map to.
  if (picture_.width <= 0 || picture_.height <= 0) return;
  const PlanePoint p = WindowToPlane(picture_, x, y);
  // The desktop's pointer is hidden over the plane and shown around it.
  ShowPointer(!p.inside);
  // With the gate closed, a motion counts only if the pointer moved on the screen. Window
  // coordinates would not do, as they change when the window itself moves under a resting pointer.
  if (!pacer_.gate().open()) {
    int sx = 0, sy = 0;
    ScreenPointer(x, y, &sx, &sy);
    if (!pacer_.gate().Moved(sx, sy)) return;
  }
  // The pacer has the last word on whether the position is queued.
  if (pacer_.PointerMotion(p.x, p.y)) queue.Move(p.x, p.y);
}

void DesktopWindow::ScreenPointer(int window_x, int window_y, int* x,
                                  int* y) const {
  // A non-zero result means that the module has filled in the position. Otherwise it is worked out
  // from the window's place: a window at (100, 50) and a pointer at (20, 30) in it give (120, 80).
  if (calls_->pointer_on_screen(shell_, x, y) != 0) return;
  int wx = 0, wy = 0;
  calls_->get_place(shell_, &wx, &wy);
  *x = wx + window_x;
  *y = wy + window_y;
}

// The desktop's pointer follows the program's only while it is over the
// window: it is not pulled in from elsewhere on the desktop. The motion
// the warp causes maps back to the same plane position.
bool DesktopWindow::FollowPointer(int plane_x, int plane_y) {
  // False means that the pointer was left where it is.
  if (calls_->pointer_over(shell_) == 0) return false;
  if (picture_.width <= 0 || picture_.height <= 0) return false;
  const WindowPoint w = PlaneToWindow(picture_, plane_x, plane_y);
  calls_->warp_pointer(shell_, w.x, w.y);
  // The pointer stands at the program's place now: no motion of the user.
  if (!pacer_.gate().open()) {
    // Anchored in screen coordinates, the same ones that MouseAt hands to Moved, so that the two
    // can be compared.
    int x = 0, y = 0;
    ScreenPointer(w.x, w.y, &x, &y);
    pacer_.gate().Anchor(x, y);
  }
  return true;
}

}  // namespace kazmap::host
