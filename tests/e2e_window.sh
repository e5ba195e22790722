#!/usr/bin/env bash
# End-to-end test of the window: kazmap runs in a real window on a virtual
# X display (Xvfb) and xdotool drives its mouse and keyboard.
#   tests/e2e_window.sh PATH/TO/kazmap
# Exit status 0: passed; 1: failed; 77: skipped, only when Xvfb cannot
# start (CTest reports it as skipped).
set -u

kazmap="$(realpath "$1")"
skip=77
here="$(cd "$(dirname "$0")" && pwd)"
# In sanitizer builds: what the system's libraries keep until exit.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kazmap-e2e-XXXXXX")"
xvfb_pid=""
run_pid=""
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# ---- Without a display ----------------------------------------------------

mkdir "$scratch/nodisplay"
cd "$scratch/nodisplay" || exit 1

# No argument: the usage text on the terminal and no window, so no display
# is needed at all; one English line points to --help.
env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$kazmap" >out 2>err
status=$?
if [ "$status" -eq 0 ] && [ -s out ] && [ "$(wc -l <err)" -eq 1 ] &&
  grep -q -- '--help' err; then
  pass "no argument: usage, no window"
else
  fail "no argument without a display: status $status, stdout '$(cat out)', stderr '$(cat err)'"
fi

# A name but no display: status 2 and one line saying what to do.
env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$kazmap" STAGE1 >out 2>err
status=$?
if [ "$status" -eq 2 ] && [ "$(wc -l <err)" -eq 1 ] &&
   grep -q KAZMAP_SCRIPT err && [ ! -e STAGE1.KAZ ]; then
  pass "no display: status 2, one line"
else
  fail "no display: status $status, stderr '$(cat err)'"
fi

# ---- The virtual display ------------------------------------------------------

for tool in xdotool; do
  command -v "$tool" >/dev/null || {
    fail "$tool is not installed (scripts/deps.sh test installs it)"
    exit 1
  }
done
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (scripts/deps.sh test installs it)"
  exit $skip
fi
# Xvfb picks a free display itself and writes its number once it is ready;
# -noreset keeps the pointer where xdotool put it when no client is left.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$scratch/display" ]; then
  echo "SKIP: Xvfb could not start: $(tail -n 3 "$scratch/xvfb.log")"
  exit $skip
fi
export DISPLAY=":$(head -n 1 "$scratch/display")"
unset WAYLAND_DISPLAY

xdo() { timeout 10 xdotool "$@"; }

# Starts kazmap STAGE1 in a fresh folder with the given scale and sets
# window, win_x, win_y.
start() {
  local scale=$1 folder=$2
  mkdir -p "$folder"
  cd "$folder" || exit 1
  # The host pointer starts away from where the window will be.
  xdo mousemove 1279 1023
  KAZMAP_SCALE=$scale timeout -k 2 40 "$kazmap" STAGE1 >out 2>err &
  run_pid=$!
  window="$(xdo search --sync --onlyvisible --name '^KAZMAP$' | head -n 1)"
  if [ -z "$window" ]; then
    fail "scale $scale: no window appeared ($(cat err))"
    return 1
  fi
  eval "$(xdo getwindowgeometry --shell "$window")"
  win_x=$X
  win_y=$Y
  xdo windowfocus --sync "$window"
  return 0
}

# Waits for kazmap to end; sets status.
finish() {
  wait "$run_pid"
  status=$?
  run_pid=""
}

# The bytes of STAGE1.KAZ for the points given as "x y" words.
expected_file() {
  # The header line: title, file name, note.
  printf '\x81\x6d\x82\x6a\x82\x60\x82\x79\x82\xad\x82\xf1\x81\x6e'
  printf '\x94\xf2\x8d\x73\x8b\xf3\x8a\xd4 STAGE1.KAZ '
  printf '\x81\x69\x88\xea\x8d\x73\x96\xda\x82\xcd\x92\x8d\x8e\xdf\x81\x40'
  printf 'x: 0-511 y: 0-383\x81\x6a\r\n'
  while [ $# -ge 2 ]; do
    printf '\x81\x9c, %d , %d \r\n' "$1" "$2"
    shift 2
  done
}

# ---- Three clicks and the space key, at scale 1 and 2 -----------------------

for scale in 1 2; do
  start "$scale" "$scratch/scale$scale" || continue

  # The program placed the pointer at (240, 173) before the window opened;
  # once the window has focus the host pointer stands there too.
  want_x=$((win_x + 240 * scale))
  want_y=$((win_y + 173 * scale))
  warped=no
  for _ in $(seq 30); do
    eval "$(xdo getmouselocation --shell)"
    if [ "$X" -eq "$want_x" ] && [ "$Y" -eq "$want_y" ]; then
      warped=yes
      break
    fi
    sleep 0.1
  done
  if [ "$warped" = yes ]; then
    pass "scale $scale: host pointer follows the program's set position"
  else
    fail "scale $scale: host pointer at $X,$Y, not at $want_x,$want_y"
  fi

  # Window positions; each maps to the plane pixel position / scale, and
  # the driver keeps the pointer within 0..511 and 0..383.
  points=()
  for pos in "100 50" "300 200" "600 390"; do
    read -r px py <<<"$pos"
    wx=$((px * scale + scale - 1))
    wy=$((py * scale + scale - 1))
    xdo mousemove --window "$window" "$wx" "$wy" click 1
    sleep 0.1
    mx=$((px > 511 ? 511 : px))
    my=$((py > 383 ? 383 : py))
    points+=("$mx" "$my")
  done
  xdo key space
  finish
  if [ "$status" -ne 0 ]; then
    fail "scale $scale: status $status after space ($(cat err))"
    continue
  fi
  expected_file "${points[@]}" >expected.kaz
  if cmp -s expected.kaz STAGE1.KAZ; then
    pass "scale $scale: STAGE1.KAZ holds the three points"
  else
    fail "scale $scale: STAGE1.KAZ differs: $(od -c STAGE1.KAZ 2>&1 | head -n 12)"
  fi
  if grep -qF "STAGE1.KAZができました。" out; then
    pass "scale $scale: closing message on the terminal"
  else
    fail "scale $scale: terminal shows '$(cat out)'"
  fi
done

# ---- A break through the STOP key leaves no file ----------------------------

for stop_key in Pause F12; do
  start 1 "$scratch/break-$stop_key" || continue
  xdo mousemove --window "$window" 50 50 click 1
  sleep 0.1
  xdo key "$stop_key"
  sleep 0.3
  # The break report waits at its key prompt for any key.
  if ! kill -0 "$run_pid" 2>/dev/null; then
    fail "$stop_key: kazmap ended before the key prompt"
  fi
  xdo key Return
  finish
  if [ "$status" -eq 0 ] && [ ! -e STAGE1.KAZ ] && grep -qF "*Break*" out; then
    pass "$stop_key: a break, no file"
  else
    fail "$stop_key: status $status, file $(ls STAGE1.KAZ 2>&1), terminal '$(cat out)', stderr '$(cat err)'"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all window checks passed"
