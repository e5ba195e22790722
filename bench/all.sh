#!/usr/bin/env bash
# The whole benchmark table in one command: every figure of kazmap measured
# beside its floor, the least a program needs to do the same job, in the
# same run, rounds taken in turns so that the machine's noise falls on all
# alike. It asserts nothing and is no test.
#
#   bench/all.sh [--quick] [--rounds N] [--only PARTS] [--tools DIR]
#                [--no-build] [BUILD [WEB-BUILD]]
#
# BUILD is the build folder whose kazmap (and bench_capture_loop) is
# measured, the worktree's build/ unless given; WEB-BUILD the folder of the
# web page's three files, build-web/ beside BUILD unless given. Any built
# tree will do, so that a commit can be run beside the one before it:
#   bench/all.sh ../before/build ../before/build-web
# The floors and the probes always come from --tools (this tree's build/,
# configured and brought up to date first unless --no-build), so that both
# trees are measured with the same ones. PARTS, comma-separated, from
# window,frame,web,pass,usage,journal,preview (default all). --rounds sets the rounds
# (default 5); --quick takes 2 rounds of fewer clicks and shorter motion, a
# couple of minutes in all.
#
# The output is a Markdown table, ready to paste: a header with the date,
# the machine's load average and the commits measured, then one row a
# figure: the ratio to its floor first (the median of the rounds' own
# ratios, each round's median over the floor's in the same round, with
# their range in brackets), then kazmap's median and range over all the
# rounds, the floor's, a second yardstick where there is one, the goal and
# whether the ratio meets it. Sizes are exact.
#
# The figures and their floors:
#   click -> first changed pixel (window): from an XTest press and release
#     in the grid to the first changed pixel of the point count (text row
#     10, columns 71-73; bench/click_probe polls the Xvfb screen's mapped
#     framebuffer), the pointer at rest, CLICKS a round. kazmap takes left
#     and right clicks in turns. Floor: bench/yardstick_xlib, a plain Xlib
#     window (the X server's own round trip); beside it bench/yardstick_
#     window, the same in plain SDL2. Each program has its own 5120 x 3240
#     Xvfb and runs alone while it is measured.
#   system calls per click: strace -f -c attached to the running window over
#     CLICKS further clicks, the total divided by the clicks; the commonest
#     call is named. Floor: the plain SDL program (the goal), Xlib beside.
#   CPU per click: the CPU time of all the window's threads over the timed
#     clicks (/proc schedstat), divided by the clicks. Floor: plain SDL.
#   click and CPU per click, journal off: the same two, from a further run
#     of kazmap with --journal no right after its own in each round (the
#     timed clicks only, on kazmap's display), against the same floors and
#     goals. The default rows above stay what they are; these show what the
#     journal's flush costs and what the program's own path costs.
#   CPU, pointer moving at 100 Hz: the same while bench/pointer_motion moves
#     the pointer over the grid 100 times a second, % of one core.
#   peak RSS, window: VmHWM of the window's process after its round.
#   first frame, scale 8: from the start of the program to the grid's
#     top-left pixel turning blue on the screen (bench/first_frame).
#   web: navigation -> first frame, click -> changed canvas pixels (from
#     the button's release, at which both pages change their pixels, to
#     the first putImageData after it), next frame after a change (the
#     frame after that putImageData): bench/web_bench.js in headless
#     Chromium, one navigation and CLICKS clicks a round. Floor: the bare
#     canvas page bench/yardstick_page.html, which draws its point at the
#     release.
#   capture-loop pass, still and moving: instructions a pass of
#     bench_capture_loop (headless, no dumps), counted by callgrind as the
#     difference between two runs of different lengths, so that the start
#     and the end fall away; callgrind counts alike however busy the
#     machine is, so one run each is enough. Floor: bench/yardstick_pass, the
#     pass's work in plain C (read the mouse, write the two status rows into
#     a text plane of cells, poll a key); beside it the same skipping a row
#     whose values are those last written.
#   usage run: instructions of `kazmap` without a name, from the loader's
#     first instruction to the exit (callgrind), and the share spent in the
#     loader's relocations (_dl_relocate_object, inclusive). Floor:
#     bench/yardstick_usage, a minimal C++ program built the default way
#     (the C++ run-time library shared, none of kazmap's link options) that
#     prints the same three lines.
#   journal, cost per change: bench_journal, a point added (every fifth
#     taken back) and flushed with fdatasync, in the file system of
#     $XDG_STATE_HOME (~/.local/state), the median of 200 changes a round.
#     Floor: a plain loop of an 11-byte write and fsync on the same file
#     system; beside it the same with fdatasync.
#   CPU, preview playing: the CPU of kazmap's window (% of one core) over
#     PREVIEW seconds while Ctrl+Shift+F11 plays the path of the 14 points
#     of doc/kaztool-circuit.txt (--continue --path), its marker drawn 60
#     times a second. Floor: bench/yardstick_dot, a plain SDL program that
#     moves a dot over the same window 60 times a second; beside it kazmap
#     idle with the same path shown, over as long.
# Goals, from the issue that asked for the floors: click <= 1.3x Xlib;
# system calls <= plain SDL; CPU per click, CPU moving, peak RSS <= 1.2x
# plain SDL; first frame <= 1.1x plain SDL; web navigation and click <= 1.5x
# the bare page, next frame <= 1.2x; a still pass <= 2x the plain C pass, a
# moving one <= 3x; the usage run <= 1.2x the C++ floor; the journal's
# change <= 1.2x write and fsync.
#
# Needs Xvfb, xdotool, strace, valgrind (with the C library's symbols, to
# name the relocations) and, for the web rows, chromium and node
# (scripts/deps.sh bench installs them all).
set -u
top="$(cd "$(dirname "$0")/.." && pwd)"

die() {
  echo "all.sh: $*" >&2
  exit 1
}
usage() { # the comment above
  awk 'NR > 1 && !/^#/ {exit} NR > 1 {sub(/^# ?/, ""); print}' "$0"
}

quick=no
rounds=""
only="window,frame,web,pass,usage,journal,preview"
tools="$top/build"
build_tools=yes
positional=()
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=yes ;;
    --rounds)
      [ $# -ge 2 ] || die "--rounds needs a number"
      rounds=$2
      shift
      ;;
    --only)
      [ $# -ge 2 ] || die "--only needs a list of parts"
      only=$2
      shift
      ;;
    --tools)
      [ $# -ge 2 ] || die "--tools needs a build folder"
      tools=$2
      shift
      ;;
    --no-build) build_tools=no ;;
    -h | --help)
      usage
      exit 0
      ;;
    -*) die "unknown option $1 (bench/all.sh --help)" ;;
    *) positional+=("$1") ;;
  esac
  shift
done
[ ${#positional[@]} -le 2 ] || die "too many arguments (bench/all.sh --help)"
for part in ${only//,/ }; do
  case $part in
    window | frame | web | pass | usage | journal | preview) ;;
    *) die "unknown part '$part' (window, frame, web, pass, usage, journal, preview)" ;;
  esac
done
has() { [[ ",$only," == *",$1,"* ]]; }

# What a round holds.
if [ "$quick" = yes ]; then
  : "${rounds:=2}"
  clicks=8
  frames=1
  move_seconds=2
  preview_seconds=2
  web_clicks=6
  passes_short=10000
  passes_long=60000
else
  : "${rounds:=5}"
  clicks=20
  frames=2
  move_seconds=5
  preview_seconds=5
  web_clicks=20
  passes_short=20000
  passes_long=120000
fi
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || die "--rounds takes a whole number from 1"
move_rate=100

build="$(realpath -m "${positional[0]:-$top/build}")"
if [ ${#positional[@]} -ge 2 ]; then
  web="$(realpath -m "${positional[1]}")"
else
  web="$(dirname "$build")/build-web"
fi
tools="$(realpath -m "$tools")"
kazmap="$build/kazmap"

"$top/scripts/deps.sh" bench || die "the tools above are needed"

# ---- the floors and the probes ------------------------------------------
tool_targets=(yardstick_pass yardstick_usage yardstick_window yardstick_xlib
              yardstick_dot click_probe pointer_motion first_frame)
if [ "$build_tools" = yes ]; then
  targets=("${tool_targets[@]}")
  # The worktree's own build is brought up to date whole.
  [ "$build" = "$tools" ] && targets+=(kazmap bench_capture_loop)
  log="$(mktemp)"
  if [ ! -f "$tools/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$tools" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1 ||
      { cat "$log" >&2; rm -f "$log"; die "cannot configure $tools"; }
  fi
  cmake --build "$tools" -j"$(nproc)" --target "${targets[@]}" >"$log" 2>&1 ||
    { tail -n 30 "$log" >&2; rm -f "$log"; die "cannot build the tools in $tools"; }
  rm -f "$log"
fi
for t in "${tool_targets[@]}"; do
  [ -x "$tools/$t" ] || die "$tools/$t is missing (build $tools, or drop --no-build)"
done
[ -x "$kazmap" ] || die "no kazmap at $kazmap (cmake --build $build)"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kazmap-all-XXXXXX")"
descendants() { # every process started under one, the deepest first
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

samples="$scratch/samples" # FIGURE WHO ROUND VALUE, one measurement a line
errors="$scratch/errors"   # what the probes said
: >"$samples"
: >"$errors"
sample() { echo "$1 $2 $3 $4" >>"$samples"; }
note() { echo "$*" >>"$errors"; }

# kazmap runs with no settings but those given here: none from the
# environment, none from a configuration file.
for v in $(compgen -e); do
  case $v in KAZMAP_*) unset "$v" ;; esac
done
mkdir "$scratch/config"
export XDG_CONFIG_HOME="$scratch/config"
# The journal's cost is measured on the user's state folder's file system;
# the runs measured keep their journals in the scratch folder.
user_state="${XDG_STATE_HOME:-${HOME:-/tmp}/.local/state}"
export XDG_STATE_HOME="$scratch/state"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER SDL_MOUSE_AUTO_CAPTURE

load_at_start="$(cut -d ' ' -f 1-3 /proc/loadavg)"
started_at="$(date '+%Y-%m-%d %H:%M:%S %z')"

# ---- the windows ---------------------------------------------------------
# k: kazmap, s: the plain SDL program, x: the plain Xlib one.
whos=(k s x)
declare -A display fb name
name[k]='^KAZMAP'
name[s]='^yardstick$'
name[x]='^yardstick_xlib$'
# Scale 8 needs 5120 x 3200 and the 40 rows kazmap leaves for a title bar
# (a scale larger than fits is reduced); the smaller windows stand centred.
screen_w=5120
screen_h=3240
blue=0000ff

start_displays() {
  local who
  for who in "${whos[@]}"; do
    mkdir "$scratch/$who-fb"
    Xvfb -displayfd 3 -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp \
      -noreset -fbdir "$scratch/$who-fb" 3>"$scratch/$who-display" \
      2>"$scratch/$who-xvfb.log" &
  done
  for who in "${whos[@]}"; do
    for _ in $(seq 100); do
      [ -s "$scratch/$who-display" ] && break
      sleep 0.1
    done
    [ -s "$scratch/$who-display" ] ||
      die "Xvfb could not start: $(tail -n 3 "$scratch/$who-xvfb.log")"
    display[$who]=":$(head -n 1 "$scratch/$who-display")"
    fb[$who]="$scratch/$who-fb/Xvfb_screen0"
    DISPLAY="${display[$who]}" xdotool mousemove $((screen_w - 1)) $((screen_h - 1))
  done
}

program() { # who scale -> the command that shows the window, in cmd
  case $1 in
    k) cmd=(env "DISPLAY=${display[k]}" "KAZMAP_SCALE=$2" "$kazmap" STAGE1) ;;
    j) cmd=(env "DISPLAY=${display[k]}" "KAZMAP_SCALE=$2" "$kazmap"
      --journal no STAGE1) ;;
    s) cmd=(env "DISPLAY=${display[s]}" "$tools/yardstick_window" "$2") ;;
    x) cmd=(env "DISPLAY=${display[x]}" "$tools/yardstick_xlib" "$2") ;;
  esac
}
cpu_ns() { # the CPU time of all of a process's threads, in nanoseconds
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print s + 0}'
}
now_ns() { date +%s%N; }
order() { # round -> the programs in the order of that round
  local r=$1 i
  for i in 0 1 2; do echo "${whos[$(((r + i) % 3))]}"; done
}

# The rounds of the long-running windows at scale 1: the timed clicks, the
# pointer moving, the counted clicks, the peak memory.
# j, kazmap without its journal, takes the timed clicks only, on k's display.
window_round() { # who round
  local who=$1 r=$2 pid win key value wx=0 wy=0 ww=0 wh=0
  local dir="$scratch/$who-run$r" on=$1
  [ "$who" = j ] && on=k
  mkdir -p "$dir"
  program "$who" 1
  (cd "$dir" && exec "${cmd[@]}") >"$dir/log" 2>&1 &
  pid=$!
  win="$(DISPLAY="${display[$on]}" timeout 10 \
    xdotool search --sync --onlyvisible --name "${name[$on]}" | head -n 1)"
  if [ -z "$win" ]; then
    note "$who, round $r: no window ($(head -c 300 "$dir/log"))"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  while IFS='=' read -r key value; do
    case $key in
      X) wx=$value ;;
      Y) wy=$value ;;
      WIDTH) ww=$value ;;
      HEIGHT) wh=$value ;;
    esac
  done < <(DISPLAY="${display[$on]}" xdotool getwindowgeometry --shell "$win")
  local buttons=left
  [ "$on" = k ] && buttons=alternate
  local probe=("$tools/click_probe" -s -n "$clicks" -b "$buttons"
    -a "$wx,$wy,$ww,$wh" "${display[$on]}" "${fb[$on]}"
    $((wx + 200)) $((wy + 150)) $((wx + 560)) $((wy + 144)) 24 16)

  # The timed clicks, and the CPU they take.
  local c0 c1 t0 t1
  c0=$(cpu_ns "$pid")
  if "${probe[@]}" >"$dir/clicks" 2>>"$errors"; then
    c1=$(cpu_ns "$pid")
    awk -v w="$who" -v r="$r" '$1 == "click" {print "click", w, r, $4}' \
      "$dir/clicks" >>"$samples"
    sample cpu_click "$who" "$r" "$(awk -v c=$((c1 - c0)) -v n="$clicks" \
      'BEGIN {printf "%.4f", c / n / 1e6}')"
  else
    note "$who, round $r: the timed clicks failed"
  fi
  if [ "$who" = j ]; then
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi

  # The pointer moving at 100 Hz.
  DISPLAY="${display[$who]}" xdotool mousemove $((wx + 20)) $((wy + 20))
  sleep 0.3
  c0=$(cpu_ns "$pid")
  t0=$(now_ns)
  if "$tools/pointer_motion" -r "$move_rate" "${display[$who]}" $((wx + 10)) \
    $((wy + 10)) 490 370 "$move_seconds" >"$dir/motion" 2>>"$errors"; then
    c1=$(cpu_ns "$pid")
    t1=$(now_ns)
    sample cpu_moving "$who" "$r" "$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) \
      'BEGIN {printf "%.4f", 100 * c / t}')"
  fi

  # The counted clicks: strace attached to every thread.
  strace -f -c -o "$dir/strace" -p "$pid" 2>"$dir/strace.log" &
  local tracer=$! attached=no
  for _ in $(seq 500); do
    if awk '/^TracerPid:/ && $2 == 0 {bare = 1} END {exit bare}' \
      /proc/"$pid"/task/*/status 2>/dev/null; then
      attached=yes
      break
    fi
    kill -0 "$tracer" 2>/dev/null || break
    sleep 0.01
  done
  if [ "$attached" = yes ]; then
    if "${probe[@]}" >/dev/null 2>>"$errors"; then
      kill -INT "$tracer" 2>/dev/null
      wait "$tracer" 2>/dev/null
      awk -v w="$who" -v r="$r" -v n="$clicks" '$NF == "total" {
        printf "syscalls %s %s %.2f\n", w, r, $4 / n }' "$dir/strace" >>"$samples"
      # Each call's count and failures, for the commonest call.
      awk -v w="$who" -v n="$clicks" 'NF >= 5 && $1 ~ /^[0-9.]+$/ && $NF != "total" {
        errs = (NF == 6) ? $5 : 0
        print w, $NF, $4 / n, errs / n }' "$dir/strace" >>"$scratch/calls"
    else
      kill -INT "$tracer" 2>/dev/null
      wait "$tracer" 2>/dev/null
      note "$who, round $r: the counted clicks failed"
    fi
  else
    note "$who, round $r: strace could not attach ($(head -c 300 "$dir/strace.log"))"
    kill "$tracer" 2>/dev/null
    wait "$tracer" 2>/dev/null
  fi

  sample rss "$who" "$r" "$(awk '/^VmHWM:/ {printf "%.2f", $2 / 1024}' \
    /proc/"$pid"/status 2>/dev/null)"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

frame_round() { # who round: starts at scale 8 to the first frame
  local who=$1 r=$2 i
  local x=$(((screen_w - 640 * 8) / 2)) y=$(((screen_h - 400 * 8) / 2))
  mkdir -p "$scratch/$who-frames"
  program "$who" 8
  for i in $(seq "$frames"); do
    (cd "$scratch/$who-frames" &&
      "$tools/first_frame" -l "$scratch/$who-frame.log" "${fb[$who]}" \
        "$x" "$y" "$blue" "${cmd[@]}") 2>>"$errors" |
      awk -v w="$who" -v r="$r" '$1 == "first" {print "frame", w, r, $3}' \
        >>"$samples"
  done
}

if has window || has frame; then
  for tool in Xvfb xdotool pgrep; do
    command -v "$tool" >/dev/null || die "$tool is needed (scripts/deps.sh bench)"
  done
  has window && { command -v strace >/dev/null || die "strace is needed (scripts/deps.sh bench)"; }
  start_displays
  for r in $(seq "$rounds"); do
    for who in $(order "$r"); do
      has window && window_round "$who" "$r"
      has window && [ "$who" = k ] && window_round j "$r"
      has frame && frame_round "$who" "$r"
    done
  done
fi

# ---- the web page ----------------------------------------------------------
web_state=""
if has web; then
  if [ ! -s "$web/kazmap.wasm" ]; then
    web_state="no page in $web (scripts/web.sh builds it)"
  elif ! command -v node >/dev/null || ! command -v chromium >/dev/null; then
    web_state="node and chromium are needed (scripts/deps.sh bench)"
  else
    # shellcheck source=tests/web/npm_setup.sh disable=SC1091
    . "$top/tests/web/npm_setup.sh"
    if ! kazmap_web_npm "$top" "$scratch/npm.log"; then
      web_state="the browser driver could not be installed"
      cat "$scratch/npm.log" >>"$errors"
    elif ! node "$top/bench/web_bench.js" --samples --rounds "$rounds" \
      --clicks "$web_clicks" --only sizes,first,click "$web" \
      >"$scratch/web" 2>>"$errors"; then
      web_state="the web benchmark failed"
    fi
    if [ -s "$scratch/web" ]; then
      # kazmap is k in the table, as in the window rows.
      grep -v '^size ' "$scratch/web" | sed 's/^\([^ ]*\) kazmap /\1 k /' \
        >>"$samples"
      grep '^size ' "$scratch/web" >"$scratch/sizes"
      grep '^size-later ' "$scratch/web" >"$scratch/sizes_later"
    fi
  fi
fi

# ---- callgrind's counts ------------------------------------------------------
instructions() { # command... -> the instructions it ran (callgrind)
  local out="$scratch/callgrind.out"
  rm -f "$out"
  (cd "$scratch/run" && valgrind --tool=callgrind --callgrind-out-file="$out" \
    "$@" </dev/null >/dev/null 2>"$scratch/valgrind.log")
  sed -n 's/^summary: //p' "$out" 2>/dev/null | head -n 1
}
relocating() { # the share in the loader's relocations of the last run, %
  callgrind_annotate --inclusive=yes "$scratch/callgrind.out" 2>/dev/null |
    awk -v total="$1" '/:_dl_relocate_object / {
      gsub(",", "", $1); printf "%.1f", 100 * $1 / total; exit }'
}
if has pass || has usage; then
  command -v valgrind >/dev/null || die "valgrind is needed (scripts/deps.sh bench)"
  mkdir -p "$scratch/run"
fi
if has pass; then
  if [ -x "$build/bench_capture_loop" ]; then
    for mode in still moving; do
      # The pass counts go last: the program's order is PASSES MODE.
      v=$(instructions "$build/bench_capture_loop" "$passes_short" "$mode")
      w=$(instructions "$build/bench_capture_loop" "$passes_long" "$mode")
      [ -n "$v" ] && [ -n "$w" ] && sample "pass_$mode" k 1 "$(awk -v a="$v" \
        -v b="$w" -v n=$((passes_long - passes_short)) \
        'BEGIN {printf "%.1f", (b - a) / n}')"
      for variant in "" skip; do
        v=$(instructions "$tools/yardstick_pass" "$passes_short" "$mode" $variant)
        w=$(instructions "$tools/yardstick_pass" "$passes_long" "$mode" $variant)
        [ -n "$v" ] && [ -n "$w" ] && sample "pass_$mode" "c${variant}" 1 \
          "$(awk -v a="$v" -v b="$w" -v n=$((passes_long - passes_short)) \
            'BEGIN {printf "%.1f", (b - a) / n}')"
      done
    done
  else
    note "no bench_capture_loop in $build"
  fi
fi
if has usage; then
  for who in k c; do
    binary="$kazmap"
    [ "$who" = c ] && binary="$tools/yardstick_usage"
    total=$(instructions "$binary")
    if [ -n "$total" ]; then
      sample usage "$who" 1 "$total"
      share=$(relocating "$total")
      [ -n "$share" ] && sample relocating "$who" 1 "$share"
    else
      note "callgrind could not run $binary: $(tail -n 3 "$scratch/valgrind.log")"
    fi
  done
fi

# The preview's rounds: kazmap idle with the path shown, then playing it,
# and the plain SDL dot, in turns, on the displays of the windows above.
preview_round() { # who round
  local who=$1 r=$2 pid win c0 c1 t0 t1
  local dir="$scratch/preview-$who$r" disp="${display[k]}" title='^KAZMAP'
  mkdir -p "$dir"
  if [ "$who" = k ]; then
    (cd "$dir" && KAZMAP_SCRIPT="$top/doc/kaztool-circuit.txt" \
      "$kazmap" stage1 >/dev/null 2>&1)
    (cd "$dir" && exec env "DISPLAY=$disp" KAZMAP_JOURNAL=no "$kazmap" \
      --continue --path STAGE1) >"$dir/log" 2>&1 &
  else
    disp="${display[s]}"
    title='^yardstick_dot$'
    (cd "$dir" && exec env "DISPLAY=$disp" "$tools/yardstick_dot") \
      >"$dir/log" 2>&1 &
  fi
  pid=$!
  win="$(DISPLAY="$disp" timeout 10 xdotool search --sync --onlyvisible \
    --name "$title" | head -n 1)"
  if [ -z "$win" ]; then
    note "preview, $who, round $r: no window ($(head -c 300 "$dir/log"))"
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    return
  fi
  # What the window does once it shows: settled, then measured.
  sleep 0.5
  if [ "$who" = k ]; then
    c0=$(cpu_ns "$pid")
    t0=$(now_ns)
    sleep "$preview_seconds"
    c1=$(cpu_ns "$pid")
    t1=$(now_ns)
    sample cpu_path_idle k "$r" "$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) \
      'BEGIN {printf "%.4f", 100 * c / t}')"
    DISPLAY="$disp" xdotool windowfocus --sync "$win" key ctrl+shift+F11
    sleep 0.3
  fi
  c0=$(cpu_ns "$pid")
  t0=$(now_ns)
  sleep "$preview_seconds"
  c1=$(cpu_ns "$pid")
  t1=$(now_ns)
  sample cpu_preview "$who" "$r" "$(awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) \
    'BEGIN {printf "%.4f", 100 * c / t}')"
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}
if has preview; then
  for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || die "$tool is needed (scripts/deps.sh bench)"
  done
  # The windows' displays, when their rounds did not start them.
  has window || has frame || start_displays
  for r in $(seq "$rounds"); do
    if [ $((r % 2)) -eq 1 ]; then
      preview_round k "$r"
      preview_round d "$r"
    else
      preview_round d "$r"
      preview_round k "$r"
    fi
  done
fi

if has journal; then
  if [ -x "$build/bench_journal" ]; then
    state="$user_state"
    [ -d "$state" ] || state="$scratch"
    "$build/bench_journal" --samples "$state" 200 "$rounds" >>"$samples" \
      2>>"$errors" || note "bench_journal failed"
  else
    note "no bench_journal in $build"
  fi
fi

# ---- the table -----------------------------------------------------------------

stat() { # figure who -> "median lowest highest count", or nothing
  awk -v f="$1" -v w="$2" '$1 == f && $2 == w {print $4}' "$samples" |
    sort -g | awk '{v[NR] = $1} END {
      if (NR == 0) exit
      m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      print m, v[1], v[NR], NR }'
}
round_ratios() { # figure a b -> "median lowest highest count" of the rounds'
  # own ratios, each round's median of a over its median of b
  awk -v f="$1" -v a="$2" -v b="$3" '
    function median(list,   n, i, j, t, v) {
      n = split(list, v, " ")
      for (i = 2; i <= n; ++i)  # a few values: insertion sort
        for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; --j) {
          t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      lowest = v[1]; highest = v[n]
      return (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    }
    $1 == f && ($2 == a || $2 == b) { vals[$2 " " $3] = vals[$2 " " $3] " " $4; seen[$3] = 1 }
    END {
      n = 0
      for (r in seen) {
        if (!((a " " r) in vals) || !((b " " r) in vals)) continue
        d = median(vals[b " " r])
        if (d <= 0) continue
        q[++n] = median(vals[a " " r]) / d
      }
      if (n == 0) exit
      list = ""
      for (i = 1; i <= n; ++i) list = list " " q[i]
      m = median(list)
      printf "%.2f %.2f %.2f %d\n", m, lowest, highest, n }' "$samples"
}
grouped() { # a whole number with thousands separated by commas
  echo "$1" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|[,.]\)/\1,\2\3/' -e 'ta'
}
number() { # value unit -> the figure as the table shows it
  case $2 in
    ms) printf "%.2f ms" "$1" ;;
    pct) printf "%.2f %%" "$1" ;;
    mib) printf "%.1f MiB" "$1" ;;
    calls) printf "%.1f" "$1" ;;
    instr) grouped "$(printf "%.0f" "$1")" ;;
  esac
}
bare_number() { number "$1" "$2" | sed 's/ \(ms\|%\|MiB\)$//'; }
figure() { # figure who unit -> "median [lowest-highest]", or "-"
  local s med lo hi n
  s=$(stat "$1" "$2")
  [ -n "$s" ] || { echo "-"; return; }
  read -r med lo hi n <<<"$s"
  if [ "$n" -gt 1 ] && [ "$(number "$lo" "$3")" != "$(number "$hi" "$3")" ]; then
    echo "$(number "$med" "$3") [$(bare_number "$lo" "$3")–$(bare_number "$hi" "$3")]"
  else
    number "$med" "$3"
  fi
}
median_of() { stat "$1" "$2" | cut -d ' ' -f 1; }
ratio_of() { # figure a b -> the median of the rounds' ratios, or nothing
  round_ratios "$1" "$2" "$3" | cut -d ' ' -f 1
}
ratio_cell() { # figure a b -> "1.35× [1.10–1.60]"
  local q lo hi n
  read -r q lo hi n < <(round_ratios "$1" "$2" "$3")
  [ -n "${q:-}" ] || { echo "-"; return; }
  if [ "$n" -gt 1 ]; then
    echo "${q}× [${lo}–${hi}]"
  else
    echo "${q}×"
  fi
}
met() { # figure a b limit -> yes / no / -
  local q
  q=$(ratio_of "$1" "$2" "$3")
  [ -n "$q" ] || { echo "-"; return; }
  awk -v q="$q" -v l="$4" 'BEGIN {print (q <= l + 1e-9) ? "yes" : "no"}'
}
beside() { # figure who label unit against -> "label median [range] (ratio×)"
  local f
  f=$(figure "$1" "$2" "$4")
  [ "$f" = "-" ] && { echo "-"; return; }
  local q
  q=$(ratio_of "$1" "$5" "$2")
  echo "$3 $f${q:+ (kazmap ${q}×)}"
}
row() { printf "| %s | %s | %s | %s | %s | %s | %s |\n" "$@"; }
missed=()
goal_row() { # text figure floor floor-label unit limit goal-text [beside-cell]
  # [measured]: k, kazmap as it runs, unless given
  local m who=${9:-k}
  m=$(met "$2" "$who" "$3" "$6")
  [ "$m" = no ] && missed+=("$1")
  row "$1" "$(ratio_cell "$2" "$who" "$3")" "$(figure "$2" "$who" "$5")" \
    "$4 $(figure "$2" "$3" "$5")" "${8:--}" "$7" "$m"
}

commit_of() { # folder -> the commit of the tree it belongs to
  local src=$1 c
  if [ -f "$1/CMakeCache.txt" ]; then
    src=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$1/CMakeCache.txt")
  fi
  [ -d "$src" ] || src=$(dirname "$1")
  c=$(git -C "$src" log -1 --format='%h %cs %s' 2>/dev/null |
    awk '{print (length($0) > 72) ? substr($0, 1, 71) "…" : $0}') ||
    { echo "no git"; return; }
  [ -n "$c" ] || { echo "no git"; return; }
  [ -n "$(git -C "$src" status --porcelain --untracked-files=no 2>/dev/null)" ] &&
    c="$c, with changes"
  echo "$c"
}

echo "## kazmap beside its floors, $started_at"
echo
echo "- machine: $(nproc) cores, load average $load_at_start at the start, $(cut -d ' ' -f 1-3 /proc/loadavg) at the end"
echo "- measured: $build ($(commit_of "$build"))"
has web && echo "- web page: $web ($(commit_of "$web"))"
echo "- floors and probes: $tools ($(commit_of "$tools"))"
echo "- rounds in turns: $rounds; a round of each window: $clicks timed clicks, ${move_seconds} s of motion, $clicks counted clicks, $frames start(s) at scale 8; of each page: one navigation, $web_clicks clicks; callgrind: runs of $passes_short and $passes_long passes"
echo
row figure "ratio to the floor" kazmap floor beside goal met
row --- --- --- --- --- --- ---
if has window; then
  goal_row "click → first changed pixel (window)" click x "plain Xlib" ms 1.3 \
    "≤ 1.3× plain Xlib" "$(beside click s "plain SDL" ms k)"
  top_call=""
  if [ -s "$scratch/calls" ]; then
    top_call=$(awk '$1 == "k" {c[$2] += $3; e[$2] += $4; n[$2]++} END {
      for (s in c) if (c[s] / n[s] > best) {best = c[s] / n[s]; name = s; fails = e[s] / n[s]}
      if (name != "") printf "%s %.1f, %.1f failing", name, best, fails }' "$scratch/calls")
  fi
  m=$(met syscalls k s 1)
  [ "$m" = no ] && missed+=("system calls per click")
  row "system calls per click" "$(ratio_cell syscalls k s)" \
    "$(figure syscalls k calls)${top_call:+ (most: $top_call)}" \
    "plain SDL $(figure syscalls s calls)" "$(beside syscalls x "plain Xlib" calls k)" \
    "≤ plain SDL" "$m"
  goal_row "CPU per click" cpu_click s "plain SDL" ms 1.2 "≤ 1.2× plain SDL" \
    "$(beside cpu_click x "plain Xlib" ms k)"
  goal_row "click → first changed pixel (window), journal off" click x \
    "plain Xlib" ms 1.3 "≤ 1.3× plain Xlib" "$(beside click s "plain SDL" ms j)" j
  goal_row "CPU per click, journal off" cpu_click s "plain SDL" ms 1.2 \
    "≤ 1.2× plain SDL" "$(beside cpu_click x "plain Xlib" ms j)" j
  goal_row "CPU, pointer moving at 100 Hz" cpu_moving s "plain SDL" pct 1.2 \
    "≤ 1.2× plain SDL" "$(beside cpu_moving x "plain Xlib" pct k)"
  goal_row "peak RSS, window" rss s "plain SDL" mib 1.2 "≤ 1.2× plain SDL" \
    "$(beside rss x "plain Xlib" mib k)"
fi
if has frame; then
  goal_row "first frame, scale 8" frame s "plain SDL" ms 1.1 "≤ 1.1× plain SDL" \
    "$(beside frame x "plain Xlib" ms k)"
fi
if has web; then
  if [ -n "$web_state" ] && [ ! -s "$scratch/web" ]; then
    row "web page" - "$web_state" - - - -
  else
    goal_row "web: navigation → first frame" web.first bare "bare page" ms 1.5 \
      "≤ 1.5× the bare page"
    goal_row "web: click → changed canvas pixels" web.press bare "bare page" ms 1.5 \
      "≤ 1.5× the bare page"
    goal_row "web: next frame after a change" web.next bare "bare page" ms 1.2 \
      "≤ 1.2× the bare page"
    for phase in sizes sizes_later; do
      [ -s "$scratch/$phase" ] || continue
      sum=0
      sumgz=0
      while read -r _ file bytes gz; do
        row "web: $file" - "$(grouped "$bytes") B, $(grouped "$gz") B gzipped" \
          - - - -
        sum=$((sum + bytes))
        sumgz=$((sumgz + gz))
      done <"$scratch/$phase"
      if [ "$phase" = sizes ]; then
        what="what the page fetches before it runs"
      else
        what="what it fetches once it runs"
      fi
      row "web: $what" - \
        "$(grouped "$sum") B, $(grouped "$sumgz") B gzipped" - - - -
    done
  fi
fi
if has pass; then
  for mode in still moving; do
    limit=2
    [ "$mode" = moving ] && limit=3
    c=$(median_of "pass_$mode" c)
    goal_row "capture-loop pass, $mode (instructions)" "pass_$mode" c "plain C" \
      instr "$limit" \
      "≤ ${limit}× plain C${c:+ (≤ $(grouped "$(awk -v c="$c" -v l="$limit" 'BEGIN {printf "%.0f", c * l}')"))}" \
      "$(beside "pass_$mode" cskip "plain C skipping unchanged rows" instr k)"
  done
fi
if has usage; then
  reloc_k=$(median_of relocating k)
  reloc_c=$(median_of relocating c)
  m=$(met usage k c 1.2)
  [ "$m" = no ] && missed+=("usage run")
  row "usage run (instructions)" "$(ratio_cell usage k c)" \
    "$(figure usage k instr)${reloc_k:+, $reloc_k % relocating}" \
    "C++ floor $(figure usage c instr)${reloc_c:+, $reloc_c % relocating}" - \
    "≤ 1.2× the C++ floor" "$m"
fi
if has journal; then
  goal_row "journal: cost per change (append + fdatasync)" journal c \
    "write + fsync" ms 1.2 "≤ 1.2× write + fsync" \
    "$(beside journal d "write + fdatasync" ms k)"
fi
if has preview; then
  row "CPU, preview playing (marker at 60 Hz)" "$(ratio_cell cpu_preview k d)" \
    "$(figure cpu_preview k pct)" "plain SDL dot $(figure cpu_preview d pct)" \
    "kazmap idle, path shown $(figure cpu_path_idle k pct)" - -
fi
echo
if [ ${#missed[@]} -gt 0 ]; then
  echo "Goals missed: $(printf '%s; ' "${missed[@]}" | sed 's/; $//')."
else
  echo "Every goal measured is met."
fi
if [ -s "$errors" ]; then
  echo
  echo "The probes said:"
  sed 's/^/    /' "$errors"
fi
