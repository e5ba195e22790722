// The package's icon, drawn from packaging/kazmap.svg and decoded at build
// time (tools/icongen.cpp): kWindowIconWidth x kWindowIconHeight opaque
// RGBA pixels, rows top to bottom, none (0 x 0) when the build had no SVG
// renderer; the window shows it.
#ifndef KAZMAP_RUN_WINDOW_ICON_H_
#define KAZMAP_RUN_WINDOW_ICON_H_

namespace kazmap::host {

extern const int kWindowIconWidth;
extern const int kWindowIconHeight;
extern const unsigned char kWindowIconRgba[];

}  // namespace kazmap::host

#endif  // KAZMAP_RUN_WINDOW_ICON_H_
