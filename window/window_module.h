/* The window module's table: what kazmap-window.so, the only part of
 * kazmap that links SDL2, offers the program. The module is a thin shell
 * around one SDL window: it opens, sizes and shows it, sets its title and
 * icon, tells the desktop's usable area and the window manager's frame,
 * lends a 32-bit pixel buffer to draw into and sends the rectangles drawn,
 * turns SDL's events into plain structs, and waits for them (a signal
 * asking for the run's end and a timer wake the wait). Everything the
 * window shows and does is decided by the program (run/desktop_window.h).
 *
 * Plain C: only ints, bytes, text and the module's own handle cross the
 * table, so that no C++ type and no exception passes between the two
 * builds. The build derives KAZMAP_WINDOW_MODULE_ABI from this file's
 * contents (CMakeLists.txt), so that a module built from another version
 * of it is refused. */
#ifndef KAZMAP_WINDOW_WINDOW_MODULE_H_
#define KAZMAP_WINDOW_WINDOW_MODULE_H_

#include <stdint.h>

#ifndef KAZMAP_WINDOW_MODULE_ABI
#error "the build defines KAZMAP_WINDOW_MODULE_ABI from this header"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The module's one exported function returns its table. */
#define KAZMAP_WINDOW_MODULE_ENTRY "kazmap_window_module"

/* Why no window could be had (start, make, show); *why then holds SDL's
 * own words, kept by the module until its next call. */
enum KazmapWindowFailure {
  KAZMAP_WINDOW_OK = 0,
  KAZMAP_WINDOW_NO_DISPLAY = 1, /* no DISPLAY, WAYLAND_DISPLAY, or driver */
  KAZMAP_WINDOW_NO_VIDEO = 2,   /* SDL's video did not start */
  KAZMAP_WINDOW_NO_WINDOW = 3   /* the window could not be made or shown */
};

/* The desktop, asked before the window is made: the first display's usable
 * area (without panels; its whole size where it does not tell, zero where
 * it tells nothing) and its refresh rate (0: not told). */
struct KazmapDesktop {
  int usable_x, usable_y, usable_width, usable_height;
  int refresh_hz;
};

/* What the window manager puts around the window, when it tells it before
 * the window shows (_NET_FRAME_EXTENTS). */
struct KazmapFrame {
  int known;
  int left, right, top, bottom;
};

/* The keys held (KazmapWindowEvent.mods). */
enum KazmapMods {
  KAZMAP_MOD_SHIFT = 1,
  KAZMAP_MOD_CTRL = 2,
  KAZMAP_MOD_ALT = 4
};

/* What the window tells of its pixels when it shows. */
struct KazmapShown {
  int mods; /* KAZMAP_MOD_* held as it shows */
  /* The bit positions of red, green and blue in a pixel of the buffer
   * (KazmapPixels). */
  int red_shift, green_shift, blue_shift;
};

/* The window's pixels to draw into: 32 bits a pixel, `pitch` bytes a row,
 * channels at the shifts KazmapShown gave, `opaque` set in every pixel. */
struct KazmapPixels {
  uint8_t* pixels;
  int pitch;
  int width, height;
  int red_shift, green_shift, blue_shift;
  uint32_t opaque;
};

/* A rectangle of window pixels. */
struct KazmapRect {
  int x, y, width, height;
};

/* The keys by their place on the keyboard; every other key is
 * KAZMAP_KEY_OTHER (its symbol tells the character it types). */
enum KazmapKey {
  KAZMAP_KEY_OTHER = 0,
  KAZMAP_KEY_RETURN,
  KAZMAP_KEY_KEYPAD_ENTER,
  KAZMAP_KEY_ESCAPE,
  KAZMAP_KEY_TAB,
  KAZMAP_KEY_BACKSPACE,
  KAZMAP_KEY_SPACE,
  KAZMAP_KEY_INSERT,
  KAZMAP_KEY_DELETE,
  KAZMAP_KEY_HOME,
  KAZMAP_KEY_END,
  KAZMAP_KEY_PAGE_UP,
  KAZMAP_KEY_PAGE_DOWN,
  KAZMAP_KEY_UP,
  KAZMAP_KEY_DOWN,
  KAZMAP_KEY_LEFT,
  KAZMAP_KEY_RIGHT,
  KAZMAP_KEY_F1, /* .. KAZMAP_KEY_F12 follow in order */
  KAZMAP_KEY_F12 = KAZMAP_KEY_F1 + 11,
  KAZMAP_KEY_PAUSE,
  KAZMAP_KEY_PRINT_SCREEN,
  KAZMAP_KEY_SCROLL_LOCK
};

enum KazmapEventKind {
  KAZMAP_EVENT_NONE = 0,     /* nothing the program takes */
  KAZMAP_EVENT_CLOSE,        /* the user closes the window */
  KAZMAP_EVENT_MOTION,       /* x, y */
  KAZMAP_EVENT_BUTTON_DOWN,  /* x, y, button */
  KAZMAP_EVENT_BUTTON_UP,    /* x, y, button */
  KAZMAP_EVENT_KEY_DOWN,     /* key, symbol, mods, repeat, modifier */
  KAZMAP_EVENT_KEY_UP,       /* mods */
  KAZMAP_EVENT_TEXT,         /* text */
  KAZMAP_EVENT_RESIZED,      /* the window has a new size */
  KAZMAP_EVENT_EXPOSED,      /* it must be drawn again */
  KAZMAP_EVENT_FOCUS_LOST,   /* another window has the keys and the mouse */
  KAZMAP_EVENT_POINTER_LEFT, /* the pointer left the window */
  KAZMAP_EVENT_TIMER,        /* the timer of set_timer ran out */
  KAZMAP_EVENT_END           /* the end descriptor became readable */
};

/* One event, as the window received it. */
struct KazmapWindowEvent {
  int kind;   /* KazmapEventKind */
  int x, y;   /* MOTION, BUTTON_*: window pixels */
  int button; /* BUTTON_*: 0 left, 1 right, 2 middle */
  int key;    /* KEY_DOWN: KazmapKey */
  /* KEY_DOWN: the key's symbol: the character it types without Shift
   * (0x20 .. 0x7E), or another value for a key that types none. */
  uint32_t symbol;
  int mods;      /* KEY_*: KAZMAP_MOD_* as the event left them */
  int repeat;    /* KEY_DOWN: sent by the key repeat of a held key */
  int modifier;  /* KEY_DOWN: a modifier or lock key (Shift, Caps Lock) */
  char text[32]; /* TEXT: UTF-8, ending in a NUL */
};

/* The table. `w` is the handle create gave; nothing is opened before
 * start. Every call is made from the thread that made the window. */
struct KazmapWindowModule {
  /* KAZMAP_WINDOW_MODULE_ABI of the module's build. */
  uint32_t abi;

  /* A window not yet opened; `end_fd` becomes readable when a signal asks
   * for the run's end, which wakes the wait (-1: none). Null when no
   * memory could be had. */
  void* (*create)(int end_fd);
  /* Closes the window and SDL. */
  void (*destroy)(void* w);

  /* Starts SDL's video on the desktop's display and tells the desktop. */
  int (*start)(void* w, struct KazmapDesktop* desktop, const char** why);
  /* Makes the window, hidden, resizable, centred, at this size (or full
   * screen), and asks the window manager for its frame. */
  int (*make)(void* w, const char* title, int width, int height, int fullscreen,
              struct KazmapFrame* frame, const char** why);
  /* Shows it; after this the pixels can be drawn. */
  int (*show)(void* w, struct KazmapShown* shown, const char** why);

  /* The title in UTF-8, and its plain ASCII form for the old property. */
  void (*set_title)(void* w, const char* utf8, const char* plain);
  /* The icon: RGBA bytes, `stride` bytes a row. */
  void (*set_icon)(void* w, const uint8_t* rgba, int width, int height,
                   int stride);
  /* Sets the window's size and centres it on the desktop. */
  void (*set_size)(void* w, int width, int height);
  /* The window's size now. */
  void (*get_size)(void* w, int* width, int* height);
  /* Makes the window taller by `rows` pixels where the desktop's usable
   * area has room for it with the frame, moved up as far as it needs. */
  void (*grow)(void* w, int rows);
  /* Switches full screen (on the desktop's size) on or off; returns 1
   * when it is on now. */
  int (*toggle_fullscreen)(void* w);
  /* Brings the window in front. */
  void (*raise)(void* w);

  /* Shows (1) or hides (0) the desktop's pointer over the window. */
  void (*show_pointer)(void* w, int shown);
  /* Whether the pointer is over the window. */
  int (*pointer_over)(void* w);
  /* Moves the desktop's pointer to a place in the window. */
  void (*warp_pointer)(void* w, int x, int y);
  /* Where the pointer is on the whole screen, asked of the display at
   * once; 0 where the display cannot tell. */
  int (*pointer_on_screen)(void* w, int* x, int* y);
  /* The window's place on the screen. */
  void (*get_place)(void* w, int* x, int* y);

  /* Reads the display, without waiting, for the events get_event takes. */
  void (*pump)(void* w);
  /* Takes the next event read; 0 when none is left. */
  int (*get_event)(void* w, struct KazmapWindowEvent* event);
  /* Waits up to timeout_ms (-1: as long as it takes) for an event and
   * takes it; 0 when none came. */
  int (*wait_event)(void* w, int timeout_ms, struct KazmapWindowEvent* event);
  /* A KAZMAP_EVENT_TIMER in `ms` milliseconds, in place of one asked for
   * before; 0 when the window has no timers. */
  int (*set_timer)(void* w, int ms);

  /* The pixels to draw into (the window's own, or a 32-bit copy sent at
   * send where the window has another depth); 0 when there are none. */
  int (*lock_pixels)(void* w, struct KazmapPixels* pixels);
  /* Sends `count` rectangles of the pixels to the display, all of the
   * window when `count` is negative, and gives the pixels back. */
  void (*send)(void* w, const struct KazmapRect* rects, int count);
};

typedef const struct KazmapWindowModule* (*KazmapWindowEntry)(void);

#ifdef __cplusplus
}
#endif

#endif /* KAZMAP_WINDOW_WINDOW_MODULE_H_ */
