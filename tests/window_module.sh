#!/usr/bin/env bash
# SDL only where a window is: kazmap maps the window module (and SDL with
# it) only when a run needs a window.
#   tests/window_module.sh PATH/TO/kazmap [PATH/TO/other-window-module.so]
# - a headless run (KAZMAP_SCRIPT) and the usage text load no SDL library
#   and not the module, read from the dynamic loader's own log
#   (LD_DEBUG=libs), and a headless run's /proc/PID/maps holds none while it
#   waits in the capture loop; neither loads libpng, which a run that
#   writes its dumps opens;
# - a copy of kazmap without its module runs headless and prints its usage
#   as before, and a window asked of it is one line and status 2, as is a
#   module that cannot be loaded, or one of another build (the second
#   argument: a module whose table has another version);
# - with a virtual display (Xvfb), the loader's log of a window run does
#   show the module and SDL, so the checks above can see them.
# Exit status 0: passed; 1: failed.
set -u

kazmap="$(realpath "$1")"
other_module="${2:+$(realpath "$2")}"
here="$(cd "$(dirname "$0")" && pwd)"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/kazmap-module-XXXXXX")"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# The libraries the loader brought in, one path a line, from its log.
loaded() { sed -n 's/.*calling init: //p' "$1"* 2>/dev/null | sort -u; }
sdl_in() { grep -E 'libSDL2|kazmap-window'; }

cd "$scratch" || exit 1
printf 'move 240 173\nclick left\nmove 100 50\nclick left\nkey space\n' >edit.txt
printf 'move 100 100\nwait 1000000000\n' >wait.txt

# ---- headless and usage: no SDL --------------------------------------------

for run in headless usage; do
  mkdir "$run"
  if [ "$run" = headless ]; then
    (cd "$run" && LD_DEBUG=libs LD_DEBUG_OUTPUT="$scratch/$run.ld" \
      KAZMAP_SCRIPT="$scratch/edit.txt" "$kazmap" STAGE1 >out 2>err)
  else
    (cd "$run" && LD_DEBUG=libs LD_DEBUG_OUTPUT="$scratch/$run.ld" \
      DISPLAY=:0 "$kazmap" >out 2>err)
  fi
  status=$?
  libs="$(loaded "$scratch/$run.ld")"
  if [ "$status" -ne 0 ] || ! grep -q libc.so <<<"$libs"; then
    fail "$run: status $status, loader log '$libs' ($(cat "$run/err"))"
  elif sdl_in <<<"$libs" >/dev/null; then
    fail "$run: loaded $(sdl_in <<<"$libs" | tr '\n' ' ')"
  else
    pass "$run: no SDL library loaded ($(wc -l <<<"$libs") libraries)"
  fi
done

# libpng likewise: opened when a picture is first read or written, as the
# dumps of a headless run are.
for run in headless usage; do
  if grep -q libpng <<<"$(loaded "$scratch/$run.ld")"; then
    fail "$run: loaded libpng"
  else
    pass "$run: libpng not loaded"
  fi
done
mkdir -p dumped/dump
(cd dumped && LD_DEBUG=libs LD_DEBUG_OUTPUT="$scratch/dumped.ld" \
  KAZMAP_SCRIPT="$scratch/edit.txt" KAZMAP_DUMP="$scratch/dumped/dump" \
  "$kazmap" STAGE1 >out 2>err)
status=$?
if [ "$status" -ne 0 ] || [ ! -s dumped/dump/display.png ]; then
  fail "dumps: status $status ($(cat dumped/err))"
elif ! grep -q libpng <<<"$(loaded "$scratch/dumped.ld")"; then
  fail "dumps: written without libpng in the loader's log"
else
  pass "dumps: libpng opened to write them"
fi

# A headless run waiting in the capture loop: its mappings.
KAZMAP_SCRIPT="$scratch/wait.txt" "$kazmap" STAGE1 >/dev/null 2>&1 &
pid=$!
pids+=("$pid")
# Once it has drawn the editing screen it writes its status rows and polls.
maps=""
for _ in $(seq 100); do
  sleep 0.05
  maps="$(cat /proc/"$pid"/maps 2>/dev/null)"
  ticks="$(awk '{print $14 + $15}' /proc/"$pid"/stat 2>/dev/null)"
  [ "${ticks:-0}" -ge 5 ] && break
done
if [ -z "$maps" ] || ! grep -q libc.so <<<"$maps"; then
  fail "headless wait: no mappings read"
elif sdl_in <<<"$maps" >/dev/null; then
  fail "headless wait maps $(sdl_in <<<"$maps" | awk '{print $6}' | sort -u | tr '\n' ' ')"
else
  pass "headless wait: no SDL library in /proc/$pid/maps"
fi
kill "$pid" 2>/dev/null

# ---- without the module ----------------------------------------------------------

mkdir alone
cp "$kazmap" alone/kazmap
(cd alone && KAZMAP_SCRIPT="$scratch/edit.txt" ./kazmap STAGE1 >out 2>err)
status=$?
if [ "$status" -eq 0 ] && [ -s alone/STAGE1.KAZ ]; then
  pass "no module: a headless run saves its file"
else
  fail "no module: headless status $status ($(cat alone/err))"
fi
(cd alone && ./kazmap >out 2>err)
status=$?
# The usage text on standard output, and only the one line that points to
# --help on standard error.
if [ "$status" -eq 0 ] && [ -s alone/out ] && [ "$(wc -l <alone/err)" -eq 1 ] &&
  grep -q -- '--help' alone/err; then
  pass "no module: the usage text"
else
  fail "no module: usage status $status ($(cat alone/err))"
fi
modules=(missing unloadable)
[ -n "$other_module" ] && modules+=(other)
for module in "${modules[@]}"; do
  [ "$module" = unloadable ] && echo "not a module" >alone/kazmap-window.so
  [ "$module" = other ] && cp "$other_module" alone/kazmap-window.so
  (cd alone && DISPLAY=:0 ./kazmap STAGE1 >out 2>err)
  status=$?
  if [ "$status" -eq 2 ] && [ "$(wc -l <alone/err)" -eq 1 ] &&
    grep -q KAZMAP_SCRIPT alone/err &&
    { [ "$module" != other ] ||
      grep -q "is not the window module of this kazmap" alone/err; }; then
    pass "$module module: status 2, one line: $(cat alone/err)"
  else
    fail "$module module: status $status, stderr '$(cat alone/err)'"
  fi
done

# ---- a window run loads them ---------------------------------------------------

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>display \
    2>xvfb.log &
  pids+=("$!")
  for _ in $(seq 100); do
    [ -s display ] && break
    sleep 0.1
  done
  if [ -s display ]; then
    mkdir window
    (cd window && DISPLAY=":$(head -n 1 ../display)" LD_DEBUG=libs \
      LD_DEBUG_OUTPUT="$scratch/window.ld" timeout -k 2 20 "$kazmap" STAGE1 \
      >out 2>err) &
    run=$!
    pids+=("$run")
    DISPLAY=":$(head -n 1 display)" timeout 10 xdotool search --sync \
      --onlyvisible --name '^KAZMAP' >/dev/null
    DISPLAY=":$(head -n 1 display)" timeout 10 xdotool key space
    wait "$run"
    libs="$(loaded "$scratch/window.ld")"
    if grep -q kazmap-window <<<"$libs" && grep -q libSDL2 <<<"$libs"; then
      pass "window: the module and SDL are loaded"
    else
      fail "window: loader log '$libs' ($(cat window/err))"
    fi
  else
    echo "skipped: window run (Xvfb could not start)"
  fi
else
  echo "skipped: window run (no Xvfb or xdotool)"
fi

echo "window module: $failures failed"
[ "$failures" -eq 0 ]
