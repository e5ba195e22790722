/* The floor beneath the window's figures in bench/all.sh: the least a plain
 * Xlib program does to show a window like kazmap's and answer its mouse, so
 * that what is left is the X server's own round trip.
 *
 * It opens a 640 x 400 window (times the scale) centred on the screen,
 * hides the host cursor over it and, at each exposure, fills it black with
 * kazmap's blue grid (16 x 16 cells of 32 x 24 pixels) and the rectangle
 * where kazmap shows its point count (text row 10, columns 71-73). Each
 * left press draws a yellow dot where the pointer is and gives the count's
 * rectangle its next colour; each motion moves a small rectangle to the
 * pointer, as kazmap moves its pointer. All drawing is done by the server
 * (filled rectangles), sent at once with one flush. Space, Escape or the
 * window manager's close ends it.
 *
 *   yardstick_xlib [SCALE]    SCALE 1 ... 8, default 1 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
  kWidth = 640,
  kHeight = 400,
  kMaxScale = 8,
  kPointerSize = 16,
  kMaxDots = 512,
};

typedef struct {
  Display* display;
  Window window;
  GC gc;
  int scale;
  unsigned long black, blue, yellow, count_colours[4];
  int count_colour;
  XRectangle pointer; /* where the pointer's rectangle stands; width 0: none */
  XPoint dots[kMaxDots];
  int dot_count;
} Yardstick;

static unsigned long Colour(Display* display, unsigned r, unsigned g,
                            unsigned b) {
  /* Depth 24 TrueColor, as on Xvfb and any desktop of today. */
  XColor c;
  memset(&c, 0, sizeof c);
  c.red = (unsigned short)(r * 257);
  c.green = (unsigned short)(g * 257);
  c.blue = (unsigned short)(b * 257);
  XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &c);
  return c.pixel;
}

static void Fill(const Yardstick* y, unsigned long colour, int x, int py, int w,
                 int h) {
  XSetForeground(y->display, y->gc, colour);
  XFillRectangle(y->display, y->window, y->gc, x, py, (unsigned)w, (unsigned)h);
}

static void FillCount(const Yardstick* y) {
  const int k = y->scale;
  Fill(y, y->count_colours[y->count_colour % 4], 560 * k, 144 * k, 24 * k,
       16 * k);
}

static void FillDot(const Yardstick* y, XPoint at) {
  Fill(y, y->yellow, at.x, at.y, y->scale, y->scale);
}

/* What stands under the pointer, within clip (none: the whole window). */
static void DrawScene(Yardstick* y, const XRectangle* clip) {
  const int k = y->scale;
  if (clip != NULL) {
    XSetClipRectangles(y->display, y->gc, 0, 0, (XRectangle*)clip, 1, Unsorted);
  }
  Fill(y, y->black, 0, 0, kWidth * k, kHeight * k);
  XRectangle lines[34];
  for (int i = 0; i <= 16; ++i) {
    lines[2 * i] = (XRectangle){(short)(32 * i * k), 0, (unsigned short)k,
                                (unsigned short)(385 * k)};
    lines[2 * i + 1] = (XRectangle){
        0, (short)(24 * i * k), (unsigned short)(513 * k), (unsigned short)k};
  }
  XSetForeground(y->display, y->gc, y->blue);
  XFillRectangles(y->display, y->window, y->gc, lines, 34);
  FillCount(y);
  for (int i = 0; i < y->dot_count; ++i) FillDot(y, y->dots[i]);
  if (clip != NULL) XSetClipMask(y->display, y->gc, None);
}

static void DrawPointer(const Yardstick* y) {
  if (y->pointer.width > 0) {
    Fill(y, y->yellow, y->pointer.x, y->pointer.y, y->pointer.width,
         y->pointer.height);
  }
}

static void MovePointer(Yardstick* y, int x, int py) {
  if (y->pointer.width > 0) DrawScene(y, &y->pointer);
  const int size = kPointerSize * y->scale;
  y->pointer = (XRectangle){(short)x, (short)py, (unsigned short)size,
                            (unsigned short)size};
  DrawPointer(y);
}

static void Press(Yardstick* y, int x, int py) {
  const int k = y->scale;
  const XPoint at = {(short)(x / k * k), (short)(py / k * k)};
  if (y->dot_count < kMaxDots) y->dots[y->dot_count++] = at;
  FillDot(y, at);
  ++y->count_colour;
  FillCount(y);
}

/* A cursor of no pixels: kazmap hides the host cursor over its picture. */
static Cursor NoCursor(Display* display, Window window) {
  static const char kNoBits[1] = {0};
  Pixmap blank = XCreateBitmapFromData(display, window, kNoBits, 1, 1);
  XColor none;
  memset(&none, 0, sizeof none);
  Cursor cursor =
      XCreatePixmapCursor(display, blank, blank, &none, &none, 0, 0);
  XFreePixmap(display, blank);
  return cursor;
}

int main(int argc, char** argv) {
  int scale = 1;
  if (argc > 2 || (argc == 2 && (sscanf(argv[1], "%d", &scale) != 1 ||
                                 scale < 1 || scale > kMaxScale))) {
    fprintf(stderr, "usage: %s [SCALE]   (SCALE 1 ... %d)\n", argv[0],
            kMaxScale);
    return 2;
  }
  Yardstick y;
  memset(&y, 0, sizeof y);
  y.scale = scale;
  y.display = XOpenDisplay(NULL);
  if (y.display == NULL) {
    fprintf(stderr, "yardstick_xlib: cannot open the display (set DISPLAY)\n");
    return 2;
  }
  Display* d = y.display;
  const int screen = DefaultScreen(d);
  const int w = kWidth * scale, h = kHeight * scale;
  const int x = (DisplayWidth(d, screen) - w) / 2;
  const int top = (DisplayHeight(d, screen) - h) / 2;
  y.black = Colour(d, 0, 0, 0);
  y.blue = Colour(d, 0, 0, 255);
  y.yellow = Colour(d, 255, 255, 0);
  y.count_colours[0] = Colour(d, 255, 255, 255);
  y.count_colours[1] = Colour(d, 0, 255, 255);
  y.count_colours[2] = Colour(d, 255, 0, 255);
  y.count_colours[3] = Colour(d, 0, 255, 0);
  y.window = XCreateSimpleWindow(d, RootWindow(d, screen), x < 0 ? 0 : x,
                                 top < 0 ? 0 : top, (unsigned)w, (unsigned)h, 0,
                                 y.black, y.black);
  XStoreName(d, y.window, "yardstick_xlib");
  XSizeHints hints;
  memset(&hints, 0, sizeof hints);
  hints.flags = PPosition | PSize;
  hints.x = x;
  hints.y = top;
  hints.width = w;
  hints.height = h;
  XSetWMNormalHints(d, y.window, &hints);
  Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(d, y.window, &delete_window, 1);
  XSelectInput(
      d, y.window,
      ExposureMask | ButtonPressMask | PointerMotionMask | KeyPressMask);
  XDefineCursor(d, y.window, NoCursor(d, y.window));
  y.gc = XCreateGC(d, y.window, 0, NULL);
  XMapWindow(d, y.window);

  int running = 1;
  while (running) {
    XEvent e;
    XNextEvent(d, &e);
    switch (e.type) {
      case Expose:
        if (e.xexpose.count == 0) {
          DrawScene(&y, NULL);
          DrawPointer(&y);
        }
        break;
      case MotionNotify:
        MovePointer(&y, e.xmotion.x, e.xmotion.y);
        break;
      case ButtonPress:
        if (e.xbutton.button == Button1) Press(&y, e.xbutton.x, e.xbutton.y);
        break;
      case KeyPress: {
        const KeySym key = XLookupKeysym(&e.xkey, 0);
        if (key == XK_space || key == XK_Escape) running = 0;
        break;
      }
      case ClientMessage:
        if ((Atom)e.xclient.data.l[0] == delete_window) running = 0;
        break;
      default:
        break;
    }
    XFlush(d);
  }
  XCloseDisplay(d);
  return 0;
}
