# What the window's end-to-end tests share (sourced by tests/e2e_*.sh):
# the scratch folder and its clean-up, the checks' tally, a virtual X
# display (Xvfb), kazmap started and ended in it, and waits on states of
# the display (a window there, its pixels changed, a property set, the
# process ended), each with a generous deadline, so that a busy machine
# only makes them slower. Set before sourcing: kazmap, probe.
# shellcheck shell=bash
# (What is set here is for the scripts that source it, and the small
# functions are called through wait_until.)
# shellcheck disable=SC2034,SC2317
: "${kazmap:?}" "${probe:?}"

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
skip=77
# In sanitizer builds: what the system's libraries keep until exit.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
# How long any one wait may take, in seconds.
deadline="${KAZMAP_E2E_DEADLINE:-120}"
export KAZMAP_PROBE_DEADLINE="$deadline"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kazmap-e2e-XXXXXX")"
# The runs' journals stay in the scratch folder, not the user's.
export XDG_STATE_HOME="$scratch/state"
xvfb_pid=""
run_pid=""
wm_pid=""
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  # KAZMAP_E2E_KEEP=1 keeps the scratch folder (grabs, dumps) to look at.
  [ -n "${KAZMAP_E2E_KEEP:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

finish_checks() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all $1 checks passed"
}

# Runs the command until it succeeds or the deadline passes; its status.
# The display tells no event for what these wait on, so they look again
# every few milliseconds.
wait_until() {
  local end=$((SECONDS + deadline))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.02
  done
}

# Starts Xvfb on a free display of the given size and exports DISPLAY; the
# screen's pixels are in $screen. Exits with status 77 when it cannot.
start_display() {
  local size=$1
  if ! command -v xdotool >/dev/null; then
    fail "xdotool is not installed (scripts/deps.sh test installs it)"
    exit 1
  fi
  if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed (scripts/deps.sh test installs it)"
    exit $skip
  fi
  # Xvfb picks a free display itself and writes its number once it is
  # ready; -noreset keeps the pointer where xdotool put it when no client
  # is left; -fbdir: the screen's pixels in a file, for window_probe.
  # E2E_XVFB_OPTIONS: more of Xvfb's options, such as "-extension MIT-SHM"
  # for a display without shared memory.
  local more=()
  read -r -a more <<<"${E2E_XVFB_OPTIONS:-}"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    -fbdir "$scratch" "${more[@]}" 3>"$scratch/display" 2>"$scratch/xvfb.log" &
  xvfb_pid=$!
  display_ready() {
    [ -s "$scratch/display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null
  }
  wait_until display_ready
  if [ ! -s "$scratch/display" ]; then
    echo "SKIP: Xvfb could not start: $(tail -n 3 "$scratch/xvfb.log")"
    exit $skip
  fi
  DISPLAY=":$(head -n 1 "$scratch/display")"
  export DISPLAY
  unset WAYLAND_DISPLAY
  screen="$scratch/Xvfb_screen0"
}

xdo() { timeout "$deadline" xdotool "$@"; }
# "R G B" of a screen pixel.
pixel() { "$probe" pixel "$screen" "$1" "$2"; }

# Starts kazmap in a fresh folder with the words given (options and name)
# and sets window, win_x, win_y, win_w, win_h once its window shows.
# KAZMAP_SCALE comes from the variable `scale` (default 1). The host
# pointer goes away from where the window opens first (a pointer already
# where a test then moves it makes no motion), unless keep_pointer is set.
launch() {
  local folder=$1
  shift
  mkdir -p "$folder"
  cd "$folder" || exit 1
  [ -n "${keep_pointer:-}" ] || xdo mousemove 1279 1023
  KAZMAP_SCALE="${scale:-1}" "$kazmap" "$@" >out 2>err &
  run_pid=$!
  window=""
  found_window() {
    window="$(xdotool search --onlyvisible --name '^KAZMAP' 2>/dev/null |
      head -n 1)"
    [ -n "$window" ] || ! kill -0 "$run_pid" 2>/dev/null
  }
  wait_until found_window
  if [ -z "$window" ]; then
    fail "$*: no window appeared ($(cat err))"
    return 1
  fi
  read_geometry
  return 0
}

# The window's place on the screen and its size (xwininfo's: xdotool's
# place is off by the frame under a window manager).
read_geometry() {
  local info
  info="$(timeout "$deadline" xwininfo -id "$window" 2>/dev/null)" || return 1
  win_x="$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")"
  win_y="$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")"
  win_w="$(sed -n 's/^ *Width: *//p' <<<"$info")"
  win_h="$(sed -n 's/^ *Height: *//p' <<<"$info")"
  [ -n "$win_x" ] && [ -n "$win_h" ]
}

# The editing screen's first frame: the grid's corner is blue.
wait_frame() {
  "$probe" waitpixel "$screen" "$win_x" "$win_y" "0 0 255" >/dev/null
}

# Starts kazmap STAGE1 (with the options given) and waits for the editing
# screen, keyboard focus on the window.
start() {
  local folder=$1
  shift
  launch "$folder" "$@" STAGE1 || return 1
  if ! wait_frame; then
    fail "$*: the editing screen did not show ($(cat err))"
    return 1
  fi
  xdo windowfocus --sync "$window"
  return 0
}

# Waits for kazmap to end; sets status.
finish() {
  ended() { ! kill -0 "$run_pid" 2>/dev/null; }
  if ! wait_until ended; then
    fail "kazmap did not end"
    kill -9 "$run_pid" 2>/dev/null
  fi
  wait "$run_pid"
  status=$?
  run_pid=""
}

# The window pixels of plane pixel (x, y) at the window's scale.
wx() { echo $((win_x + $1 * ${scale:-1})); }
wy() { echo $((win_y + $1 * ${scale:-1})); }

# A grab of a part of the picture (plane coordinates) into a PNG.
grab_plane() {
  local s=${scale:-1}
  "$probe" grab "$screen" "$(wx "$1")" "$(wy "$2")" $(($3 * s)) $(($4 * s)) "$5"
}
# Waits until that part of the picture differs from the grab.
changed_plane() {
  local s=${scale:-1}
  "$probe" waitchange "$screen" "$(wx "$1")" "$(wy "$2")" $(($3 * s)) \
    $(($4 * s)) "$5"
}

# The side panel's status rows: "X= .. Y= .." on row 8, "No. n" on row 10.
position_row=(528 112 112 16)
number_row=(528 144 112 16)

# Moves the pointer to plane position (x, y) and waits until the program
# has read it (its status row shows the new position).
move_plane() {
  local s=${scale:-1}
  grab_plane "${position_row[@]}" "$scratch/row.png"
  xdo mousemove --window "$window" $(($1 * s + s - 1)) $(($2 * s + s - 1))
  changed_plane "${position_row[@]}" "$scratch/row.png" ||
    fail "the program did not read the pointer at $1,$2"
}

# A left click where the pointer is, waiting until the program has taken
# it (the point count changed).
click_here() {
  grab_plane "${number_row[@]}" "$scratch/row.png"
  xdo click 1
  changed_plane "${number_row[@]}" "$scratch/row.png" ||
    fail "the program did not take the click"
}

# A move and a click at plane position (x, y).
click_plane() {
  move_plane "$1" "$2"
  click_here
}

# The bytes of STAGE1.KAZ (or the file named by FILE) for the points given
# as "x y" words.
expected_file() {
  local name=${FILE:-STAGE1.KAZ}
  # The header line: title, file name, note.
  printf '\x81\x6d\x82\x6a\x82\x60\x82\x79\x82\xad\x82\xf1\x81\x6e'
  printf '\x94\xf2\x8d\x73\x8b\xf3\x8a\xd4 %s ' "$name"
  printf '\x81\x69\x88\xea\x8d\x73\x96\xda\x82\xcd\x92\x8d\x8e\xdf\x81\x40'
  printf 'x: 0-511 y: 0-383\x81\x6a\r\n'
  while [ $# -ge 2 ]; do
    printf '\x81\x9c, %d , %d \r\n' "$1" "$2"
    shift 2
  done
}

# The log of INT 33h calls with every mouse reading that repeats the one
# before it left out: as many as the passes the program made while nothing
# came (between a click's press and its release, too), which no two live
# runs share.
readings() {
  awk '$1 == 3 { if ($0 == last) next; last = $0 } { print }' "$1"
}

# Whether two dump folders hold the same run: the files alike, and the
# log of mouse readings alike with repeats of an unchanged reading left
# out. Prints what differs.
same_dumps() {
  local f
  for f in screen.txt graphics.png display.png console.bin state.txt; do
    cmp -s "$1/$f" "$2/$f" || {
      echo "$f"
      return 1
    }
  done
  if ! cmp -s <(readings "$1/int33.log") <(readings "$2/int33.log"); then
    echo "int33.log: $(diff <(readings "$1/int33.log") \
      <(readings "$2/int33.log") | head -n 6 | tr '\n' ' ')"
    return 1
  fi
}

# The window's title, as xdotool reads it.
title_is() { [ "$(xdo getwindowname "$window" 2>/dev/null)" = "$1" ]; }
