#!/usr/bin/env bash
# End-to-end test of the window: kazmap runs in a real window on a virtual
# X display (Xvfb) and xdotool drives its mouse and keyboard; window_probe
# (tests/window_probe.cpp) closes the window as a window manager does,
# reads the screen's pixels from Xvfb's framebuffer file and waits on them.
# Every step waits for the state it needs (tests/e2e_common.sh), never for
# a fixed time.
#   tests/e2e_window.sh PATH/TO/kazmap PATH/TO/window_probe
# Exit status 0: passed; 1: failed; 77: skipped, only when Xvfb cannot
# start (CTest reports it as skipped).
set -u

kazmap="$(realpath "$1")"
probe="$(realpath "$2")"
# shellcheck source=tests/e2e_common.sh
. "$(dirname "$0")/e2e_common.sh"

# ---- Without a display ----------------------------------------------------

mkdir "$scratch/nodisplay"
cd "$scratch/nodisplay" || exit 1

# No argument: the usage text on the terminal and no window, so no display
# is needed at all; one English line points to --help.
env -u DISPLAY -u WAYLAND_DISPLAY timeout "$deadline" "$kazmap" >out 2>err
status=$?
if [ "$status" -eq 0 ] && [ -s out ] && [ "$(wc -l <err)" -eq 1 ] &&
  grep -q -- '--help' err; then
  pass "no argument: usage, no window"
else
  fail "no argument without a display: status $status, stdout '$(cat out)', stderr '$(cat err)'"
fi

# A name but no display: status 2 and one line saying what to do.
env -u DISPLAY -u WAYLAND_DISPLAY timeout "$deadline" "$kazmap" STAGE1 >out 2>err
status=$?
if [ "$status" -eq 2 ] && [ "$(wc -l <err)" -eq 1 ] &&
   grep -q KAZMAP_SCRIPT err && [ ! -e STAGE1.KAZ ]; then
  pass "no display: status 2, one line"
else
  fail "no display: status $status, stderr '$(cat err)'"
fi

start_display 1280x1024

# ---- Three clicks and the space key, at scale 1 and 2 -----------------------

for scale in 1 2; do
  # The host pointer starts away from where the window will be.
  start "$scratch/scale$scale" || continue

  # The title names the file the program will write.
  title="$(xdo getwindowname "$window")"
  if [ "$title" = "KAZMAP — STAGE1.KAZ" ]; then
    pass "scale $scale: the title names STAGE1.KAZ"
  else
    fail "scale $scale: the title is '$title'"
  fi
  # The window's pixels are in one image shared with the display, the
  # window's own (made private to kazmap's user), and in no other; on a
  # display without MIT-SHM they go in the requests, and nothing is shared.
  shared="$(awk -v pid="$run_pid" '$5 == pid {print $3 % 1000}' /proc/sysvipc/shm |
    sort | tr '\n' ' ')"
  want="600 "
  [[ "${E2E_XVFB_OPTIONS:-}" == *"-extension MIT-SHM"* ]] && want=""
  if [ "$shared" = "$want" ]; then
    pass "scale $scale: the pixels are shared as the display allows (${shared:-none})"
  else
    fail "scale $scale: shared memory '$shared', not '$want'"
  fi
  # The program placed the pointer at (240, 173) before the window opened;
  # the host pointer, away from the window, is not pulled into it.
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
    click_plane "$px" "$py"
    points+=("$((px > 511 ? 511 : px))" "$((py > 383 ? 383 : py))")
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
scale=1

# ---- A drag that leaves the window -----------------------------------------

# A press in the grid places the point (under the pointer, and the count
# shows only after the release) and the program waits for the release; the
# release comes with the pointer outside the window, and the program must
# see it: otherwise it stays in that wait, reads no further pointer and
# takes no further click. The press is read before the motions after it
# (a button going down ends the input a step hands over).
if start "$scratch/drag-out"; then
  move_plane 100 50
  xdo mousedown 1
  xdo mousemove --window "$window" 300 200
  xdo mousemove 1279 1023
  xdo mouseup 1
  click_plane 200 100
  xdo key space
  finish
  expected_file 100 50 200 100 >expected.kaz
  if [ "$status" -eq 0 ] && cmp -s expected.kaz STAGE1.KAZ; then
    pass "drag out: the release outside the window ends the click"
  else
    fail "drag out: status $status, STAGE1.KAZ $(od -c STAGE1.KAZ 2>&1 | head -n 12)"
  fi
fi

# ---- A break through the STOP key leaves no file ----------------------------

# Where the break report and the key prompt appear: from the first column
# of the text, left of where these tests leave the host pointer.
report_area=(0 0 320 400)
for stop_key in Pause F12; do
  start "$scratch/break-$stop_key" || continue
  click_plane 50 50
  grab_plane "${report_area[@]}" "$scratch/rows.png"
  xdo key "$stop_key"
  # The break report waits at its key prompt for any key (keys typed
  # before it are dropped, so the key comes once it shows).
  changed_plane "${report_area[@]}" "$scratch/rows.png" ||
    fail "$stop_key: no break report"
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
scale=3
if start "$scratch/too-large"; then
  if [ "$win_w" -eq 1280 ] && [ "$win_h" -eq 800 ] &&
     [ "$(wc -l <err)" -eq 1 ] && grep -q 'opens at scale 2' err; then
    pass "scale 3 on 1280 x 1024: scale 2, one line"
  else
    fail "scale 3 on 1280 x 1024: ${win_w}x$win_h, stderr '$(cat err)'"
  fi
  xdo key space
  finish
fi
scale=1

# ---- Closing the window asks first while the program edits --------------------

# The question is drawn in the window over the picture: its title bar's
# colour at a blank cell of it (the grid's cell 67, 8); its break button
# at cells 41 to 64 of row 13.
question_at=(540 136)
question_shows() {
  "$probe" waitpixel "$screen" "$(wx "${question_at[0]}")" \
    "$(wy "${question_at[1]}")" "0 204 204" >/dev/null
}
question_gone() {
  "$probe" waitpixel "$screen" "$(wx "${question_at[0]}")" \
    "$(wy "${question_at[1]}")" "0 204 204" not >/dev/null
}
if start "$scratch/close"; then
  click_plane 100 50
  "$probe" close "$window"
  if question_shows; then
    pass "close while editing: the question shows in the window"
    # Escape (and Return) keep editing.
    xdo key Escape
    if question_gone && kill -0 "$run_pid" 2>/dev/null; then
      pass "Keep editing: the program goes on"
    else
      fail "Keep editing: stderr '$(cat err)'"
    fi
    click_plane 400 200
    grab_plane "${report_area[@]}" "$scratch/rows.png"
    "$probe" close "$window"
    question_shows || fail "the second close shows no question"
    # Break without saving: its button.
    xdo mousemove "$(wx 348)" "$(wy 216)" click 1
    question_gone || fail "Break without saving: the question stays"
    changed_plane "${report_area[@]}" "$scratch/rows.png" ||
      fail "Break without saving: no break report"
    # At the break's key prompt closing is the keystroke: no question.
    "$probe" close "$window"
    finish
    if [ "$status" -eq 0 ] && [ ! -e STAGE1.KAZ ] &&
       grep -qF "*Break*" out && grep -qF "No. 3" out; then
      pass "Break without saving, then close at the key prompt: a break, no file"
    else
      fail "break by closing: status $status, file $(ls STAGE1.KAZ 2>&1), terminal '$(cat out)', stderr '$(cat err)'"
    fi
  else
    fail "close while editing: no question ($(cat err))"
    kill "$run_pid"
    finish
  fi
fi

# ---- The sharp filter at an odd window size ---------------------------------------

# Grabs the picture of the window as it stands (window-relative place and
# size) into a PNG.
grab_picture() {
  read_geometry
  "$probe" grab "$screen" $((win_x + $1)) $((win_y + $2)) "$3" "$4" "$5"
}
# Whether the window's picture is the whole-scale one, area-averaged to
# 1001 x 625 (centred in 1001 x 701: 38 rows of bar above).
sharp_shown() {
  read_geometry && [ "${win_w}x$win_h" = 1001x701 ] &&
    grab_picture 0 38 1001 625 odd.png &&
    "$probe" sharp whole.png odd.png >sharp.txt
}
if start "$scratch/sharp" --filter sharp; then
  click_plane 200 100
  # The host pointer away from the picture, which then shows the plane
  # pixel for pixel at 640 x 400: the whole-scale picture to compare with,
  # once the program has read the pointer leaving (its own stops at the
  # grid's edge) and the picture no longer changes.
  grab_plane "${position_row[@]}" "$scratch/row.png"
  xdo mousemove 1279 1023
  changed_plane "${position_row[@]}" "$scratch/row.png" ||
    fail "the program did not read the pointer leaving the window"
  grab_plane 0 0 640 400 whole.png
  xdo windowmove "$window" 0 0
  xdo windowsize "$window" 1001 701
  if wait_until sharp_shown; then
    pass "sharp at 1001 x 701: every row and column shows ($(cat sharp.txt))"
  else
    fail "sharp at 1001 x 701: ${win_w}x$win_h, $(cat sharp.txt 2>&1)"
  fi
  xdo windowfocus --sync "$window"
  xdo key space
  finish
fi

# ---- The underlay and the path, and the dumps without them --------------------

# A 512 x 384 picture of one colour (200, 100, 50), pixel for pixel.
"$probe" solid 512 384 200 100 50 "$scratch/stage.png"
# Waits until the screen pixel at (x, y) is R G B; prints what it is.
pixel_becomes() {
  "$probe" waitpixel "$screen" "$1" "$2" "$3" >/dev/null
  pixel "$1" "$2"
}
export XDG_CONFIG_HOME="$scratch/config"
mkdir -p "$XDG_CONFIG_HOME"
echo "XDG_PICTURES_DIR=\"$scratch/pictures\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"
# The same clicks with and without; the dumps and the file must not differ.
for run in plain comforts; do
  if [ "$run" = plain ]; then
    start "$scratch/$run" --dump "$scratch/$run/dumps" || continue
  else
    start "$scratch/$run" --dump "$scratch/$run/dumps" \
      --underlay "$scratch/stage.png" --path || continue
  fi
  # Each move read before its click, so that both runs read the same.
  for pos in "100 50" "300 50" "300 200"; do
    read -r px py <<<"$pos"
    click_plane "$px" "$py"
  done
  if [ "$run" = comforts ]; then
    # A black cell of the grid shows the underlay; Ctrl+F11 hides it.
    cell="$(pixel_becomes $((win_x + 50)) $((win_y + 30)) "200 100 50")"
    xdo key ctrl+F11
    hidden="$(pixel_becomes $((win_x + 50)) $((win_y + 30)) "0 0 0")"
    xdo key ctrl+F11
    again="$(pixel_becomes $((win_x + 50)) $((win_y + 30)) "200 100 50")"
    if [ "$cell" = "200 100 50" ] && [ "$hidden" = "0 0 0" ] &&
       [ "$again" = "200 100 50" ]; then
      pass "underlay: shows in a black cell, hides and shows again"
    else
      fail "underlay: '$cell', hidden '$hidden', again '$again'"
    fi
    # Between the first two points the path's line; Shift+F11 hides it.
    line="$(pixel_becomes $((win_x + 200)) $((win_y + 50)) "255 0 0")"
    xdo key shift+F11
    hidden="$(pixel_becomes $((win_x + 200)) $((win_y + 50)) "200 100 50")"
    xdo key shift+F11
    again="$(pixel_becomes $((win_x + 200)) $((win_y + 50)) "255 0 0")"
    if [ "$line" = "255 0 0" ] && [ "$hidden" = "200 100 50" ] &&
       [ "$again" = "255 0 0" ]; then
      pass "path: the line shows, hides and shows again"
    else
      fail "path: '$line', hidden '$hidden', again '$again'"
    fi
    # Scroll Lock saves the picture in the pictures folder; the title names
    # it for a moment, and the terminal where.
    saved_title() {
      title="$(xdo getwindowname "$window")"
      [[ "$title" == "KAZMAP — STAGE1.KAZ — saved $scratch/pictures/kazmap-"*.png ]]
    }
    xdo key Scroll_Lock
    wait_until saved_title
    wait_until title_is "KAZMAP — STAGE1.KAZ"
    later="$(xdo getwindowname "$window")"
    shot="${title##* saved }"
    if [ -f "$shot" ] && [ "$later" = "KAZMAP — STAGE1.KAZ" ] &&
       grep -qxF "kazmap: the picture is saved as $shot" err &&
       [ -z "$(ls kazmap-*.png 2>/dev/null)" ]; then
      pass "Scroll Lock: the picture saved in the pictures folder, named in the title a moment"
    else
      fail "screenshot: title '$title', then '$later', files $(ls "$scratch/pictures" 2>&1), stderr '$(cat err)'"
    fi
  fi
  xdo key space
  finish
done
unset XDG_CONFIG_HOME
if differs="$(same_dumps "$scratch/plain/dumps" "$scratch/comforts/dumps")" &&
   cmp -s "$scratch/plain/STAGE1.KAZ" "$scratch/comforts/STAGE1.KAZ"; then
  pass "underlay and path: the dumps and the file are those of a run without them"
else
  fail "underlay and path change the program's output: ${differs:-STAGE1.KAZ}"
fi

# ---- Full screen -----------------------------------------------------------------

# Full screen needs a window manager; openbox, for this part alone.
if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_until managed || fail "openbox did not start"
  sized() { read_geometry && [ "${win_w}x$win_h" = "$1" ]; }
  if start "$scratch/fullscreen"; then
    xdo key F11
    wait_until sized 1280x1024 && full=yes || full="${win_w}x$win_h"
    xdo key F11
    wait_until sized 640x400 && back=yes || back="${win_w}x$win_h"
    xdo key space
    finish
    if [ "$full" = yes ] && [ "$back" = yes ]; then
      pass "F11: full screen 1280 x 1024 and back to 640 x 400"
    else
      fail "F11: full screen $full, back $back"
    fi
  fi
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
  wm_pid=""
else
  fail "openbox is not installed (scripts/deps.sh test installs it)"
fi

# ---- A termination signal ends the run with its dumps -------------------------

# The window waits for input, idle: the signal wakes it, and the run ends
# through the host with all six dumps, status 128 + N (with the close
# question up too: tests/e2e_desktop.sh).
for sig in TERM HUP INT; do
  start "$scratch/signal-$sig" --dump d || continue
  kill -s "$sig" "$run_pid"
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

finish_checks window
