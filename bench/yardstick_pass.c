/* The floor beneath the capture loop's figures in bench/all.sh: the work
 * one pass of the capture loop must do, written in plain C over a text
 * plane of cells, so that build/bench_capture_loop's instructions a pass
 * can be read against it (both counted by callgrind).
 *
 * A pass reads the mouse (the host's step: with `moving` the pointer goes
 * to a new place, clamped to the grid, and its old and new boxes are
 * recorded as changed), writes the two status rows, "No." and the count at
 * row 10, column 67, and "X=" and "Y=" with the coordinates at row 8,
 * column 67, numbers in the program's form (a sign place, the digits, a
 * space), into the cells, recording the cells that change, and polls the
 * keyboard buffer for a key. With `skip` a row whose values are those it
 * was last written with is passed over: the same cells, less work.
 *
 *   yardstick_pass [PASSES] [still|moving] [skip]
 *
 * Prints the status rows as they end and the changed area, so that the
 * work cannot be left out. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
  kColumns = 80,
  kRows = 25,
  kCellWidth = 8,
  kCellHeight = 16,
  kPointerSize = 16,
  kKeyBuffer = 16,
  kWhite = 7,
};

/* The text plane's cells, one 16-bit word each: the character code in the
 * low byte, the attribute in the high byte (the colour, and for a
 * double-byte character which half the cell holds, in its top bits). */
static uint16_t cells[kRows * kColumns];

/* A single-byte character in white, as a cell holds it. */
static uint16_t White(char c) { return (uint16_t)((uint8_t)c | kWhite << 8); }

typedef struct {
  int x0, y0, x1, y1; /* the changed area; empty when x1 <= x0 */
} Damage;

typedef struct {
  int x, y, buttons;
  int min_x, min_y, max_x, max_y;
  int shown;
} Mouse;

static Damage damage;
static Mouse mouse = {240, 173, 0, 0, 0, 511, 383, 1};
static uint8_t keys[kKeyBuffer];
static unsigned key_head, key_tail;
static long long step;
static int moving;

static void AddDamage(int x, int y, int w, int h) {
  if (damage.x1 <= damage.x0) {
    damage = (Damage){x, y, x + w, y + h};
    return;
  }
  if (x < damage.x0) damage.x0 = x;
  if (y < damage.y0) damage.y0 = y;
  if (x + w > damage.x1) damage.x1 = x + w;
  if (y + h > damage.y1) damage.y1 = y + h;
}

static int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : v > hi ? hi : v;
}

/* The host's step and the driver's status call: kept out of line, as the
 * program reaches its machine through a call. */
__attribute__((noinline)) static void ReadMouse(int* x, int* y, int* buttons) {
  ++step;
  if (moving) {
    const int i = (int)(step % 97);
    const int nx = Clamp(100 + 3 * i, mouse.min_x, mouse.max_x);
    const int ny = Clamp(50 + 2 * i, mouse.min_y, mouse.max_y);
    if (nx != mouse.x || ny != mouse.y) {
      if (mouse.shown) {
        AddDamage(mouse.x, mouse.y, kPointerSize, kPointerSize);
        AddDamage(nx, ny, kPointerSize, kPointerSize);
      }
      mouse.x = nx;
      mouse.y = ny;
    }
  }
  *x = mouse.x;
  *y = mouse.y;
  *buttons = mouse.buttons;
}

__attribute__((noinline)) static int PollKey(void) {
  if (key_head == key_tail) return -1;
  const int key = keys[key_tail % kKeyBuffer];
  ++key_tail;
  return key;
}

/* The pairs of digits 00 to 99 as two white cells each, in the order they
 * stand in memory, so that a pair is put with one store. */
static uint32_t pair_cells[100];

static void MakePairCells(void) {
  for (int i = 0; i < 100; ++i) {
    const uint16_t pair[2] = {White((char)('0' + i / 10)),
                              White((char)('0' + i % 10))};
    memcpy(&pair_cells[i], pair, sizeof pair);
  }
}

static void PutPair(uint16_t* out, unsigned pair) {
  memcpy(out, &pair_cells[pair], sizeof pair_cells[pair]);
}

/* Puts a number as the program prints it, a sign place, the digits and a
 * space, as white cells at out; the cells put. The program's numbers are
 * 16-bit: five digits at most. */
static int PutNumber(uint16_t* out, int value) {
  unsigned u = value < 0 ? 0u - (unsigned)value : (unsigned)value;
  out[0] = White(value < 0 ? '-' : ' ');
  int digits;
  if (u < 10) {
    out[1] = White((char)('0' + u));
    digits = 1;
  } else if (u < 100) {
    PutPair(out + 1, u);
    digits = 2;
  } else if (u < 1000) {
    out[1] = White((char)('0' + u / 100));
    PutPair(out + 2, u % 100);
    digits = 3;
  } else if (u < 10000) {
    PutPair(out + 1, u / 100);
    PutPair(out + 3, u % 100);
    digits = 4;
  } else {
    out[1] = White((char)('0' + u / 10000));
    PutPair(out + 2, u / 100 % 100);
    PutPair(out + 4, u % 100);
    digits = 5;
  }
  out[digits + 1] = White(' ');
  return digits + 2;
}

static int PutText(uint16_t* out, const char* text, int count) {
  for (int i = 0; i < count; ++i) out[i] = White(text[i]);
  return count;
}

/* Writes a row's cells from (row, col) on; when any differs, all of them
 * are recorded as changed. */
static void WriteCells(int row, int col, const uint16_t* want, int count) {
  uint16_t* cell = cells + (row - 1) * kColumns + (col - 1);
  const size_t bytes = (size_t)count * sizeof *cell;
  if (memcmp(cell, want, bytes) == 0) return;
  memcpy(cell, want, bytes);
  AddDamage((col - 1) * kCellWidth, (row - 1) * kCellHeight, count * kCellWidth,
            kCellHeight);
}

static int last_count = -1, last_x = -1, last_y = -1;

static void StatusRows(int count, int x, int y, int skip) {
  uint16_t want[32];
  if (!skip || count != last_count) {
    int n = PutText(want, "No.", 3);
    n += PutNumber(want + n, count);
    WriteCells(10, 67, want, n);
    last_count = count;
  }
  if (!skip || x != last_x || y != last_y) {
    int n = PutText(want, "X=", 2);
    n += PutNumber(want + n, x);
    n += PutText(want + n, "Y=", 2);
    n += PutNumber(want + n, y);
    WriteCells(8, 67, want, n);
    last_x = x;
    last_y = y;
  }
}

int main(int argc, char** argv) {
  const long long passes = argc > 1 ? atoll(argv[1]) : 5000000;
  moving = argc > 2 && strcmp(argv[2], "moving") == 0;
  const int skip = argc > 3 && strcmp(argv[3], "skip") == 0;
  if (passes < 1 || argc > 4 ||
      (argc > 2 && !moving && strcmp(argv[2], "still") != 0) ||
      (argc > 3 && !skip)) {
    fprintf(stderr, "usage: %s [PASSES] [still|moving] [skip]\n", argv[0]);
    return 2;
  }
  for (int i = 0; i < kRows * kColumns; ++i) cells[i] = White(' ');
  MakePairCells();
  const int count = 0;
  for (long long pass = 0; pass < passes; ++pass) {
    int x, y, buttons;
    ReadMouse(&x, &y, &buttons);
    StatusRows(count + 1, x, y, skip);
    if (PollKey() == ' ') break;
    (void)buttons;
  }
  char row[2][15];
  for (int r = 0; r < 2; ++r) {
    for (int i = 0; i < 14; ++i) {
      row[r][i] = (char)(cells[(r == 0 ? 7 : 9) * kColumns + 66 + i] & 0xFF);
    }
    row[r][14] = '\0';
  }
  printf("%lld passes, pointer %s%s: \"%s\" \"%s\", changed %d,%d-%d,%d\n",
         passes, moving ? "moving" : "still",
         skip ? ", unchanged rows skipped" : "", row[0], row[1], damage.x0,
         damage.y0, damage.x1, damage.y1);
  return 0;
}
