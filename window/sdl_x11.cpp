#include "window/sdl_x11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>

#include <cstring>

#if __has_include(<X11/Xlib.h>) && __has_include(<X11/Xproto.h>)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#define KAZMAP_HAVE_XLIB 1
#endif

namespace kazmap::window {

bool OnX11() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

#ifdef KAZMAP_HAVE_XLIB

namespace {

// The libX11 calls, looked up once.
struct Xlib {
  bool ok = false;
  decltype(&::XInternAtom) intern_atom = nullptr;
  decltype(&::XChangeProperty) change_property = nullptr;
  decltype(&::XGetWindowProperty) get_window_property = nullptr;
  decltype(&::XFree) free = nullptr;
  decltype(&::XFlush) flush = nullptr;
  decltype(&::XSync) sync = nullptr;
  decltype(&::XOpenDisplay) open_display = nullptr;
  decltype(&::XCloseDisplay) close_display = nullptr;
  decltype(&::XSendEvent) send_event = nullptr;
  decltype(&::XSelectInput) select_input = nullptr;
  decltype(&::XPending) pending = nullptr;
  decltype(&::XNextEvent) next_event = nullptr;
  decltype(&::XSetErrorHandler) set_error_handler = nullptr;
  decltype(&::XQueryPointer) query_pointer = nullptr;
  decltype(&::XEventsQueued) events_queued = nullptr;
};

const Xlib& X() {
  static const Xlib x = [] {
    Xlib l;
    void* lib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr) return l;
    auto get = [lib](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
          ::dlsym(lib, name));
      return fn != nullptr;
    };
    l.ok = get(l.intern_atom, "XInternAtom") &&
           get(l.change_property, "XChangeProperty") &&
           get(l.get_window_property, "XGetWindowProperty") &&
           get(l.free, "XFree") && get(l.flush, "XFlush") &&
           get(l.sync, "XSync") && get(l.open_display, "XOpenDisplay") &&
           get(l.close_display, "XCloseDisplay") &&
           get(l.send_event, "XSendEvent") &&
           get(l.select_input, "XSelectInput") && get(l.pending, "XPending") &&
           get(l.next_event, "XNextEvent") &&
           get(l.set_error_handler, "XSetErrorHandler") &&
           get(l.query_pointer, "XQueryPointer") &&
           get(l.events_queued, "XEventsQueued");
    return l;
  }();
  return x;
}

bool WindowOf(SDL_Window* window, Display** display, Window* xwindow) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !OnX11() || !SDL_GetWindowWMInfo(window, &info) ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  *display = info.info.x11.display;
  *xwindow = info.info.x11.window;
  return *display != nullptr && X().ok;
}

using XErrorHandlerFn = int (*)(Display*, XErrorEvent*);
XErrorHandlerFn previous_x_error_handler = nullptr;

// SDL wakes its own event wait with a message sent to the window over a
// second display connection; when the program ends right after a wake, the
// window can be gone before the display reads that message, and Xlib's
// default handler would end the process over it. Such an error changes
// nothing; every other error goes on to the handler before.
int XErrorHandler(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
    return 0;
  }
  return previous_x_error_handler != nullptr
             ? previous_x_error_handler(display, error)
             : 0;
}

// The four frame widths of _NET_FRAME_EXTENTS, when the property is there.
bool ReadExtents(Display* d, Window w, Atom extents, KazmapFrame* frame) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int got =
      X().get_window_property(d, w, extents, 0, 4, False, XA_CARDINAL, &type,
                              &format, &count, &after, &data);
  const bool ok =
      got == Success && type == XA_CARDINAL && format == 32 && count == 4;
  if (ok) {
    const auto* v = reinterpret_cast<const long*>(data);
    frame->known = 1;
    frame->left = static_cast<int>(v[0]);
    frame->right = static_cast<int>(v[1]);
    frame->top = static_cast<int>(v[2]);
    frame->bottom = static_cast<int>(v[3]);
  }
  if (data != nullptr) X().free(data);
  return ok;
}

// Whether the window manager says it answers the request.
bool ManagerAnswers(Display* d, Atom request) {
  const Window root = DefaultRootWindow(d);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom supported = X().intern_atom(d, "_NET_SUPPORTED", False);
  bool found = false;
  if (X().get_window_property(d, root, supported, 0, 4096, False, XA_ATOM,
                              &type, &format, &count, &after,
                              &data) == Success &&
      type == XA_ATOM && format == 32) {
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) {
      found = atoms[i] == request;
    }
  }
  if (data != nullptr) X().free(data);
  return found;
}

}  // namespace

void TolerateLateWakeups() {
  if (previous_x_error_handler != nullptr || !X().ok) return;
  previous_x_error_handler = X().set_error_handler(&XErrorHandler);
}

void SetX11Title(SDL_Window* window, const char* utf8_title,
                 const char* plain_title) {
  Display* d = nullptr;
  Window w = 0;
  if (!WindowOf(window, &d, &w)) return;
  const Atom utf8 = X().intern_atom(d, "UTF8_STRING", False);
  const Atom net_name = X().intern_atom(d, "_NET_WM_NAME", False);
  X().change_property(d, w, net_name, utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(utf8_title),
                      static_cast<int>(std::strlen(utf8_title)));
  X().change_property(d, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(plain_title),
                      static_cast<int>(std::strlen(plain_title)));
  X().flush(d);
}

bool X11PointerPlace(SDL_Window* window, int* x, int* y) {
  Display* d = nullptr;
  Window w = 0;
  if (!WindowOf(window, &d, &w)) return false;
  Window root = 0, child = 0;
  int wx = 0, wy = 0;
  unsigned int mask = 0;
  return X().query_pointer(d, DefaultRootWindow(d), &root, &child, x, y, &wx,
                           &wy, &mask) != 0;
}

int X11Descriptor(SDL_Window* window) {
  Display* d = nullptr;
  Window w = 0;
  if (!WindowOf(window, &d, &w)) return -1;
  return ConnectionNumber(d);
}

bool X11EventsHeld(SDL_Window* window) {
  Display* d = nullptr;
  Window w = 0;
  if (!WindowOf(window, &d, &w)) return false;
  X().flush(d);
  return X().events_queued(d, QueuedAlready) > 0;
}

KazmapFrame AskFrameExtents(SDL_Window* window) {
  KazmapFrame frame{};
  Display* sdl_display = nullptr;
  Window w = 0;
  if (!WindowOf(window, &sdl_display, &w)) return frame;
  // Whether a window manager answers is asked on SDL's own connection
  // (replies take none of its events); a display without one needs no
  // second connection. The round trip also makes the window exist on the
  // display before another connection names it.
  const Atom request =
      X().intern_atom(sdl_display, "_NET_REQUEST_FRAME_EXTENTS", False);
  const Atom extents =
      X().intern_atom(sdl_display, "_NET_FRAME_EXTENTS", False);
  if (!ManagerAnswers(sdl_display, request)) return frame;
  // A connection of its own, so that waiting for the answer takes none of
  // SDL's events.
  Display* d = X().open_display(nullptr);
  if (d == nullptr) return frame;
  X().select_input(d, w, PropertyChangeMask);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = request;
  e.xclient.format = 32;
  X().send_event(d, DefaultRootWindow(d), False,
                 SubstructureRedirectMask | SubstructureNotifyMask, &e);
  X().flush(d);
  // The manager sets the property at once; a busy machine may take a
  // while, and without an answer the window opens as before.
  const Uint64 deadline = SDL_GetTicks64() + 2000;
  while (!ReadExtents(d, w, extents, &frame)) {
    const Uint64 now = SDL_GetTicks64();
    if (now >= deadline) break;
    if (X().pending(d) == 0) {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(deadline - now));
    }
    while (X().pending(d) > 0) X().next_event(d, &e);
  }
  X().select_input(d, w, NoEventMask);
  X().close_display(d);
  return frame;
}

#else

void TolerateLateWakeups() {}
void SetX11Title(SDL_Window*, const char*, const char*) {}
bool X11PointerPlace(SDL_Window*, int*, int*) { return false; }
KazmapFrame AskFrameExtents(SDL_Window*) { return {}; }
int X11Descriptor(SDL_Window*) { return -1; }
bool X11EventsHeld(SDL_Window*) { return false; }

#endif

}  // namespace kazmap::window
