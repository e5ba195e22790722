// The package's icon as a PNG, drawn from packaging/kazmap.svg at build
// time (no bytes when the build had no SVG renderer); the window shows it.
#ifndef KAZMAP_RUN_WINDOW_ICON_H_
#define KAZMAP_RUN_WINDOW_ICON_H_

#include <cstddef>

namespace kazmap::host {

extern const unsigned char kWindowIconPng[];
extern const std::size_t kWindowIconPngSize;

}  // namespace kazmap::host

#endif  // KAZMAP_RUN_WINDOW_ICON_H_
