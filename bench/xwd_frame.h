/* The screen of an Xvfb started with -fbdir, read through its framebuffer
 * file: an XWD image (a big-endian header, a colour map of 12-byte entries,
 * then the pixels) that the server keeps mapped and writes as it draws.
 * Mapping the file shows each pixel the moment the server stores it, so the
 * window tools can time what a program puts on the screen without asking the
 * program or the server. Only 32 bits per pixel (depth 24) is read: blue,
 * green, red, unused. */
#ifndef KAZMAP_BENCH_XWD_FRAME_H_
#define KAZMAP_BENCH_XWD_FRAME_H_

#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

typedef struct {
  const volatile uint8_t* pixels; /* the first pixel of the first line */
  uint32_t width, height, line_bytes;
  const void* map;
  size_t map_size;
} XwdFrame;

typedef struct {
  uint32_t x, y, width, height;
} XwdRect;

static inline uint32_t XwdWord(const uint8_t* at) {
  return (uint32_t)at[0] << 24 | (uint32_t)at[1] << 16 | (uint32_t)at[2] << 8 |
         (uint32_t)at[3];
}

/* Maps the framebuffer file at path; 0 on success, otherwise -1 after a line
 * on standard error saying why. */
static inline int XwdOpen(const char* path, XwdFrame* frame) {
  memset(frame, 0, sizeof *frame);
  const int fd = open(path, O_RDONLY);
  if (fd < 0) {
    perror(path);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size < 100) {
    fprintf(stderr, "%s: not an XWD framebuffer file\n", path);
    close(fd);
    return -1;
  }
  const size_t size = (size_t)st.st_size;
  void* map = mmap(NULL, size, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) {
    perror(path);
    return -1;
  }
  const uint8_t* h = (const uint8_t*)map;
  const uint32_t header_size = XwdWord(h + 0);
  const uint32_t bits_per_pixel = XwdWord(h + 44);
  const uint32_t line_bytes = XwdWord(h + 48);
  const uint32_t colours = XwdWord(h + 76);
  const uint32_t width = XwdWord(h + 16);
  const uint32_t height = XwdWord(h + 20);
  const uint64_t pixels_at = (uint64_t)header_size + (uint64_t)colours * 12u;
  if (bits_per_pixel != 32 || line_bytes < width * 4u || pixels_at % 4u != 0 ||
      line_bytes % 4u != 0 ||
      pixels_at + (uint64_t)line_bytes * height > size) {
    fprintf(stderr,
            "%s: an XWD image of %u bits per pixel, %ux%u, is not a depth-24 "
            "Xvfb screen\n",
            path, bits_per_pixel, width, height);
    munmap(map, size);
    return -1;
  }
  frame->pixels = (const volatile uint8_t*)h + pixels_at;
  frame->width = width;
  frame->height = height;
  frame->line_bytes = line_bytes;
  frame->map = map;
  frame->map_size = size;
  return 0;
}

static inline void XwdClose(XwdFrame* frame) {
  if (frame->map != NULL) munmap((void*)frame->map, frame->map_size);
  frame->map = NULL;
}

static inline int XwdContains(const XwdFrame* frame, XwdRect r) {
  return r.width > 0 && r.height > 0 && r.x < frame->width &&
         r.y < frame->height && r.width <= frame->width - r.x &&
         r.height <= frame->height - r.y;
}

/* The pixel at (x, y) as 0xRRGGBB. */
static inline uint32_t XwdPixel(const XwdFrame* frame, uint32_t x, uint32_t y) {
  const volatile uint8_t* p =
      frame->pixels + (size_t)y * frame->line_bytes + (size_t)x * 4u;
  return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | (uint32_t)p[0];
}

/* The first 32-bit pixel of line y of the rectangle. */
static inline const volatile uint32_t* XwdLine(const XwdFrame* frame, XwdRect r,
                                               uint32_t y) {
  return (const volatile uint32_t*)(frame->pixels +
                                    (size_t)(r.y + y) * frame->line_bytes +
                                    (size_t)r.x * 4u);
}

/* Copies the rectangle's pixels to copy (r.width * r.height of them). */
static inline void XwdCopy(const XwdFrame* frame, XwdRect r, uint32_t* copy) {
  for (uint32_t y = 0; y < r.height; ++y) {
    const volatile uint32_t* src = XwdLine(frame, r, y);
    uint32_t* dst = copy + (size_t)y * r.width;
    for (uint32_t i = 0; i < r.width; ++i) dst[i] = src[i];
  }
}

/* Whether the rectangle still shows what copy holds. */
static inline int XwdSame(const XwdFrame* frame, XwdRect r,
                          const uint32_t* copy) {
  for (uint32_t y = 0; y < r.height; ++y) {
    const volatile uint32_t* src = XwdLine(frame, r, y);
    const uint32_t* old = copy + (size_t)y * r.width;
    for (uint32_t i = 0; i < r.width; ++i) {
      if (src[i] != old[i]) return 0;
    }
  }
  return 1;
}

static inline double XwdNowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

#endif /* KAZMAP_BENCH_XWD_FRAME_H_ */
