#!/usr/bin/env bash
# The window's latency and CPU figures beside a yardstick measured in the same
# run: kazmap and bench/yardstick_window (the least an SDL2 program does to
# show the same window and answer the same input) run side by side, each on
# its own Xvfb, at the same time, and the table gives both and their ratio:
#   - click to changed pixels: from an XTest click in the grid to the first
#     changed pixel of the point count (text row 10, columns 71-73), median
#     of 30 (bench/click_probe; kazmap takes left and right clicks in turn,
#     so its count stays at 1 or 2)
#   - CPU use while the pointer moves at 100 Hz for 5 s, % of one core
#     (bench/pointer_motion, the threads' /proc schedstat)
#   - start to the first frame at scale 1 and 8: the grid's top-left pixel
#     turns blue (bench/first_frame), median of 5
#   - a whole frame again at scale 8: from mapping the unmapped window to
#     its top-left pixel blue again (bench/redraw_probe), median of 5; the
#     cost of the full picture without the start of SDL and the program
# Usage: bench/window_latency.sh [PATH/TO/kazmap] (default build/kazmap; the
# tools are taken from the same build folder). Prints the figures and the
# goals beside them; it asserts nothing.
set -u
top="$(cd "$(dirname "$0")/.." && pwd)"
kazmap="$(realpath -m "${1:-$top/build/kazmap}")"
build="$(dirname "$kazmap")"

die() {
  echo "window_latency: $*" >&2
  exit 1
}
[ -x "$kazmap" ] || die "no kazmap at $kazmap (cmake --build build)"
for tool in Xvfb xdotool pgrep; do
  command -v "$tool" >/dev/null ||
    die "$tool is needed (scripts/deps.sh test installs it)"
done
for tool in yardstick_window click_probe pointer_motion first_frame redraw_probe; do
  [ -x "$build/$tool" ] ||
    die "$build/$tool is missing: build the benchmarks (cmake --build $build); the probes need libxtst-dev (scripts/deps.sh test)"
done

clicks=30
frames=5
move_seconds=5
move_rate=100
# Scale 8 needs 5120 x 3200 and the 40 rows kazmap leaves for a title bar
# (a scale larger than fits is reduced); the smaller windows stand centred.
screen_w=5120
screen_h=3240
blue=0000ff

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kazmap-latency-XXXXXX")"
# The runs' journals stay in the scratch folder, not the user's.
export XDG_STATE_HOME="$scratch/state"
descendants() {  # every process started under one, the deepest first
  local child
  for child in $(pgrep -P "$1"); do
    descendants "$child"
    echo "$child"
  done
}
cleanup() {
  local left
  left="$(descendants $$)"
  # shellcheck disable=SC2086
  [ -n "$left" ] && kill $left 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

declare -A display fb
# One Xvfb for each of kazmap (k) and the yardstick (y), both showing their
# screen as a file (-fbdir) that the probes map.
for who in k y; do
  mkdir "$scratch/$who-fb"
  Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp \
    -noreset -fbdir "$scratch/$who-fb" 3>"$scratch/$who-display" \
    2>"$scratch/$who-xvfb.log" &
done
for who in k y; do
  for _ in $(seq 100); do
    [ -s "$scratch/$who-display" ] && break
    sleep 0.1
  done
  [ -s "$scratch/$who-display" ] ||
    die "Xvfb could not start: $(tail -n 3 "$scratch/$who-xvfb.log")"
  display[$who]=":$(head -n 1 "$scratch/$who-display")"
  fb[$who]="$scratch/$who-fb/Xvfb_screen0"
done
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# The command that shows the window at a scale, in the array cmd: kazmap
# with a name, so that it goes on to the editing screen.
program() {  # who scale
  if [ "$1" = k ]; then
    cmd=(env "DISPLAY=${display[k]}" "KAZMAP_SCALE=$2" "$kazmap" STAGE1)
  else
    cmd=(env "DISPLAY=${display[y]}" "$build/yardstick_window" "$2")
  fi
}
median() { sort -g | awk '{v[NR] = $1} END {
  if (NR == 0) exit
  print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN {
    if (a == "" || b == "" || b <= 0) print "-"; else printf "%.1fx", a / b }'
}
cpu_ns() {  # the CPU time of all of a process's threads, in nanoseconds
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print s}'
}
now_ns() { date +%s%N; }
pointer_away() { DISPLAY="${display[$1]}" xdotool mousemove $((screen_w - 1)) $((screen_h - 1)); }

# ---- start to the first frame --------------------------------------------

first_frames() {  # who scale -> one time a line in $scratch/$who-frame-$scale
  local who=$1 scale=$2
  local x=$(((screen_w - 640 * scale) / 2)) y=$(((screen_h - 400 * scale) / 2))
  mkdir -p "$scratch/$who-frames"
  program "$who" "$scale"
  for _ in $(seq "$frames"); do
    (cd "$scratch/$who-frames" &&
      "$build/first_frame" -l "$scratch/$who-frame.log" "${fb[$who]}" \
        "$x" "$y" "$blue" "${cmd[@]}") \
      2>>"$scratch/$who-errors" | awk '{print $3}'
  done >"$scratch/$who-frame-$scale"
}
for who in k y; do pointer_away "$who"; done
for scale in 1 8; do
  first_frames k "$scale" &
  k_job=$!
  first_frames y "$scale" &
  y_job=$!
  wait "$k_job" "$y_job"
done

# ---- long-running windows, side by side ----------------------------------

declare -A pid win wx wy ww wh
start_windows() {  # scale: both programs, and where their windows stand
  local who key value name
  for who in k y; do
    mkdir -p "$scratch/$who-run$1"
    program "$who" "$1"
    (cd "$scratch/$who-run$1" && exec "${cmd[@]}") \
      >"$scratch/$who-run.log" 2>&1 &
    pid[$who]=$!
  done
  for who in k y; do
    name='^yardstick$'
    [ "$who" = k ] && name='^KAZMAP'
    win[$who]="$(DISPLAY="${display[$who]}" timeout 10 \
      xdotool search --sync --onlyvisible --name "$name" | head -n 1)"
    [ -n "${win[$who]}" ] || die "no window ($(cat "$scratch/$who-run.log"))"
    wh[$who]=""
    while IFS='=' read -r key value; do
      case $key in
        X) wx[$who]=$value ;;
        Y) wy[$who]=$value ;;
        WIDTH) ww[$who]=$value ;;
        HEIGHT) wh[$who]=$value ;;
      esac
    done < <(DISPLAY="${display[$who]}" xdotool getwindowgeometry --shell "${win[$who]}")
    [ -n "${wh[$who]}" ] || die "no geometry of the window ${win[$who]}"
  done
}
stop_windows() {
  local who
  for who in k y; do
    kill "${pid[$who]}" 2>/dev/null
    wait "${pid[$who]}" 2>/dev/null
  done
}

# ---- a whole frame again at scale 8 ----------------------------------------

start_windows 8
redrawing() {  # who
  local who=$1
  "$build/redraw_probe" -n "$frames" "${display[$who]}" "${fb[$who]}" \
    "${win[$who]}" "${wx[$who]}" "${wy[$who]}" "$blue" \
    >"$scratch/$who-redraw" 2>>"$scratch/$who-errors"
}
redrawing k &
k_job=$!
redrawing y &
y_job=$!
wait "$k_job" "$y_job"
stop_windows
start_windows 1

# ---- CPU while the pointer moves -------------------------------------------

moving() {  # who -> "cpu_ns wall_ns" in $scratch/$who-cpu
  local who=$1
  DISPLAY="${display[$who]}" xdotool mousemove "${wx[$who]}" "${wy[$who]}"
  sleep 0.5
  local c0 t0 c1 t1
  c0=$(cpu_ns "${pid[$who]}")
  t0=$(now_ns)
  "$build/pointer_motion" -r "$move_rate" "${display[$who]}" "${wx[$who]}" \
    "${wy[$who]}" 500 380 "$move_seconds" >"$scratch/$who-motion" \
    2>>"$scratch/$who-errors"
  c1=$(cpu_ns "${pid[$who]}")
  t1=$(now_ns)
  echo "$((c1 - c0)) $((t1 - t0))" >"$scratch/$who-cpu"
}
moving k &
k_job=$!
moving y &
y_job=$!
wait "$k_job" "$y_job"

# ---- click to changed pixels -----------------------------------------------

clicking() {  # who buttons
  local who=$1
  "$build/click_probe" -n "$clicks" -b "$2" \
    -a "${wx[$who]},${wy[$who]},${ww[$who]},${wh[$who]}" \
    "${display[$who]}" "${fb[$who]}" $((wx[$who] + 200)) $((wy[$who] + 150)) \
    $((wx[$who] + 560)) $((wy[$who] + 144)) 24 16 \
    >"$scratch/$who-clicks" 2>>"$scratch/$who-errors"
}
clicking k alternate &
k_job=$!
clicking y left &
y_job=$!
wait "$k_job" "$y_job"

stop_windows

# ---- the table -----------------------------------------------------------------

declare -A click cpu frame1 frame8 redraw8 spread
for who in k y; do
  click[$who]=$(awk '/^median/ {print $2}' "$scratch/$who-clicks" 2>/dev/null)
  spread[$who]=$(awk '$1 == "click" {print $4}' "$scratch/$who-clicks" 2>/dev/null |
    sort -g | awk 'NR == 1 {lo = $1} {hi = $1} END {if (NR) printf "%.2f-%.2f", lo, hi}')
  cpu[$who]=$(awk '{if ($2 > 0) printf "%.2f", 100 * $1 / $2}' \
    "$scratch/$who-cpu" 2>/dev/null)
  frame1[$who]=$(median <"$scratch/$who-frame-1" 2>/dev/null)
  frame8[$who]=$(median <"$scratch/$who-frame-8" 2>/dev/null)
  redraw8[$who]=$(awk '/^median/ {print $2}' "$scratch/$who-redraw" 2>/dev/null)
done
fmt() { [ -n "$1" ] && printf "%.2f %s" "$1" "$2" || printf "failed"; }
goal() {  # text condition figure... -> the goal, and whether it is met
  local text=$1 condition=$2 figure
  shift 2
  for figure in "$@"; do
    [ -n "$figure" ] || { echo "$text"; return; }
  done
  if awk "BEGIN { exit !($condition) }"; then
    echo "$text (met)"
  else
    echo "$text (not met)"
  fi
}
click_goal=$(goal "<= 2 ms and <= 4x" \
  "${click[k]} <= 2 && ${click[k]} <= 4 * ${click[y]}" "${click[k]}" "${click[y]}")
cpu_goal=$(goal "<= 1.5x" "${cpu[k]} <= 1.5 * ${cpu[y]}" "${cpu[k]}" "${cpu[y]}")
redraw_goal=$(goal "<= 20 ms" "${redraw8[k]} <= 20" "${redraw8[k]}")
motions="$(awk '{print $6}' "$scratch/k-motion" 2>/dev/null)"

echo "kazmap ($kazmap) beside the yardstick, each on its own ${screen_w}x${screen_h} Xvfb, at the same time"
row() { printf "%-44s %12s %12s %8s   %s\n" "$@"; }
row figure kazmap yardstick ratio goal
row "click to changed pixels, median of $clicks" "$(fmt "${click[k]}" ms)" \
  "$(fmt "${click[y]}" ms)" "$(ratio "${click[k]}" "${click[y]}")" "$click_goal"
row "CPU, pointer moving ${motions:-?}/s for ${move_seconds} s" \
  "$(fmt "${cpu[k]}" %)" "$(fmt "${cpu[y]}" %)" \
  "$(ratio "${cpu[k]}" "${cpu[y]}")" "$cpu_goal"
row "start to first frame, scale 1, median of $frames" \
  "$(fmt "${frame1[k]}" ms)" "$(fmt "${frame1[y]}" ms)" \
  "$(ratio "${frame1[k]}" "${frame1[y]}")" ""
row "start to first frame, scale 8, median of $frames" \
  "$(fmt "${frame8[k]}" ms)" "$(fmt "${frame8[y]}" ms)" \
  "$(ratio "${frame8[k]}" "${frame8[y]}")" "(SDL's start and a big first frame)"
row "whole frame again, scale 8, median of $frames" \
  "$(fmt "${redraw8[k]}" ms)" "$(fmt "${redraw8[y]}" ms)" \
  "$(ratio "${redraw8[k]}" "${redraw8[y]}")" "$redraw_goal"
echo "clicks, fastest-slowest: kazmap ${spread[k]:-?} ms, yardstick ${spread[y]:-?} ms"
for who in k y; do
  if [ -s "$scratch/$who-errors" ]; then
    [ "$who" = k ] && echo "kazmap's probes said:" || echo "the yardstick's probes said:"
    sed 's/^/  /' "$scratch/$who-errors"
  fi
done
