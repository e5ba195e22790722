// SDL's events as the plain structs of the table, and the wait for them.
// The display's connection is read once a pump (a few system calls), and
// what it brought is taken from SDL's queue one event a call without
// reading it again.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "window/sdl_shell.h"
#include "window/sdl_x11.h"

namespace kazmap::window {

namespace {

int KeyOf(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_RETURN:
      return KAZMAP_KEY_RETURN;
    case SDL_SCANCODE_KP_ENTER:
      return KAZMAP_KEY_KEYPAD_ENTER;
    case SDL_SCANCODE_ESCAPE:
      return KAZMAP_KEY_ESCAPE;
    case SDL_SCANCODE_TAB:
      return KAZMAP_KEY_TAB;
    case SDL_SCANCODE_BACKSPACE:
      return KAZMAP_KEY_BACKSPACE;
    case SDL_SCANCODE_SPACE:
      return KAZMAP_KEY_SPACE;
    case SDL_SCANCODE_INSERT:
      return KAZMAP_KEY_INSERT;
    case SDL_SCANCODE_DELETE:
      return KAZMAP_KEY_DELETE;
    case SDL_SCANCODE_HOME:
      return KAZMAP_KEY_HOME;
    case SDL_SCANCODE_END:
      return KAZMAP_KEY_END;
    case SDL_SCANCODE_PAGEUP:
      return KAZMAP_KEY_PAGE_UP;
    case SDL_SCANCODE_PAGEDOWN:
      return KAZMAP_KEY_PAGE_DOWN;
    case SDL_SCANCODE_UP:
      return KAZMAP_KEY_UP;
    case SDL_SCANCODE_DOWN:
      return KAZMAP_KEY_DOWN;
    case SDL_SCANCODE_LEFT:
      return KAZMAP_KEY_LEFT;
    case SDL_SCANCODE_RIGHT:
      return KAZMAP_KEY_RIGHT;
    case SDL_SCANCODE_PAUSE:
      return KAZMAP_KEY_PAUSE;
    case SDL_SCANCODE_PRINTSCREEN:
      return KAZMAP_KEY_PRINT_SCREEN;
    case SDL_SCANCODE_SCROLLLOCK:
      return KAZMAP_KEY_SCROLL_LOCK;
    default:
      break;
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return KAZMAP_KEY_F1 + (scancode - SDL_SCANCODE_F1);
  }
  return KAZMAP_KEY_OTHER;
}

bool IsModifier(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
      return true;
    default:
      return false;
  }
}

int ButtonOf(Uint8 sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

int WindowEventOf(Uint8 event) {
  switch (event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      return KAZMAP_EVENT_RESIZED;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      return KAZMAP_EVENT_EXPOSED;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      return KAZMAP_EVENT_FOCUS_LOST;
    case SDL_WINDOWEVENT_LEAVE:
      return KAZMAP_EVENT_POINTER_LEFT;
    default:
      return KAZMAP_EVENT_NONE;
  }
}

void Translate(const Shell& s, const SDL_Event& e, KazmapWindowEvent* out) {
  *out = KazmapWindowEvent{};
  switch (e.type) {
    case SDL_QUIT:
      out->kind = KAZMAP_EVENT_CLOSE;
      break;
    case SDL_MOUSEMOTION:
      out->kind = KAZMAP_EVENT_MOTION;
      out->x = e.motion.x;
      out->y = e.motion.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Buttons beyond the three a PC-98 mouse has do nothing.
      out->button = ButtonOf(e.button.button);
      if (out->button < 0) break;
      out->kind = e.type == SDL_MOUSEBUTTONDOWN ? KAZMAP_EVENT_BUTTON_DOWN
                                                : KAZMAP_EVENT_BUTTON_UP;
      out->x = e.button.x;
      out->y = e.button.y;
      break;
    case SDL_KEYDOWN:
      out->kind = KAZMAP_EVENT_KEY_DOWN;
      out->key = KeyOf(e.key.keysym.scancode);
      out->symbol = static_cast<uint32_t>(e.key.keysym.sym);
      out->mods = Mods(e.key.keysym.mod);
      out->repeat = e.key.repeat != 0 ? 1 : 0;
      out->modifier = IsModifier(e.key.keysym.sym) ? 1 : 0;
      break;
    case SDL_KEYUP:
      out->kind = KAZMAP_EVENT_KEY_UP;
      out->mods = Mods(e.key.keysym.mod);
      break;
    case SDL_TEXTINPUT:
      out->kind = KAZMAP_EVENT_TEXT;
      static_assert(sizeof out->text >= sizeof e.text.text);
      std::memcpy(out->text, e.text.text, sizeof e.text.text);
      out->text[sizeof out->text - 1] = '\0';
      break;
    case SDL_WINDOWEVENT:
      out->kind = WindowEventOf(e.window.event);
      break;
    default:
      if (e.type == s.end_event) {
        out->kind = KAZMAP_EVENT_END;
      } else if (s.timer_event != 0 && e.type == s.timer_event) {
        out->kind = KAZMAP_EVENT_TIMER;
      }
      break;
  }
}

}  // namespace

void Pump(Shell&) { SDL_PumpEvents(); }

int GetEvent(Shell& s, KazmapWindowEvent* event) {
  SDL_Event e;
  if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) <= 0) {
    return 0;
  }
  Translate(s, e, event);
  return 1;
}

namespace {

// Empties the pipe that woke the wait.
void DrainWake(const Shell& s) {
  char bytes[64];
  while (::read(s.wake[0], bytes, sizeof bytes) > 0) {
  }
}

// The wait on X11: the display's connection and the wake pipe watched
// directly, and SDL's pump only once there is something to read. SDL's own
// wait reads the connection again before and after it sleeps and at each
// event that it keeps to itself, each time a few system calls that find
// nothing.
int WaitX11(Shell& s, int timeout_ms, KazmapWindowEvent* event) {
  const Uint64 deadline =
      timeout_ms < 0 ? 0 : SDL_GetTicks64() + static_cast<Uint64>(timeout_ms);
  for (;;) {
    SDL_Event e;
    if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) >
        0) {
      Translate(s, e, event);
      return 1;
    }
    // Events already read from the connection, as a reply was awaited, are
    // not on its descriptor any more.
    if (!X11EventsHeld(s.window)) {
      int wait = -1;
      if (timeout_ms >= 0) {
        const Uint64 now = SDL_GetTicks64();
        if (now >= deadline) return 0;
        wait = static_cast<int>(deadline - now);
      }
      pollfd fds[2] = {{s.x11_fd, POLLIN, 0}, {s.wake[0], POLLIN, 0}};
      const int ready = ::poll(fds, 2, wait);
      if (ready < 0 && errno != EINTR) return 0;
      if (ready == 0) return 0;
      if (fds[1].revents != 0) DrainWake(s);
    }
    SDL_PumpEvents();
  }
}

}  // namespace

int WaitEvent(Shell& s, int timeout_ms, KazmapWindowEvent* event) {
  if (s.x11_fd >= 0) return WaitX11(s, timeout_ms, event);
  SDL_Event e;
  const int got =
      timeout_ms < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeout_ms);
  if (got == 0) return 0;
  Translate(s, e, event);
  return 1;
}

}  // namespace kazmap::window
