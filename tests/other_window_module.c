/* A window module of another build, for tests/window_module.sh: its table
 * has the entry and the layout of this build's, but another version of the
 * table (the digest of another header), so kazmap must refuse it before it
 * calls anything. Written in C, as any module may be. */
#include "window/window_module.h"

static const struct KazmapWindowModule kOther = {
    .abi = KAZMAP_WINDOW_MODULE_ABI ^ 1u};

__attribute__((visibility("default"))) const struct KazmapWindowModule*
kazmap_window_module(void) {
  return &kOther;
}
