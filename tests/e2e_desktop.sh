#!/usr/bin/env bash
# End-to-end test of the window as a desktop user meets it, on a virtual X
# display (Xvfb, openbox for the parts that need a window manager): the
# title in its properties and locales and the icon; the first reading at
# the program's (240, 173) with the pointer already over the window; no
# window or process left when a signal ends a run with the close question
# up, and a window that answers the window manager meanwhile; the fit with
# the window manager's frame; the start screen, --open and the result
# strip, whose runs write the dumps and the file of the command line they
# stand for. Every step waits for the state it needs (tests/e2e_common.sh).
#   tests/e2e_desktop.sh PATH/TO/kazmap PATH/TO/window_probe
# Exit status 0: passed; 1: failed; 77: skipped, only when Xvfb cannot
# start (CTest reports it as skipped).
set -u

kazmap="$(realpath "$1")"
probe="$(realpath "$2")"
# shellcheck source=tests/e2e_common.sh
. "$(dirname "$0")/e2e_common.sh"

start_display 1280x1024
scale=1

# A home of its own, with the desktop's folders named as xdg-user-dirs
# names them.
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$HOME/.config"
unset XDG_STATE_HOME XDG_DOCUMENTS_DIR XDG_PICTURES_DIR
mkdir -p "$XDG_CONFIG_HOME" "$scratch/elsewhere"
cat >"$XDG_CONFIG_HOME/user-dirs.dirs" <<'EOF'
XDG_DOCUMENTS_DIR="$HOME/Docs"
XDG_PICTURES_DIR="$HOME/Pics"
EOF
maps="$HOME/Docs/kazmap"

# ---- The title and the icon, in three locales ---------------------------------

# ja_JP.UTF-8 is made here when the system has its sources but not the
# locale itself.
locales=(C C.UTF-8)
if locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  locales+=(ja_JP.UTF-8)
elif command -v localedef >/dev/null && mkdir -p "$scratch/locale" &&
  localedef -i ja_JP -f UTF-8 "$scratch/locale/ja_JP.UTF-8" >/dev/null 2>&1; then
  export LOCPATH="$scratch/locale"
  locales+=(ja_JP.UTF-8)
else
  echo "note: no ja_JP.UTF-8 locale here (the locales package has its sources)"
fi
for loc in "${locales[@]}"; do
  LC_ALL=$loc start "$scratch/title-$loc" || continue
  net="$(LC_ALL=C.UTF-8 xprop -id "$window" _NET_WM_NAME)"
  plain="$(LC_ALL=$loc xprop -id "$window" WM_NAME)"
  icon="$(xprop -id "$window" _NET_WM_ICON | head -n 2)"
  if [ "$net" = '_NET_WM_NAME(UTF8_STRING) = "KAZMAP — STAGE1.KAZ"' ] &&
     [ "$plain" = 'WM_NAME(STRING) = "KAZMAP - STAGE1.KAZ"' ] &&
     grep -q 'Icon (64 x 64)' <<<"$icon"; then
    pass "$loc: _NET_WM_NAME in UTF-8, WM_NAME legible, the icon there"
  else
    fail "$loc: '$net', '$plain', icon '$icon'"
  fi
  xdo key space
  finish
done
unset LOCPATH

# ---- The first reading, with the pointer over the window as it opens ---------

# The window opens centred: the screen's middle is over it, at plane
# (320, 200). A click before any motion is at the program's (240, 173).
for scale in 1 2; do
  xdo mousemove 640 512
  keep_pointer=1 start "$scratch/still-$scale" --dump "$scratch/still-$scale/dumps" ||
    continue
  click_here
  click_plane 7 9
  xdo key space
  finish
  # The readings before the motion: the program's place alone.
  before="$(awk '$1 == 3 { print $8, $9 }' "$scratch/still-$scale/dumps/int33.log" |
    uniq | head -n 1)"
  if expected_file 240 173 7 9 | cmp -s - STAGE1.KAZ && [ "$before" = "240 173" ]; then
    pass "scale $scale: the pointer still over the window reads (240, 173)"
  else
    fail "scale $scale: first reading '$before', file $(od -c STAGE1.KAZ | head -n 8)"
  fi
done
scale=1
# After --continue's replay the last replayed point stands until a motion.
mkdir -p "$scratch/replay"
expected_file 10 20 30 40 >"$scratch/replay/STAGE1.KAZ"
xdo mousemove 640 512
if keep_pointer=1 start "$scratch/replay" --continue; then
  click_here
  xdo key space
  finish
  if expected_file 10 20 30 40 30 40 | cmp -s - STAGE1.KAZ; then
    pass "--continue: the last replayed point stands until the pointer moves"
  else
    fail "--continue: $(od -c STAGE1.KAZ | tail -n 4)"
  fi
fi

# ---- No ghost windows ---------------------------------------------------------

# The question is drawn in the window (its title bar at the grid's cell
# 67, 8); the window goes on answering the window manager's ping while it
# is up, a second close keeps it, and a signal ends everything.
question_shows() {
  "$probe" waitpixel "$screen" "$(wx 540)" "$(wy 136)" "0 204 204" >/dev/null
}
no_window() { [ -z "$(xdotool search --name '^KAZMAP' 2>/dev/null)" ]; }
for sig in TERM INT HUP; do
  start "$scratch/signal-$sig" --dump d || continue
  click_plane 100 50
  "$probe" close "$window"
  question_shows || fail "$sig: no question"
  "$probe" close "$window"
  if question_shows && "$probe" ping "$window"; then
    pass "$sig: the window answers the window manager with the question up twice"
  else
    fail "$sig: the window does not answer with the question up"
  fi
  children="$(ps -o pid= --ppid "$run_pid")"
  kill -"$sig" "$run_pid"
  finish
  want=$((128 + $(kill -l "$sig")))
  dumps="$(find d -mindepth 1 -printf '%f\n' 2>/dev/null | sort | tr '\n' ' ')"
  if [ "$status" -eq "$want" ] && [ -z "$children" ] && wait_until no_window &&
     [ ! -e STAGE1.KAZ ] &&
     [ "$dumps" = "console.bin display.png graphics.png int33.log screen.txt state.txt " ]; then
    pass "SIG$sig with the question up: status $want, the six dumps, no window, no process"
  else
    fail "SIG$sig: status $status, dumps '$dumps', children '$children', windows $(xdotool search --name '^KAZMAP')"
  fi
done

# ---- The start screen, the result strip and --open ------------------------------

# The start screen's title, and the strip's colour at the window's bottom
# right once the window has grown by it.
start_screen() {
  launch "$scratch/elsewhere" --dump "$1" "${2:---choose}" &&
    wait_until title_is "KAZMAP — choose a map"
}
# What a run left in the working folder besides its terminal's output.
left_behind() {
  local f
  for f in "$scratch/elsewhere"/*; do
    case "${f##*/}" in out | err | '*') ;; *) echo "${f##*/}" ;; esac
  done
}
strip_shows() {
  read_geometry &&
    "$probe" waitpixel "$screen" $((win_x + win_w - 2)) $((win_y + win_h - 2)) \
      "0 0 96" >/dev/null
}
# Ends a run from the launcher: the result stays until a key.
ends_with() {
  wait_until title_is "$1" || fail "the title is not '$1'"
  strip_shows || fail "no strip under the last screen"
  if ! kill -0 "$run_pid" 2>/dev/null; then
    fail "the window did not stay with the result"
  fi
  xdo key a
  finish
}
# A run from the command line with drive A in the folder given, for the
# clicks of `clicks`: the dumps and the file to compare with.
line_run() {
  local folder=$1
  shift
  launch "$folder" --drive-a "$folder" --dump "$folder/dumps" "$@" &&
    wait_frame || return 1
  xdo windowfocus --sync "$window"
  for p in "${clicks[@]}"; do
    read -r px py <<<"$p"
    click_plane "$px" "$py"
  done
  xdo key space
  finish
}

# A new map: its folder is made, its name checked as it is typed.
clicks=("100 50" "300 200")
if start_screen "$scratch/new-dumps"; then
  if [ -d "$maps" ]; then
    pass "start screen: the folder of maps is made"
  else
    fail "start screen: no folder $maps"
  fi
  xdo type --delay 20 "stage1.x"
  xdo key Return
  # A name with a dot of its own is not started.
  xdo key BackSpace BackSpace Return
  if wait_until title_is "KAZMAP — STAGE1.KAZ" && wait_frame; then
    pass "start screen: STAGE1 typed and started"
    for p in "${clicks[@]}"; do
      read -r px py <<<"$p"
      click_plane "$px" "$py"
    done
    xdo key space
    ends_with "KAZMAP — STAGE1.KAZ — saved"
    if expected_file 100 50 300 200 | cmp -s - "$maps/STAGE1.KAZ" &&
       [ "$status" -eq 0 ] && [ -z "$(left_behind)" ]; then
      pass "start screen: STAGE1.KAZ in the folder of maps, nothing in the working folder"
    else
      fail "start screen: status $status, maps $(ls "$maps"), elsewhere $(left_behind)"
    fi
  else
    fail "start screen: the program did not start ($(cat "$scratch/elsewhere/err"))"
    kill "$run_pid"
    finish
  fi
fi
if line_run "$scratch/new-line" stage1 &&
   differs="$(same_dumps "$scratch/new-dumps" "$scratch/new-line/dumps")" &&
   cmp -s "$maps/STAGE1.KAZ" "$scratch/new-line/STAGE1.KAZ"; then
  pass "start screen: the dumps and the file of kazmap STAGE1"
else
  fail "start screen: not the run of kazmap STAGE1: ${differs:-STAGE1.KAZ}"
fi

# Going on with the newest map: it is chosen at the start.
clicks=("50 60")
if start_screen "$scratch/go-on-dumps"; then
  xdo key Return
  wait_until title_is "KAZMAP — STAGE1.KAZ" && wait_frame
  click_plane 50 60
  xdo key space
  ends_with "KAZMAP — STAGE1.KAZ — saved"
  if expected_file 100 50 300 200 50 60 | cmp -s - "$maps/STAGE1.KAZ"; then
    pass "start screen: the newest map gone on with"
  else
    fail "start screen: going on saved $(od -c "$maps/STAGE1.KAZ" | tail -n 4)"
  fi
fi
mkdir -p "$scratch/go-on-line"
cp "$scratch/new-line/STAGE1.KAZ" "$scratch/go-on-line/"
if line_run "$scratch/go-on-line" --continue STAGE1 &&
   differs="$(same_dumps "$scratch/go-on-dumps" "$scratch/go-on-line/dumps")" &&
   cmp -s "$maps/STAGE1.KAZ" "$scratch/go-on-line/STAGE1.KAZ"; then
  pass "start screen: going on writes the dumps and the file of kazmap --continue STAGE1"
else
  fail "start screen: not the run of kazmap --continue STAGE1: ${differs:-STAGE1.KAZ}"
fi

# The same name typed again is started afresh only when asked, and a
# screenshot goes to the pictures folder.
if start_screen "$scratch/afresh-dumps" --choose=new; then
  xdo type --delay 20 "Stage1"
  xdo key Return Right Return
  wait_until title_is "KAZMAP — STAGE1.KAZ" && wait_frame
  click_plane 9 9
  shot_title() {
    title="$(xdo getwindowname "$window")"
    [[ "$title" == "KAZMAP — STAGE1.KAZ — saved ~/Pics/kazmap-"*.png ]]
  }
  xdo key Scroll_Lock
  if wait_until shot_title && [ -f "$HOME/Pics/${title##*/}" ]; then
    pass "Scroll Lock: saved in the pictures folder, the title says where"
  else
    fail "Scroll Lock: title '$title', pictures $(ls "$HOME/Pics" 2>&1)"
  fi
  xdo key space
  ends_with "KAZMAP — STAGE1.KAZ — saved"
  if expected_file 9 9 | cmp -s - "$maps/STAGE1.KAZ"; then
    pass "start screen: an existing name started afresh when asked"
  else
    fail "start screen: afresh saved $(od -c "$maps/STAGE1.KAZ" | tail -n 4)"
  fi
fi
# Started from the start screen for the same name as kazmap STAGE1.
clicks=("9 9")
if line_run "$scratch/afresh-line" Stage1 &&
   differs="$(same_dumps "$scratch/afresh-dumps" "$scratch/afresh-line/dumps")"; then
  pass "start screen: starting afresh writes the dumps of kazmap STAGE1"
else
  fail "start screen: starting afresh is not kazmap STAGE1: $differs"
fi

# --open, as the file manager opens a map, from another working folder.
mkdir -p "$scratch/opened"
FILE=STAGE2.KAZ expected_file 10 20 >"$scratch/opened/stage2.kaz"
cp "$scratch/opened/stage2.kaz" "$scratch/open-line.kaz"
clicks=("200 100")
if launch "$scratch/elsewhere" --dump "$scratch/open-dumps" --open \
  "$scratch/opened/stage2.kaz" && wait_frame; then
  if title_is "KAZMAP — STAGE2.KAZ"; then
    pass "--open: the map's name in the title"
  else
    fail "--open: the title is '$(xdo getwindowname "$window")'"
  fi
  click_plane 200 100
  xdo key space
  ends_with "KAZMAP — STAGE2.KAZ — saved"
  if FILE=STAGE2.KAZ expected_file 10 20 200 100 | cmp -s - "$scratch/opened/stage2.kaz" &&
     [ -z "$(left_behind)" ]; then
    pass "--open: the map's folder is drive A, its points gone on with"
  else
    fail "--open: $(od -c "$scratch/opened/stage2.kaz" | tail -n 4), elsewhere $(left_behind)"
  fi
fi
mkdir -p "$scratch/open-line"
mv "$scratch/open-line.kaz" "$scratch/open-line/stage2.kaz"
line_run "$scratch/open-line" --continue stage2
if differs="$(same_dumps "$scratch/open-dumps" "$scratch/open-line/dumps")" &&
   cmp -s "$scratch/opened/stage2.kaz" "$scratch/open-line/stage2.kaz"; then
  pass "--open: the dumps and the file of kazmap --continue"
else
  fail "--open: not the run of kazmap --continue: ${differs:-the file}"
fi

# The last map at once; an error's English line in the strip.
if launch "$scratch/elsewhere" --choose=last && wait_frame; then
  if title_is "KAZMAP — STAGE2.KAZ"; then
    pass "--choose=last: the last map at once"
  else
    fail "--choose=last: the title is '$(xdo getwindowname "$window")'"
  fi
  xdo key space
  ends_with "KAZMAP — STAGE2.KAZ — saved"
fi
touch "$scratch/opened/MAP.DAT.KAZ"
"$probe" solid 640 64 0 0 0 "$scratch/black.png"
if launch "$scratch/elsewhere" --open "$scratch/opened/MAP.DAT.KAZ"; then
  # Error 64 before the editing screen: its report at the top waits for
  # a key.
  changed_plane 0 0 640 64 "$scratch/black.png" || fail "MAP.DAT: no report"
  xdo windowfocus --sync "$window"
  xdo key Return
  ends_with "KAZMAP — MAP.DAT.KAZ — ended"
  if grep -q "run-time error 64" err; then
    pass "an error from the launcher: the strip after the report"
  else
    fail "an error from the launcher: stderr '$(cat err)'"
  fi
fi

# ---- Under a window manager -------------------------------------------------------

if command -v openbox >/dev/null; then
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_until managed || fail "openbox did not start"
  # The largest scale whose window fits with its frame: scale 2 would take
  # 1280 columns and the frame's sides.
  scale=""
  if launch "$scratch/fit" STAGE1; then
    framed() {
      extents="$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null |
        sed -n 's/.* = //p' | tr -d ,)"
      [ -n "$extents" ]
    }
    wait_until framed
    read -r left right top bottom <<<"$extents"
    read_geometry
    if [ "${win_w}x$win_h" = 640x400 ] && [ $((win_x - left)) -ge 0 ] &&
       [ $((win_x + win_w + right)) -le 1280 ] && [ $((win_y - top)) -ge 0 ] &&
       [ $((win_y + win_h + bottom)) -le 1024 ] && [ ! -s err ]; then
      pass "the fit: scale 1 on 1280 x 1024 with the frame ($extents)"
    else
      fail "the fit: ${win_w}x$win_h at $win_x,$win_y, frame '$extents', stderr '$(cat err)'"
    fi
    xdo windowfocus --sync "$window"
    xdo key space
    finish
  fi
  scale=1
  # Full screen, the pointer still over the window's middle: the picture
  # fills 1280 x 800 from row 112 (the sharp filter at a whole scale).
  xdo mousemove 640 512
  sized() { read_geometry && [ "${win_w}x$win_h" = 1280x1024 ]; }
  if keep_pointer=1 launch "$scratch/still-full" --fullscreen STAGE1 &&
     wait_until sized; then
    scale=2
    win_y=112
    wait_frame
    xdo windowfocus --sync "$window"
    click_here
    xdo key space
    finish
    if expected_file 240 173 | cmp -s - STAGE1.KAZ; then
      pass "full screen: the pointer still over the window reads (240, 173)"
    else
      fail "full screen: $(od -c STAGE1.KAZ 2>&1 | tail -n 3)"
    fi
  else
    fail "full screen: no window filling the screen"
  fi
  scale=1
  kill "$wm_pid" 2>/dev/null
  wait "$wm_pid" 2>/dev/null
  wm_pid=""
else
  fail "openbox is not installed (scripts/deps.sh test installs it)"
fi

finish_checks desktop
