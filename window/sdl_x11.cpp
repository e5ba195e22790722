#include "window/sdl_x11.h"

#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#include <new>

#if __has_include(<X11/Xlib.h>) && __has_include(<X11/Xproto.h>) && \
    __has_include(<X11/extensions/XShm.h>)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#define KAZMAP_HAVE_XLIB 1
#endif
#if defined(KAZMAP_HAVE_XLIB) && __has_include(<X11/extensions/XInput2.h>)
#include <X11/extensions/XInput2.h>
#define KAZMAP_HAVE_XINPUT2 1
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
  decltype(&::XGetWindowAttributes) get_window_attributes = nullptr;
  decltype(&::XCreateGC) create_gc = nullptr;
  decltype(&::XFreeGC) free_gc = nullptr;
  decltype(&::XNextRequest) next_request = nullptr;
  decltype(&::XLastKnownRequestProcessed) last_known_request = nullptr;
  decltype(&::XDisplayString) display_string = nullptr;
};

// The shared-memory calls of libXext, looked up once.
struct Xext {
  bool ok = false;
  decltype(&::XShmQueryExtension) query_extension = nullptr;
  decltype(&::XShmCreateImage) create_image = nullptr;
  decltype(&::XShmAttach) attach = nullptr;
  decltype(&::XShmDetach) detach = nullptr;
  decltype(&::XShmPutImage) put_image = nullptr;
};

template <typename Fn>
bool Look(void* lib, Fn& fn, const char* name) {
  fn = reinterpret_cast<Fn>(::dlsym(lib, name));
  return fn != nullptr;
}

const Xlib& X() {
  static const Xlib x = [] {
    Xlib l;
    void* lib = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr) return l;
    auto get = [lib](auto& fn, const char* name) {
      return Look(lib, fn, name);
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
           get(l.events_queued, "XEventsQueued") &&
           get(l.get_window_attributes, "XGetWindowAttributes") &&
           get(l.create_gc, "XCreateGC") && get(l.free_gc, "XFreeGC") &&
           get(l.next_request, "XNextRequest") &&
           get(l.last_known_request, "XLastKnownRequestProcessed") &&
           get(l.display_string, "XDisplayString");
    return l;
  }();
  return x;
}

const Xext& XS() {
  static const Xext x = [] {
    Xext l;
    void* lib = ::dlopen("libXext.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (lib == nullptr) return l;
    l.ok = Look(lib, l.query_extension, "XShmQueryExtension") &&
           Look(lib, l.create_image, "XShmCreateImage") &&
           Look(lib, l.attach, "XShmAttach") &&
           Look(lib, l.detach, "XShmDetach") &&
           Look(lib, l.put_image, "XShmPutImage");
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

struct X11SharedImage {
  Display* display = nullptr;
  Window window = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  // The number of the last request that sent from the image, 0 when the
  // server has read everything sent.
  unsigned long sent = 0;
};

namespace {

// Whether the X server refused a request while it was trapped.
bool x_refused = false;
int TrapXError(Display*, XErrorEvent*) {
  x_refused = true;
  return 0;
}

// A display on this machine, which can see its shared memory: one named
// by a local socket (a display reached over the network, as through a
// forwarded connection, may be another machine's server).
bool LocalDisplay(Display* d) {
  const char* name = X().display_string(d);
  return name != nullptr &&
         (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

}  // namespace

void DropX11SharedImage(X11SharedImage* image) {
  if (image == nullptr) return;
  if (image->segment.shmaddr != nullptr) {
    if (image->segment.shmid >= 0 && image->image != nullptr) {
      XS().detach(image->display, &image->segment);
      X().flush(image->display);
    }
    ::shmdt(image->segment.shmaddr);
  }
  if (image->image != nullptr) {
    // The pixels are the shared memory's, let go of above.
    image->image->data = nullptr;
    XDestroyImage(image->image);
  }
  if (image->gc != nullptr) X().free_gc(image->display, image->gc);
  delete image;
}

X11SharedImage* MakeX11SharedImage(SDL_Window* window, int width, int height) {
  Display* d = nullptr;
  Window w = 0;
  if (width <= 0 || height <= 0 || !WindowOf(window, &d, &w) || !XS().ok ||
      !LocalDisplay(d) || !XS().query_extension(d)) {
    return nullptr;
  }
  XWindowAttributes attributes{};
  if (X().get_window_attributes(d, w, &attributes) == 0 ||
      attributes.depth != 24 || attributes.visual == nullptr) {
    return nullptr;
  }
  auto* shared = new (std::nothrow) X11SharedImage;
  if (shared == nullptr) return nullptr;
  shared->display = d;
  shared->window = w;
  shared->segment.shmid = -1;
  XImage* image = XS().create_image(
      d, attributes.visual, 24, ZPixmap, nullptr, &shared->segment,
      static_cast<unsigned>(width), static_cast<unsigned>(height));
  shared->image = image;
  // The pixel layout the window's drawing takes: 32 bits, each channel a
  // byte of its own, in this machine's byte order.
  const auto byte_wide = [](unsigned long mask) {
    return mask == 0xff0000 || mask == 0xff00 || mask == 0xff;
  };
  if (image == nullptr || image->bits_per_pixel != 32 ||
      image->byte_order != LSBFirst || !byte_wide(image->red_mask) ||
      !byte_wide(image->green_mask) || !byte_wide(image->blue_mask)) {
    DropX11SharedImage(shared);
    return nullptr;
  }
  const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) *
                            static_cast<std::size_t>(height);
  shared->segment.shmid = ::shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (shared->segment.shmid < 0) {
    DropX11SharedImage(shared);
    return nullptr;
  }
  void* at = ::shmat(shared->segment.shmid, nullptr, 0);
  // Marked for removal at once: it goes when the last of this process and
  // the server lets go of it, however the run ends.
  ::shmctl(shared->segment.shmid, IPC_RMID, nullptr);
  if (at == reinterpret_cast<void*>(-1)) {
    shared->segment.shmid = -1;
    DropX11SharedImage(shared);
    return nullptr;
  }
  shared->segment.shmaddr = static_cast<char*>(at);
  shared->segment.readOnly = False;
  image->data = shared->segment.shmaddr;
  // A server that cannot attach the memory (another machine's after all)
  // refuses the request; the answer is awaited once, here.
  x_refused = false;
  const XErrorHandlerFn before = X().set_error_handler(&TrapXError);
  const Status attached = XS().attach(d, &shared->segment);
  X().sync(d, False);
  X().set_error_handler(before);
  if (attached == 0 || x_refused) {
    shared->segment.shmid = -1;  // not attached: nothing to detach
    DropX11SharedImage(shared);
    return nullptr;
  }
  XGCValues values{};
  values.graphics_exposures = False;
  shared->gc = X().create_gc(d, w, GCGraphicsExposures, &values);
  if (shared->gc == nullptr) {
    DropX11SharedImage(shared);
    return nullptr;
  }
  return shared;
}

void X11SharedPixels(X11SharedImage* image, KazmapPixels* pixels) {
  // The server answers in the order it was asked: an event or a reply
  // numbered at or after the last put means the put was read.
  if (image->sent != 0 &&
      X().last_known_request(image->display) < image->sent) {
    X().sync(image->display, False);
  }
  image->sent = 0;
  const XImage& i = *image->image;
  const auto shift = [](unsigned long mask) {
    return mask == 0xff0000 ? 16 : mask == 0xff00 ? 8 : 0;
  };
  *pixels = {reinterpret_cast<uint8_t*>(i.data),
             i.bytes_per_line,
             i.width,
             i.height,
             shift(i.red_mask),
             shift(i.green_mask),
             shift(i.blue_mask),
             0};
}

void PutX11SharedImage(X11SharedImage* image, const SDL_Rect* rects,
                       int count) {
  const SDL_Rect whole{0, 0, image->image->width, image->image->height};
  if (count < 0) {
    rects = &whole;
    count = 1;
  }
  bool put = false;
  for (int k = 0; k < count; ++k) {
    // Within the image, as SDL's own window surface clips them.
    SDL_Rect r;
    if (SDL_IntersectRect(&rects[k], &whole, &r) == SDL_FALSE) continue;
    XS().put_image(image->display, image->window, image->gc, image->image, r.x,
                   r.y, r.x, r.y, static_cast<unsigned>(r.w),
                   static_cast<unsigned>(r.h), False);
    put = true;
  }
  if (!put) return;
  image->sent = X().next_request(image->display) - 1;
  X().flush(image->display);
}

void QuietRawInput(SDL_Window* window) {
#ifdef KAZMAP_HAVE_XINPUT2
  Display* d = nullptr;
  Window w = 0;
  if (!WindowOf(window, &d, &w)) return;
  static const auto select_events = [] {
    void* lib = ::dlopen("libXi.so.6", RTLD_NOW | RTLD_GLOBAL);
    decltype(&::XISelectEvents) fn = nullptr;
    if (lib != nullptr) Look(lib, fn, "XISelectEvents");
    return fn;
  }();
  if (select_events == nullptr) return;
  // An empty mask takes back this connection's selection on the root.
  unsigned char none[XIMaskLen(XI_LASTEVENT)] = {};
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof none), none};
  select_events(d, DefaultRootWindow(d), &mask, 1);
  X().flush(d);
#else
  (void)window;
#endif
}

#else

void TolerateLateWakeups() {}
void QuietRawInput(SDL_Window*) {}
void SetX11Title(SDL_Window*, const char*, const char*) {}
bool X11PointerPlace(SDL_Window*, int*, int*) { return false; }
KazmapFrame AskFrameExtents(SDL_Window*) { return {}; }
int X11Descriptor(SDL_Window*) { return -1; }
bool X11EventsHeld(SDL_Window*) { return false; }
X11SharedImage* MakeX11SharedImage(SDL_Window*, int, int) { return nullptr; }
void DropX11SharedImage(X11SharedImage*) {}
void X11SharedPixels(X11SharedImage*, KazmapPixels*) {}
void PutX11SharedImage(X11SharedImage*, const SDL_Rect*, int) {}

#endif

}  // namespace kazmap::window
