#!/usr/bin/env bash
# Figures of the window on a virtual X display (Xvfb), driven by xdotool:
#   - time from start to the first frame on the display (goal <= 150 ms)
#   - CPU use in the capture loop with no input over 5 s (goal <= 1% of a core)
#   - CPU use while the mouse moves continuously (goal <= 10% of a core)
#   - peak memory (goal <= 64 MiB)
# Usage: bench/window_bench.sh [PATH/TO/kazmap] (default build/kazmap)
# Prints the figures; it asserts nothing.
set -u
top="$(cd "$(dirname "$0")/.." && pwd)"
kazmap="$(realpath "${1:-$top/build/kazmap}")"
for tool in Xvfb xdotool od; do
  command -v "$tool" >/dev/null || {
    echo "$tool is needed (scripts/deps.sh test installs it)" >&2
    exit 1
  }
done

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kazmap-bench-XXXXXX")"
# The runs' journals stay in the scratch folder, not the user's.
export XDG_STATE_HOME="$scratch/state"
xvfb_pid=""
run_pid=""
cleanup() {
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

screen_w=1280
screen_h=1024
mkdir "$scratch/fb"
# -fbdir shows the screen's pixels as a file, so that the first frame can be
# seen arriving without asking the program.
Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp \
  -noreset -fbdir "$scratch/fb" 3>"$scratch/display" 2>"$scratch/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  sleep 0.1
done
[ -s "$scratch/display" ] || {
  echo "Xvfb could not start: $(tail -n 3 "$scratch/xvfb.log")" >&2
  exit 1
}
DISPLAY=":$(head -n 1 "$scratch/display")"
export DISPLAY
unset WAYLAND_DISPLAY
fb="$scratch/fb/Xvfb_screen0"

# The framebuffer file is an XWD image: a big-endian header, a colour map,
# then the pixels (4 bytes each at depth 24: blue, green, red, unused).
word() { od -A n -t u1 -j "$1" -N 4 "$fb" | awk '{print $1*16777216+$2*65536+$3*256+$4}'; }
header_size=$(word 0)
line_bytes=$(word 48)
colours=$(word 76)
pixels_at=$((header_size + colours * 12))
pixel() {  # x y -> "b g r"
  od -A n -t u1 -j $((pixels_at + $2 * line_bytes + $1 * 4)) -N 3 "$fb" | xargs
}

now_ns() { date +%s%N; }
cpu_ns() {  # CPU time of a process in nanoseconds
  if [ -r "/proc/$1/schedstat" ]; then
    awk '{print $1}' "/proc/$1/schedstat"
  else
    awk -v hz="$(getconf CLK_TCK)" '{print ($14 + $15) * 1e9 / hz}' "/proc/$1/stat"
  fi
}
percent() {  # cpu_ns wall_ns
  awk -v c="$1" -v w="$2" 'BEGIN { printf "%.2f", 100 * c / w }'
}

for scale in 1 2; do
  folder="$scratch/run$scale"
  mkdir "$folder"
  cd "$folder" || exit 1
  xdotool mousemove $((screen_w - 1)) $((screen_h - 1))
  # The window stands centred; the grid's top-left pixel is blue once the
  # first frame is there.
  gx=$(((screen_w - 640 * scale) / 2))
  gy=$(((screen_h - 400 * scale) / 2))

  start=$(now_ns)
  KAZMAP_SCALE=$scale "$kazmap" STAGE1 >out 2>err &
  run_pid=$!
  first_frame=""
  for _ in $(seq 2000); do
    if [ "$(pixel "$gx" "$gy")" = "255 0 0" ]; then
      first_frame=$((($(now_ns) - start) / 1000000))
      break
    fi
    kill -0 "$run_pid" 2>/dev/null || break
  done
  window="$(timeout 10 xdotool search --sync --onlyvisible --name '^KAZMAP' | head -n 1)"
  [ -n "$window" ] || { echo "no window ($(cat err))" >&2; exit 1; }

  # No input: the capture loop waits for the next event.
  sleep 0.5
  c0=$(cpu_ns "$run_pid"); t0=$(now_ns)
  sleep 5
  c1=$(cpu_ns "$run_pid"); t1=$(now_ns)
  idle=$(percent $((c1 - c0)) $((t1 - t0)))

  # The mouse moving without pause over the grid, one motion every 5 ms
  # (as far as xdotool keeps up), each to a new pixel.
  moves=1000
  args=()
  for i in $(seq 0 $((moves - 1))); do
    x=$(((i * 7) % 500 * scale))
    y=$(((i * 3) % 380 * scale))
    args+=(mousemove --window "$window" "$x" "$y" sleep 0.005)
  done
  c2=$(cpu_ns "$run_pid"); t2=$(now_ns)
  xdotool "${args[@]}"
  c3=$(cpu_ns "$run_pid"); t3=$(now_ns)
  moving=$(percent $((c3 - c2)) $((t3 - t2)))
  rate=$(awk -v n="$moves" -v w=$((t3 - t2)) 'BEGIN { printf "%.0f", n * 1e9 / w }')

  peak_kib=$(awk '/VmHWM/ {print $2}' "/proc/$run_pid/status")
  peak=$(awk -v k="$peak_kib" 'BEGIN { printf "%.1f", k / 1024 }')

  xdotool windowfocus --sync "$window" key space
  wait "$run_pid"
  run_pid=""

  window_size="$((640 * scale))x$((400 * scale))"
  echo "scale $scale (window $window_size on a ${screen_w}x${screen_h} Xvfb):"
  echo "  first frame after start:    ${first_frame:-not seen} ms   (goal <= 150)"
  echo "  CPU, capture loop, no input: ${idle}% of a core over 5 s   (goal <= 1)"
  echo "  CPU, mouse moving:           ${moving}% of a core at ${rate} motions/s   (goal <= 10)"
  echo "  peak memory:                 ${peak} MiB   (goal <= 64)"
done
