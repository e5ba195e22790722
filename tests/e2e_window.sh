#!/usr/bin/env bash
# End-to-end test of the window: kazmap runs in a real window on a virtual
# X display (Xvfb) and xdotool drives its mouse and keyboard; window_probe
# (tests/window_probe.cpp) closes the window as a window manager does and
# reads the screen's pixels from Xvfb's framebuffer file.
#   tests/e2e_window.sh PATH/TO/kazmap PATH/TO/window_probe
# Exit status 0: passed; 1: failed; 77: skipped, only when Xvfb cannot
# start (CTest reports it as skipped).
set -u

kazmap="$(realpath "$1")"
probe="$(realpath "$2")"
skip=77
here="$(cd "$(dirname "$0")" && pwd)"
# In sanitizer builds: what the system's libraries keep until exit.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kazmap-e2e-XXXXXX")"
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

command -v xdotool >/dev/null || {
  fail "xdotool is not installed (scripts/deps.sh test installs it)"
  exit 1
}
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed (scripts/deps.sh test installs it)"
  exit $skip
fi
# Xvfb picks a free display itself and writes its number once it is ready;
# -noreset keeps the pointer where xdotool put it when no client is left.
# -fbdir: the screen's pixels in a file, for window_probe.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
  -fbdir "$scratch" 3>"$scratch/display" 2>"$scratch/xvfb.log" &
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
DISPLAY=":$(head -n 1 "$scratch/display")"
export DISPLAY
unset WAYLAND_DISPLAY

xdo() { timeout 10 xdotool "$@"; }
screen="$scratch/Xvfb_screen0"
# "R G B" of a screen pixel.
pixel() { "$probe" pixel "$screen" "$1" "$2"; }

# Starts kazmap STAGE1 in a fresh folder with the given scale (and the
# options after the folder) and sets window, win_x, win_y.
start() {
  local scale=$1 folder=$2
  shift 2
  mkdir -p "$folder"
  cd "$folder" || exit 1
  # The host pointer starts away from where the window will be.
  xdo mousemove 1279 1023
  KAZMAP_SCALE=$scale timeout -k 2 40 "$kazmap" "$@" STAGE1 >out 2>err &
  run_pid=$!
  window="$(xdo search --sync --onlyvisible --name '^KAZMAP' | head -n 1)"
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

  # The title names the file the program will write.
  title="$(xdo getwindowname "$window")"
  if [ "$title" = "KAZMAP — STAGE1.KAZ" ]; then
    pass "scale $scale: the title names STAGE1.KAZ"
  else
    fail "scale $scale: the title is '$title'"
  fi
  # The program placed the pointer at (240, 173) before the window opened;
  # the host pointer, away from the window, is not pulled into it.
  sleep 0.5
  eval "$(xdo getmouselocation --shell)"
  if [ "$X" -eq 1279 ] && [ "$Y" -eq 1023 ]; then
    pass "scale $scale: the host pointer stays where it was"
  else
    fail "scale $scale: the host pointer was moved to $X,$Y"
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

# ---- A scale too large for the screen ------------------------------------------

# 1920 x 1200 does not fit 1280 x 1024: scale 2, and one line saying so.
start 3 "$scratch/too-large" || true
if [ -n "$window" ]; then
  eval "$(xdo getwindowgeometry --shell "$window")"
  if [ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 800 ] &&
     [ "$(wc -l <err)" -eq 1 ] && grep -q 'opens at scale 2' err; then
    pass "scale 3 on 1280 x 1024: scale 2, one line"
  else
    fail "scale 3 on 1280 x 1024: ${WIDTH}x$HEIGHT, stderr '$(cat err)'"
  fi
  xdo key space
  finish
fi

# ---- Closing the window asks first while the program edits --------------------

# The question's box: "ID WIDTHxHEIGHT+X+Y", or nothing while none shows.
question() {
  xwininfo -root -tree | grep 'not saved' | head -n 1 |
    sed -n 's/^ *\(0x[0-9a-f]*\) .* \([0-9]*x[0-9]*+[0-9]*+[0-9]*\) .*/\1 \2/p'
}
wait_question() {
  for _ in $(seq 50); do
    [ -n "$(question)" ] && return 0
    sleep 0.1
  done
  return 1
}
start 1 "$scratch/close"
xdo mousemove --window "$window" 100 50 click 1
sleep 0.1
"$probe" close "$window"
if wait_question; then
  pass "close while editing: the question shows"
  # Escape (and Return) keep editing.
  read -r box _ <<<"$(question)"
  xdo windowfocus --sync "$box"
  xdo key Escape
  sleep 0.5
  if [ -z "$(question)" ] && kill -0 "$run_pid" 2>/dev/null; then
    pass "Keep editing: the program goes on"
  else
    fail "Keep editing: box '$(question)', stderr '$(cat err)'"
  fi
  xdo mousemove --window "$window" 300 200 click 1
  sleep 0.1
  "$probe" close "$window"
  wait_question
  # Break without saving: the right-hand button.
  read -r _ geometry <<<"$(question)"
  IFS='x+' read -r bw bh bx by <<<"$geometry"
  xdo mousemove $((bx + bw / 2 + 30)) $((by + bh - 27)) click 1
  sleep 0.5
  # At the break's key prompt closing is the keystroke: no question.
  "$probe" close "$window"
  finish
  if [ "$status" -eq 0 ] && [ ! -e STAGE1.KAZ ] && grep -qF "*Break*" out &&
     grep -qF "No. 3" out; then
    pass "Break without saving, then close at the key prompt: a break, no file"
  else
    fail "break by closing: status $status, file $(ls STAGE1.KAZ 2>&1), terminal '$(cat out)', stderr '$(cat err)'"
  fi
else
  fail "close while editing: no question ($(cat err))"
  finish
fi

# ---- The sharp filter at an odd window size ---------------------------------------

# Grabs the picture of the window as it stands (window-relative place and
# size) into a PNG.
grab_picture() {
  eval "$(xdo getwindowgeometry --shell "$window")"
  "$probe" grab "$screen" $((X + $1)) $((Y + $2)) "$3" "$4" "$5"
}
start 1 "$scratch/sharp" --filter sharp
xdo mousemove --window "$window" 200 100 click 1
sleep 0.1
xdo mousemove 1279 1023
sleep 0.5
# At 640 x 400 the picture is the plane pixel for pixel: the whole-scale
# picture to compare with.
grab_picture 0 0 640 400 whole.png
xdo windowmove "$window" 0 0
xdo windowsize "$window" 1001 701
sleep 1
# 1001 x 701 shows it at 1001 x 625, centred: 38 rows of bar above.
if grab_picture 0 38 1001 625 odd.png && "$probe" sharp whole.png odd.png >sharp.txt; then
  pass "sharp at 1001 x 701: every row and column shows ($(cat sharp.txt))"
else
  fail "sharp at 1001 x 701: $(cat sharp.txt 2>&1)"
fi
xdo windowfocus --sync "$window"
xdo key space
finish

# ---- The underlay and the path, and the dumps without them --------------------

# A 512 x 384 picture of one colour (200, 100, 50), pixel for pixel.
"$probe" solid 512 384 200 100 50 "$scratch/stage.png"
# The same clicks with and without; the dumps and the file must not differ.
for run in plain comforts; do
  if [ "$run" = plain ]; then
    start 1 "$scratch/$run" --dump "$scratch/$run/dumps"
  else
    start 1 "$scratch/$run" --dump "$scratch/$run/dumps" \
      --underlay "$scratch/stage.png" --path
  fi
  # The move, the press and the release apart, so that each comes at a
  # reading of its own in both runs.
  for pos in "100 50" "300 50" "300 200"; do
    read -r px py <<<"$pos"
    xdo mousemove --window "$window" "$px" "$py"
    sleep 0.1
    xdo mousedown 1
    sleep 0.1
    xdo mouseup 1
    sleep 0.1
  done
  sleep 0.3
  if [ "$run" = comforts ]; then
    # A black cell of the grid shows the underlay; Ctrl+F11 hides it.
    cell="$(pixel $((win_x + 50)) $((win_y + 30)))"
    xdo key ctrl+F11
    sleep 0.3
    hidden="$(pixel $((win_x + 50)) $((win_y + 30)))"
    xdo key ctrl+F11
    sleep 0.3
    again="$(pixel $((win_x + 50)) $((win_y + 30)))"
    if [ "$cell" = "200 100 50" ] && [ "$hidden" = "0 0 0" ] &&
       [ "$again" = "200 100 50" ]; then
      pass "underlay: shows in a black cell, hides and shows again"
    else
      fail "underlay: '$cell', hidden '$hidden', again '$again'"
    fi
    # Between the first two points the path's line; Shift+F11 hides it.
    line="$(pixel $((win_x + 200)) $((win_y + 50)))"
    xdo key shift+F11
    sleep 0.3
    hidden="$(pixel $((win_x + 200)) $((win_y + 50)))"
    xdo key shift+F11
    sleep 0.3
    again="$(pixel $((win_x + 200)) $((win_y + 50)))"
    if [ "$line" = "255 0 0" ] && [ "$hidden" = "200 100 50" ] &&
       [ "$again" = "255 0 0" ]; then
      pass "path: the line shows, hides and shows again"
    else
      fail "path: '$line', hidden '$hidden', again '$again'"
    fi
    # Scroll Lock saves the picture; the title names it for a moment.
    xdo key Scroll_Lock
    sleep 0.3
    title="$(xdo getwindowname "$window")"
    sleep 2.5
    later="$(xdo getwindowname "$window")"
    if [[ "$title" == "KAZMAP — STAGE1.KAZ — saved kazmap-"*.png ]] &&
       [ "$later" = "KAZMAP — STAGE1.KAZ" ] && [ -n "$(ls kazmap-*.png)" ]; then
      pass "Scroll Lock: the picture saved, its name in the title a moment"
    else
      fail "screenshot: title '$title', then '$later', files $(ls)"
    fi
  fi
  xdo key space
  finish
done
same=yes
for f in screen.txt graphics.png display.png console.bin state.txt; do
  cmp -s "$scratch/plain/dumps/$f" "$scratch/comforts/dumps/$f" || same="no ($f)"
done
# The log of mouse readings has as many repeats of an unchanged reading as
# the passes the program made while nothing came, which no two live runs
# share; the readings in their order must be the same.
if ! cmp -s <(uniq "$scratch/plain/dumps/int33.log") \
    <(uniq "$scratch/comforts/dumps/int33.log"); then
  same="no (int33.log: $(diff <(uniq "$scratch/plain/dumps/int33.log") \
    <(uniq "$scratch/comforts/dumps/int33.log") | head -n 6 | tr '\n' ' '))"
fi
cmp -s "$scratch/plain/STAGE1.KAZ" "$scratch/comforts/STAGE1.KAZ" ||
  same="no (STAGE1.KAZ)"
if [ "$same" = yes ]; then
  pass "underlay and path: the dumps and the file are those of a run without them"
else
  fail "underlay and path change the program's output: $same"
fi

# ---- Full screen -----------------------------------------------------------------

# Full screen needs a window manager; openbox, for this part alone.
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  sleep 1
  start 1 "$scratch/fullscreen"
  xdo key F11
  sleep 1
  eval "$(xdo getwindowgeometry --shell "$window")"
  full="${WIDTH}x$HEIGHT"
  xdo key F11
  sleep 1
  eval "$(xdo getwindowgeometry --shell "$window")"
  back="${WIDTH}x$HEIGHT"
  xdo key space
  finish
  if [ "$full" = 1280x1024 ] && [ "$back" = 640x400 ]; then
    pass "F11: full screen 1280 x 1024 and back to 640 x 400"
  else
    fail "F11: full screen $full, back $back"
  fi
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
  wm_pid=""
else
  fail "openbox is not installed (scripts/deps.sh test installs it)"
fi

# ---- A termination signal ends the run with its dumps -------------------------

# The window waits for input, idle: the signal wakes it, and the run ends
# through the host with all six dumps, status 128 + N. With the close
# question up (a wait nothing wakes) the process still ends at once.
for sig in TERM HUP INT; do
  start 1 "$scratch/signal-$sig" --dump d || continue
  sleep 0.3
  kazmap_pid="$(ps -o pid= --ppid "$run_pid" | tr -d ' ')"
  kill -s "$sig" "$kazmap_pid"
  finish
  want=$((128 + $(kill -l "$sig")))
  dumps="$(find d -mindepth 1 -printf '%f\n' 2>/dev/null | sort | tr '\n' ' ')"
  if [ "$status" -eq "$want" ] &&
    [ "$dumps" = "console.bin display.png graphics.png int33.log screen.txt state.txt " ] &&
    grep -qx "ending=signal $((want - 128))" d/state.txt; then
    pass "SIG$sig while the window waits: status $want and the six dumps"
  else
    fail "SIG$sig: status $status, dumps '$dumps', stderr '$(cat err)'"
  fi
done
start 1 "$scratch/signal-question"
xdo mousemove --window "$window" 100 50 click 1
sleep 0.1
"$probe" close "$window"
if wait_question; then
  kill -s TERM "$(ps -o pid= --ppid "$run_pid" | tr -d ' ')"
  finish
  if [ "$status" -eq 143 ]; then
    pass "SIGTERM with the question up: status 143"
  else
    fail "SIGTERM with the question up: status $status, stderr '$(cat err)'"
  fi
  # The box is a process of its own, left to answer: closed here.
  read -r box _ <<<"$(question)"
  [ -n "$box" ] && "$probe" close "$box"
else
  fail "signal with the question: no question ($(cat err))"
  finish
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all window checks passed"
