#!/usr/bin/env bash
# End-to-end test of the window's aids beside the program: reference paths
# (--reference) with their legend, the path's outline over a light
# underlay, and the preview (Ctrl+Shift+F11) whose marker moves along the
# path while the program runs underneath; the dumps and the file of such a
# run are those of a run without them. A bad reference is refused before
# the run. Every step waits on a state (tests/e2e_common.sh), never for a
# fixed time.
#   tests/e2e_window_aids.sh PATH/TO/kazmap PATH/TO/window_probe
# Exit status 0: passed; 1: failed; 77: skipped, only when Xvfb cannot
# start (CTest reports it as skipped).
set -u

kazmap="$(realpath "$1")"
probe="$(realpath "$2")"
# shellcheck source=tests/e2e_common.sh
. "$(dirname "$0")/e2e_common.sh"

# ---- A bad reference is refused before the run -----------------------------

mkdir "$scratch/refused"
cd "$scratch/refused" || exit 1
FILE=GOOD.KAZ expected_file 50 300 450 300 >good
# The second point's y is outside the grid: the file's first fault.
FILE=BAD.KAZ expected_file 10 10 20 999 >bad
mv good GOOD.KAZ
mv bad BAD.KAZ
refused() {
  local want=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY timeout "$deadline" "$kazmap" "$@" \
    STAGE1 >out 2>err
  status=$?
  if [ "$status" -eq 2 ] && [ "$(wc -l <err)" -eq 1 ] &&
    grep -qF -- "$want" err && [ ! -e STAGE1.KAZ ]; then
    pass "refused: $* (one line: $(cat err))"
  else
    fail "$*: status $status, stderr '$(cat err)'"
  fi
}
refused "kazmap: --reference BAD.KAZ:3: " --reference GOOD.KAZ --reference BAD.KAZ
refused "kazmap: --reference: cannot read NONE.KAZ: " --reference NONE.KAZ
nine=()
for _ in 1 2 3 4 5 6 7 8 9; do nine+=(--reference GOOD.KAZ); done
refused "at most 8 times" "${nine[@]}"
refused "kazmap: --preview-speed: takes points a second" --preview-speed 0.1 \
  --reference GOOD.KAZ

start_display 1280x1024

# ---- The aids, and the dumps without them -----------------------------------

# A light picture under the grid, as a light road would be.
"$probe" solid 512 384 230 230 230 "$scratch/light.png"
FILE=REF.KAZ expected_file 50 300 450 300 >"$scratch/REF.KAZ"
# Waits until the screen pixel at (x, y) is R G B; prints what it is.
pixel_becomes() {
  "$probe" waitpixel "$screen" "$1" "$2" "$3" >/dev/null
  pixel "$1" "$2"
}
# The part of the picture the path and the marker cover, with room.
path_area=(90 40 220 170)
for run in plain aids; do
  if [ "$run" = plain ]; then
    start "$scratch/$run" --dump "$scratch/$run/dumps" || continue
  else
    start "$scratch/$run" --dump "$scratch/$run/dumps" --path \
      --underlay "$scratch/light.png" --reference "$scratch/REF.KAZ" \
      --preview-speed 1 || continue
  fi
  for pos in "100 50" "300 50" "300 200"; do
    read -r px py <<<"$pos"
    click_plane "$px" "$py"
  done
  # The pointer away from the path, so that its arrow covers none of it.
  move_plane 500 380
  if [ "$run" = plain ]; then
    last_point="$(pixel "$(wx 300)" "$(wy 200)")"
  else
    # The reference's line, in its colour, and its legend's frame in the
    # corner it leaves free.
    line="$(pixel_becomes "$(wx 250)" "$(wy 300)" "0 160 160")"
    frame="$(pixel_becomes "$(wx 2)" "$(wy 2)" "128 128 128")"
    if [ "$line" = "0 160 160" ] && [ "$frame" = "128 128 128" ]; then
      pass "reference: its path in its colour, and the legend"
    else
      fail "reference: line '$line', legend '$frame'"
    fi
    # The path's line between the first two points keeps a dark outline
    # over the light picture, and the picture shows beyond it.
    red="$(pixel_becomes "$(wx 200)" "$(wy 50)" "255 0 0")"
    edge="$(pixel "$(wx 200)" "$(wy 51)")"
    beyond="$(pixel "$(wx 200)" "$(wy 53)")"
    if [ "$red" = "255 0 0" ] && [ "$edge" = "0 0 0" ] &&
      [ "$beyond" = "230 230 230" ]; then
      pass "path: its line outlined over a light underlay"
    else
      fail "path outline: line '$red', beside it '$edge', beyond '$beyond'"
    fi
    # The preview: the marker comes to the last point and leaves it, and
    # the picture of the path changes as it goes, twice over.
    xdo key ctrl+shift+F11
    green="$(pixel_becomes "$(wx 300)" "$(wy 200)" "0 255 0")"
    "$probe" waitpixel "$screen" "$(wx 300)" "$(wy 200)" "0 255 0" not \
      >/dev/null
    left="$(pixel "$(wx 300)" "$(wy 200)")"
    grab_plane "${path_area[@]}" "$scratch/one.png"
    changed_plane "${path_area[@]}" "$scratch/one.png" && moved=yes || moved=no
    grab_plane "${path_area[@]}" "$scratch/two.png"
    changed_plane "${path_area[@]}" "$scratch/two.png" && again=yes || again=no
    if [ "$green" = "0 255 0" ] && [ "$left" != "0 255 0" ] &&
      [ "$moved" = yes ] && [ "$again" = yes ]; then
      pass "preview: the marker reaches the last point, leaves it and moves on"
    else
      fail "preview: at the last point '$green', then '$left', moved $moved, again $again"
    fi
    # Pressed again, it stops and the picture is as it was.
    xdo key ctrl+shift+F11
    stopped="$(pixel_becomes "$(wx 300)" "$(wy 200)" "$last_point")"
    if [ "$stopped" = "$last_point" ]; then
      pass "preview: pressed again, the marker is gone"
    else
      fail "preview: after the second press the last point shows '$stopped', not '$last_point'"
    fi
  fi
  xdo key space
  finish
done
if differs="$(same_dumps "$scratch/plain/dumps" "$scratch/aids/dumps")" &&
  cmp -s "$scratch/plain/STAGE1.KAZ" "$scratch/aids/STAGE1.KAZ"; then
  pass "aids: the dumps and the file are those of a run without them"
else
  fail "the aids change the program's output: ${differs:-STAGE1.KAZ}"
fi

finish_checks "window aids"
