// What the window's end-to-end test asks of the X display beside xdotool:
//   window_probe close WINDOW              the window manager's close
//                                          (WM_DELETE_WINDOW)
//   window_probe grab FBFILE X Y W H OUT   a part of an Xvfb screen (its
//                                          -fbdir file) as a PNG
//   window_probe pixel FBFILE X Y          one pixel: "R G B"
//   window_probe solid W H R G B OUT       a PNG of one colour
//   window_probe sharp FRAME.png SHOWN.png whether SHOWN is FRAME at
//                                          another size, as the sharp filter
//                                          draws it: each pixel the average
//                                          of what it covers, to 2 steps
//   window_probe waitpixel FBFILE X Y "R G B" [not]
//                                          waits until the pixel is (or,
//                                          with not, is no longer) R G B
//   window_probe waitchange FBFILE X Y W H BEFORE.png
//                                          waits until the part differs
//                                          from BEFORE (a grab of it)
//   window_probe ping WINDOW               sends the window manager's ping
//                                          (_NET_WM_PING) and waits for the
//                                          window's answer
// The waits give up after KAZMAP_PROBE_DEADLINE seconds (default 60) and
// print what they last saw.
// Exit status 0 when it did or held, 1 when not, 2 for a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "hostfs/png_reader.h"
#include "hostfs/png_writer.h"
#include "tests/support/picture_check.h"
#include "xwd_frame.h"

namespace {

using kazmap::host::Image;
namespace pc98 = kazmap::pc98;

int Close(const char* id) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::cerr << "window_probe: no display\n";
    return 1;
  }
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<Window>(std::strtoul(id, nullptr, 0));
  e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] =
      static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, e.xclient.window, False, NoEventMask, &e);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}

bool ReadPng(const std::string& path, Image* image) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  std::string error;
  if (!kazmap::host::DecodePng(bytes, path, image, &error)) {
    std::cerr << "window_probe: " << error << "\n";
    return false;
  }
  return true;
}

int Grab(char** argv, bool one_pixel) {
  XwdFrame frame;
  if (XwdOpen(argv[0], &frame) != 0) return 1;
  XwdRect r;
  r.x = static_cast<uint32_t>(std::atoi(argv[1]));
  r.y = static_cast<uint32_t>(std::atoi(argv[2]));
  r.width = one_pixel ? 1 : static_cast<uint32_t>(std::atoi(argv[3]));
  r.height = one_pixel ? 1 : static_cast<uint32_t>(std::atoi(argv[4]));
  if (!XwdContains(&frame, r)) {
    std::cerr << "window_probe: the part is not on the screen\n";
    XwdClose(&frame);
    return 1;
  }
  if (one_pixel) {
    const uint32_t p = XwdPixel(&frame, r.x, r.y);
    std::printf("%u %u %u\n", p >> 16 & 255, p >> 8 & 255, p & 255);
    XwdClose(&frame);
    return 0;
  }
  Image image(kazmap::host::PixelFormat::kRgb8);
  image.Reset(static_cast<int>(r.width), static_cast<int>(r.height));
  for (uint32_t y = 0; y < r.height; ++y) {
    for (uint32_t x = 0; x < r.width; ++x) {
      const uint32_t p = XwdPixel(&frame, r.x + x, r.y + y);
      std::uint8_t* q =
          image.data() + y * static_cast<uint32_t>(image.stride()) + x * 3;
      q[0] = static_cast<std::uint8_t>(p >> 16);
      q[1] = static_cast<std::uint8_t>(p >> 8);
      q[2] = static_cast<std::uint8_t>(p);
    }
  }
  XwdClose(&frame);
  std::string error;
  if (!kazmap::host::WritePng(argv[5], image, &error)) {
    std::cerr << "window_probe: " << error << "\n";
    return 1;
  }
  return 0;
}

// The deadline of a wait.
std::chrono::steady_clock::time_point Deadline() {
  const char* seconds = std::getenv("KAZMAP_PROBE_DEADLINE");
  const int s = seconds != nullptr ? std::atoi(seconds) : 60;
  return std::chrono::steady_clock::now() +
         std::chrono::seconds(s > 0 ? s : 60);
}

bool Passed(std::chrono::steady_clock::time_point deadline) {
  return std::chrono::steady_clock::now() >= deadline;
}

// A short pause between two looks at the screen: the framebuffer file
// changes under the map without any event to wait for.
void Nap() {
  timespec t{0, 10 * 1000 * 1000};
  nanosleep(&t, nullptr);
}

int WaitPixel(char** argv, bool until_not) {
  XwdFrame frame;
  if (XwdOpen(argv[0], &frame) != 0) return 1;
  const auto x = static_cast<uint32_t>(std::atoi(argv[1]));
  const auto y = static_cast<uint32_t>(std::atoi(argv[2]));
  unsigned r = 0, g = 0, b = 0;
  if (std::sscanf(argv[3], "%u %u %u", &r, &g, &b) != 3 ||
      !XwdContains(&frame, XwdRect{x, y, 1, 1})) {
    XwdClose(&frame);
    return 2;
  }
  const uint32_t want = r << 16 | g << 8 | b;
  const auto deadline = Deadline();
  uint32_t p = 0;
  for (;;) {
    p = XwdPixel(&frame, x, y) & 0xFFFFFF;
    if ((p == want) != until_not) break;
    if (Passed(deadline)) {
      std::printf("%u %u %u\n", p >> 16 & 255, p >> 8 & 255, p & 255);
      XwdClose(&frame);
      return 1;
    }
    Nap();
  }
  XwdClose(&frame);
  return 0;
}

int WaitChange(char** argv) {
  Image before;
  if (!ReadPng(argv[5], &before)) return 1;
  XwdFrame frame;
  if (XwdOpen(argv[0], &frame) != 0) return 1;
  XwdRect r;
  r.x = static_cast<uint32_t>(std::atoi(argv[1]));
  r.y = static_cast<uint32_t>(std::atoi(argv[2]));
  r.width = static_cast<uint32_t>(std::atoi(argv[3]));
  r.height = static_cast<uint32_t>(std::atoi(argv[4]));
  if (!XwdContains(&frame, r) || before.width() != static_cast<int>(r.width) ||
      before.height() != static_cast<int>(r.height)) {
    std::cerr << "window_probe: the part and the picture do not match\n";
    XwdClose(&frame);
    return 2;
  }
  const auto deadline = Deadline();
  for (;;) {
    for (uint32_t y = 0; y < r.height; ++y) {
      for (uint32_t x = 0; x < r.width; ++x) {
        const uint32_t p = XwdPixel(&frame, r.x + x, r.y + y);
        const pc98::Rgb was =
            before.At(static_cast<int>(x), static_cast<int>(y));
        if ((p >> 16 & 255) != was.r || (p >> 8 & 255) != was.g ||
            (p & 255) != was.b) {
          XwdClose(&frame);
          return 0;
        }
      }
    }
    if (Passed(deadline)) {
      XwdClose(&frame);
      return 1;
    }
    Nap();
  }
}

// The window manager's ping: a client message to the window, which a
// window that answers its events sends back to the root window.
int Ping(const char* id) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::cerr << "window_probe: no display\n";
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  const auto window = static_cast<Window>(std::strtoul(id, nullptr, 0));
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
  const long stamp = 12345;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(ping);
  e.xclient.data.l[1] = stamp;
  e.xclient.data.l[2] = static_cast<long>(window);
  XSendEvent(display, window, False, NoEventMask, &e);
  XFlush(display);
  const auto deadline = Deadline();
  int status = 1;
  while (status != 0 && !Passed(deadline)) {
    while (XPending(display) > 0) {
      XEvent got;
      XNextEvent(display, &got);
      if (got.type == ClientMessage && got.xclient.message_type == protocols &&
          static_cast<Atom>(got.xclient.data.l[0]) == ping &&
          got.xclient.data.l[1] == stamp &&
          static_cast<Window>(got.xclient.data.l[2]) == window) {
        status = 0;
      }
    }
    if (status == 0) break;
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    poll(&p, 1, 100);
  }
  XCloseDisplay(display);
  return status;
}

int Sharp(const char* frame_path, const char* shown_path) {
  Image frame, shown;
  if (!ReadPng(frame_path, &frame) || !ReadPng(shown_path, &shown)) return 1;
  const kazmap::testing::Deviation d =
      kazmap::testing::AreaAverageDeviation(frame, shown);
  std::printf("largest deviation %d at %d,%d\n", d.worst, d.x, d.y);
  return d.worst <= 2 ? 0 : 1;
}

int Solid(char** argv) {
  Image image(kazmap::host::PixelFormat::kRgb8);
  image.Reset(std::atoi(argv[0]), std::atoi(argv[1]));
  for (int i = 0; i < image.width() * image.height(); ++i) {
    for (int c = 0; c < 3; ++c) {
      image.data()[i * 3 + c] =
          static_cast<std::uint8_t>(std::atoi(argv[2 + c]));
    }
  }
  std::string error;
  if (!kazmap::host::WritePng(argv[5], image, &error)) {
    std::cerr << "window_probe: " << error << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "close" && argc == 3) return Close(argv[2]);
  if (command == "grab" && argc == 8) return Grab(argv + 2, false);
  if (command == "pixel" && argc == 5) return Grab(argv + 2, true);
  if (command == "sharp" && argc == 4) return Sharp(argv[2], argv[3]);
  if (command == "solid" && argc == 8) return Solid(argv + 2);
  if (command == "waitpixel" && (argc == 6 || argc == 7)) {
    return WaitPixel(argv + 2, argc == 7 && std::strcmp(argv[6], "not") == 0);
  }
  if (command == "waitchange" && argc == 8) return WaitChange(argv + 2);
  if (command == "ping" && argc == 3) return Ping(argv[2]);
  std::cerr
      << "usage: window_probe close WINDOW | grab FBFILE X Y W H OUT | "
         "pixel FBFILE X Y | solid W H R G B OUT | sharp FRAME.png SHOWN.png "
         "| waitpixel FBFILE X Y 'R G B' [not] | waitchange FBFILE X Y W H "
         "BEFORE.png | ping WINDOW\n";
  return 2;
}
