// The window front end's decisions, kept apart from SDL so that they can be
// tested on their own: how large the picture is and where it stands in the
// window, how window positions meet the 640 x 400 plane, which PC keys reach
// which PC-98 keys, how input is handed to the machine step by step, and
// when the machine has gone quiet so that the host may sleep.
#ifndef KAZMAP_HOST_WINDOW_LOGIC_H_
#define KAZMAP_HOST_WINDOW_LOGIC_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include "host/script.h"
#include "pc98/keyboard.h"
#include "pc98/machine.h"
#include "pc98/text_plane.h"

namespace kazmap::host {

// ---- Picture size and placement ----

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Rect&) const = default;
};

// The picture at scale 1: the plane's 640 x 400 pixels, or 640 x 480 when
// the rows are stretched to the 4:3 shape of the monitors of the time.
Size BasePicture(bool aspect_4_3);

inline constexpr int kMaxScale = 8;
// Room left below the usable desktop for the window's title bar.
inline constexpr int kTitleBarAllowance = 40;

// The window's scale: `requested` (1..kMaxScale) when set, else (0) the
// largest that fits the usable desktop area with a title bar, at least 1.
int ChooseScale(int requested, Size usable_desktop, bool aspect_4_3);

// Where the picture stands in a window (or screen) of the given size: the
// largest whole multiple of the base picture that fits, centred, the rest
// left as bars; a window smaller than the base picture gets the largest
// picture of the same shape that fits. Empty for an empty window.
Rect PictureRect(Size window, bool aspect_4_3);

// A window position on the plane. Positions on the bars or outside the
// window are clamped to the plane's nearest edge; `inside` tells whether the
// position lies on the picture itself.
struct PlanePoint {
  int x = 0;
  int y = 0;
  bool inside = false;
  bool operator==(const PlanePoint&) const = default;
};
PlanePoint WindowToPlane(const Rect& picture, int window_x, int window_y);

// The window position of plane pixel (x, y): the first window pixel that
// WindowToPlane maps to it (exactly it whenever the picture is at least as
// large as the plane).
struct WindowPoint {
  int x = 0;
  int y = 0;
  bool operator==(const WindowPoint&) const = default;
};
WindowPoint PlaneToWindow(const Rect& picture, int plane_x, int plane_y);

// ---- Keys ----

// The PC keys the window tells apart. Character keys (letters, digits,
// punctuation, space) are one kind, carrying the character they type
// without Shift.
enum class PcKey : std::uint8_t {
  kOther,
  kCharacter,
  kReturn,
  kKeypadEnter,
  kEscape,
  kTab,
  kBackspace,
  kInsert,
  kDelete,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kUp,
  kDown,
  kLeft,
  kRight,
  kF1,  // .. kF12 follow in order
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kPause,
  kPrintScreen,
};

struct PcMods {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

struct PcKeyDown {
  PcKey key = PcKey::kOther;
  char32_t character = 0;  // kCharacter: the character without Shift
  PcMods mods;
  bool repeat = false;  // sent by the key repeat of a held key
};

// What a key press means to the window.
struct KeyAction {
  enum class Kind : std::uint8_t {
    kNone,              // no PC-98 counterpart, or typed text follows
    kKeystroke,         // a PC-98 keystroke
    kToggleFullscreen,  // Alt+Enter
    kScreenshot,        // F11
  };
  Kind kind = Kind::kNone;
  pc98::Keystroke keystroke;
};

// The key table, PC key to PC-98 key (Shift stays SHIFT, Ctrl is CTRL and
// Alt is GRPH):
//   Pause (also Ctrl+Break), F12   STOP
//   PrintScreen                   COPY
//   Home                          HOME/CLR
//   End                           HELP
//   PageDown, PageUp              ROLL UP, ROLL DOWN
//   Insert, Delete                INS, DEL
//   arrows                        arrows
//   F1 .. F10                     f1 .. f10
//   Return, keypad Enter          RETURN
//   Escape, Tab, Backspace        ESC, TAB, BS
// Character keys type through the system's text input; only with Ctrl or
// Alt held does the key press itself give the keystroke (Ctrl+C is 0x03).
// Alt+Enter switches full screen and F11 saves a screenshot; key repeat
// does not repeat those. Every other key is ignored.
KeyAction MapKeyDown(const PcKeyDown& down);

// Text from the system's text input (UTF-8): one keystroke per character,
// its one or two Shift-JIS bytes ("?" for a character without a Shift-JIS
// form). Nothing while Ctrl or Alt is held: those key presses are taken by
// MapKeyDown. Control characters are dropped.
std::vector<pc98::Keystroke> TextKeystrokes(std::string_view utf8,
                                            const PcMods& mods);

// Closing the window is the script's close: CloseKeystroke (host/script.h).

// ---- Input, step by step ----

// Input waiting for the machine. The window gathers its events here and
// hands them over at the machine's steps, in order: moves and keystrokes
// flow on, but a button going down or up ends a step's share, so that every
// press and every release is seen by at least one mouse reading even when a
// quick click brings both in one batch of events.
class InputQueue {
 public:
  void Move(int x, int y);  // plane coordinates
  void Press(int button);
  void Release(int button);
  void Key(const pc98::Keystroke& k);
  void Close();  // the window was closed

  // Releases every button the queue last pressed (the window lost the
  // mouse while buttons were down).
  void ReleaseAll();

  bool empty() const { return items_.empty(); }

  // One step's share. Keystrokes go to the keyboard buffer as they come
  // (a full buffer loses them, as the hardware's does). Returns true when
  // the machine received something that can change it: a position it did
  // not have, a button change, a keystroke.
  bool Deliver(pc98::Machine& machine);

 private:
  struct Item {
    enum class Kind : std::uint8_t { kMove, kPress, kRelease, kKey, kClose };
    Kind kind;
    int a = 0, b = 0;  // kMove: x, y; kPress, kRelease: button
    pc98::Keystroke key;
  };
  std::deque<Item> items_;
  int buttons_down_ = 0;  // bit n: button n as the queue leaves it
};

// ---- Going quiet ----

// What of the machine's state a step can see change: what the display
// shows, the keys waiting and the redirected standard input read.
class ChangeTracker {
 public:
  // Compares the machine with the last call. The first call reports both
  // as changed.
  struct Changes {
    bool picture = false;  // a plane, the palette or the pointer
    bool other = false;    // keys waiting, standard input read
  };
  Changes Update(const pc98::Machine& m);
  // The next Update reports the picture as changed.
  void Invalidate() { valid_ = false; }

 private:
  bool valid_ = false;
  std::uint64_t graphics_generation_ = 0;
  std::uint64_t text_generation_ = 0;
  std::vector<pc98::Cell> cells_;
  int pointer_x_ = 0, pointer_y_ = 0;
  bool pointer_shown_ = false;
  std::size_t keys_waiting_ = 0;
  std::size_t input_read_ = 0;
};

// Counts the consecutive steps that brought nothing new. The program polls
// without pause; once a whole pass of its loop has gone by without input
// and without change, the next passes will be the same, and the host may
// wait for input instead of running them.
class IdleCounter {
 public:
  static constexpr int kQuietSteps = 2;
  void Observe(bool something_new) { quiet_ = something_new ? 0 : quiet_ + 1; }
  bool idle() const { return quiet_ >= kQuietSteps; }
  void Reset() { quiet_ = 0; }

 private:
  int quiet_ = 0;
};

}  // namespace kazmap::host

#endif  // KAZMAP_HOST_WINDOW_LOGIC_H_
