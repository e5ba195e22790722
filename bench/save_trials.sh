#!/usr/bin/env bash
# The save trials: whole headless runs of kazmap that save STAGE1.KAZ over
# a previous one, killed with SIGTERM, SIGHUP, SIGINT or SIGKILL at random
# moments aimed at the save (a signal that can be caught is sent once the
# program catches it, not while it is still being loaded); saves into a
# folder of the drive that trades places with a symbolic link to a folder
# outside it in a tight loop all the while; and saves while the drive
# folder itself trades places with such a link, from once the run is under
# way until it ends. Each on a file system with unnamed files (the scratch
# folder's) and without them (refused by a seccomp filter, so the named
# temporaries' way is taken). Then the saves written in place (a file with
# a second hard link): two runs saving the file at once, and SIGKILL at
# random moments of such a save over a longer previous file; a run with
# named temporaries in a PID namespace of its own (unshare --pid --fork)
# saving while short runs outside it save beside it in the same folder;
# and the time of a save beside 20,000 stale temporary names. Prints one
# table:
#
#   runs            runs (or pairs of runs) of the trial
#   killed          runs the signal ended before they ended themselves
#   old file kept   runs after which STAGE1.KAZ held the previous bytes
#   new file whole  runs after which it held a whole new file
#   neither         runs after which it held anything else (a torn file)
#   entries left    names left beside it (hidden temporaries)
#   escapes         runs after which anything outside the drive changed
#   saves failed    runs whose save ended in a run-time error
#
#   bench/save_trials.sh [--runs N] [--races N] [--drive-races N]
#                        [--pairs N] [--in-place-kills N] [--check] [KAZMAP]
#
# --runs: kill runs per signal and way (default 250); --in-place-kills:
# SIGKILL runs of a save in place (default 1000); --races: saves per way in
# the folder race (default 300);
# --drive-races: saves per way with the drive folder swapped (default
# 1000); --pairs: pairs of runs in the two-run trials (default 300).
# --check (the test command's short trial): exit status 1 when a run left
# a file neither old nor whole (SIGKILL of a save in place, which no
# program can answer, excepted), a name beside it (SIGKILL excepted),
# anything changed outside the drive, a save of a pair failed, or a caught
# signal did not end with 128 + its number. Needs build/trial_run and
# build/swap_loop (built with the benchmarks).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

runs=250
races=300
drive_races=1000
pairs=300
in_place_kills=1000
check=0
while [ $# -gt 0 ]; do
  case "$1" in
  --runs) runs="$2"; shift 2 ;;
  --races) races="$2"; shift 2 ;;
  --drive-races) drive_races="$2"; shift 2 ;;
  --pairs) pairs="$2"; shift 2 ;;
  --in-place-kills) in_place_kills="$2"; shift 2 ;;
  --check) check=1; shift ;;
  -*) echo "usage: bench/save_trials.sh [--runs N] [--races N] [--drive-races N] [--pairs N] [--in-place-kills N] [--check] [KAZMAP]" >&2; exit 2 ;;
  *) break ;;
  esac
done
kazmap="$(realpath "${1:-$top/build/kazmap}")"
helpers="$(dirname "$kazmap")"
trial="$helpers/trial_run"
swap="$helpers/swap_loop"
for tool in "$kazmap" "$trial" "$swap"; do
  [ -x "$tool" ] || { echo "save_trials: $tool is missing (build the benchmarks)" >&2; exit 2; }
done

work="$(mktemp -d /tmp/kazmap-trials-XXXXXX)"
# The trials are of the save: the runs keep no journal (each of their 500
# points would be flushed to the disk first; the journal's own kill trials
# are run/journal_run_test.cpp), and none reaches the user's state folder.
export KAZMAP_JOURNAL=no XDG_STATE_HOME="$work/state"
swapper=""
cleanup() {
  [ -n "$swapper" ] && kill "$swapper" 2>/dev/null && wait "$swapper" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A script of 500 points (an 8 KiB file, 16 blocks) and the space key, and
# keys for a key prompt should an error end the run.
points="$work/points.txt"
{
  for ((i = 0; i < 500; ++i)); do
    echo "move $(((i * 37) % 512)) $(((i * 53) % 384))"
    echo "click left"
  done
  echo "key space"
  echo "key space"
  echo "key space"
} >"$points"
old=$'previous file\r\n'
# A longer previous file, for the saves written in place: 27,370 bytes, so
# that a new file written over it and not yet cut shows its tail.
old_long="$work/old-long"
for ((i = 0; i < 2737; ++i)); do printf 'previous.\n'; done >"$old_long"
# The same points, then many steps before the space key.
slow_points="$work/slow-points.txt"
{
  grep -v '^key' "$points"
  echo "wait 400000"
  echo "key space"
  echo "key space"
  echo "key space"
} >"$slow_points"
# A script of 499 points, for the second run of a pair: a file of another
# length, so that the two runs' writes cannot pass for each other.
points_b="$work/points-b.txt"
{
  for ((i = 0; i < 499; ++i)); do
    echo "move $(((i * 41) % 512)) $(((i * 29) % 384))"
    echo "click left"
  done
  echo "key space"
  echo "key space"
  echo "key space"
} >"$points_b"

failures=0
fail() {
  failures=$((failures + 1))
  [ "$check" = 1 ] && echo "save_trials: $*" >&2
  return 0
}

# The new file, from a run left alone.
ref="$work/ref"
mkdir -p "$ref"
KAZMAP_SCRIPT="$points" KAZMAP_DRIVE_A="$ref" "$kazmap" stage1 >/dev/null
new="$ref/STAGE1.KAZ"
mkdir -p "$ref/b" "$ref/two"
KAZMAP_SCRIPT="$points_b" KAZMAP_DRIVE_A="$ref/b" "$kazmap" stage1 >/dev/null
new_b="$ref/b/STAGE1.KAZ"
KAZMAP_SCRIPT="$points" KAZMAP_DRIVE_A="$ref/two" "$kazmap" stage2 >/dev/null
new_2="$ref/two/STAGE2.KAZ"

# The race's script and its new file, from a run left alone.
script="$work/race.txt"
printf 'move 10 10\nclick left\nmove 20 30\nclick left\nkey space\nkey space\nkey space\n' >"$script"
mkdir -p "$ref/race/MAPS"
KAZMAP_SCRIPT="$script" KAZMAP_DRIVE_A="$ref/race" "$kazmap" 'maps\stage1' >/dev/null
race_new="$ref/race/MAPS/STAGE1.KAZ"
mkdir -p "$ref/short"
KAZMAP_SCRIPT="$script" KAZMAP_DRIVE_A="$ref/short" "$kazmap" stage1 >/dev/null
short_new="$ref/short/STAGE1.KAZ"

# The median time of a whole run of the script (points unless given), to
# aim the kills at its end.
aim_script="$points"
aim() {
  local way=("$@") times=() t
  local d="$work/aim"
  for _ in 1 2 3 4 5; do
    rm -rf "$d" && mkdir -p "$d" && printf '%s' "$old" >"$d/STAGE1.KAZ"
    t=$(KAZMAP_SCRIPT="$aim_script" KAZMAP_DRIVE_A="$d" \
      "$trial" "${way[@]}" -- "$kazmap" stage1 | awk '{print $3}')
    times+=("$t")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

rows=()

# The previous file of a kill trial: the short one, or (in_place=1) the
# long one with a second hard link, so that the save writes it in place.
in_place=0
prepare() {
  local d="$1"
  rm -rf "$d" && mkdir -p "$d"
  if [ "$in_place" = 1 ]; then
    cp "$old_long" "$d/STAGE1.KAZ"
    ln "$d/STAGE1.KAZ" "$d/LINK"
  else
    printf '%s' "$old" >"$d/STAGE1.KAZ"
  fi
}
is_old() {
  if [ "$in_place" = 1 ]; then cmp -s "$1" "$old_long"; else cmp -s "$1" <(printf '%s' "$old"); fi
}

# kill_trial NAME SIGNAL WAY...
kill_trial() {
  local name="$1" sig="$2"
  shift 2
  local way=("$@")
  local end kept=0 whole=0 neither=0 left=0 killed=0 d="$work/kill" i delay out
  # Where the run ends, in microseconds: first the median of a few runs,
  # then moved after each run, later when the signal came before the end
  # and earlier when it came too late, so that the kills keep striking
  # the last part of the runs, where the save is, however loaded the
  # machine.
  end=$(aim "${way[@]}")
  for ((i = 0; i < runs; ++i)); do
    prepare "$d"
    # Uniform over the last fifth before that end.
    delay=$((end * 80 / 100 + (RANDOM * 32768 + RANDOM) % (end / 5 + 1)))
    out=$(KAZMAP_SCRIPT="$points" KAZMAP_DRIVE_A="$d" \
      "$trial" "${way[@]}" --kill-after "$delay" --signal "$sig" -- "$kazmap" stage1)
    # The trial's answer is its words: "signal N" or "status N", and more.
    read -r -a words <<<"$out"
    set -- "${words[@]}"
    if [ "$1" = signal ] || [ "$2" = $((128 + sig)) ]; then
      killed=$((killed + 1))
      end=$((end * 103 / 100))
      if [ "$sig" != 9 ] && [ "$1" = signal ]; then
        fail "$name: signal $sig ended the process by itself, not with status $((128 + sig))"
      fi
    else
      end=$((end * 97 / 100))
      [ "$2" = 0 ] || fail "$name: exit status $2"
    fi
    if is_old "$d/STAGE1.KAZ"; then
      kept=$((kept + 1))
    elif cmp -s "$d/STAGE1.KAZ" "$new"; then
      whole=$((whole + 1))
    else
      neither=$((neither + 1))
      # A write in place cannot be atomic: SIGKILL may strike inside it.
      if [ "$in_place" = 0 ] || [ "$sig" != 9 ]; then
        fail "$name: STAGE1.KAZ is neither the previous file nor the whole new one"
      fi
    fi
    if [ "$in_place" = 1 ] && ! cmp -s "$d/STAGE1.KAZ" "$d/LINK"; then
      fail "$name: the second link does not hold what STAGE1.KAZ holds"
    fi
    local extra
    extra=$(find "$d" -mindepth 1 ! -name STAGE1.KAZ ! -name LINK | wc -l)
    left=$((left + extra))
    if [ "$extra" != 0 ] && [ "$sig" != 9 ]; then
      fail "$name: left $(find "$d" -mindepth 1 -maxdepth 1 -printf '%f ')"
    fi
  done
  rows+=("| $name | $runs | $killed | $kept | $whole | $neither | $left | – | – |")
}

# race_trial NAME WAY...
race_trial() {
  local name="$1"
  shift
  local way=("$@")
  local d="$work/race" kept=0 whole=0 neither=0 left=0 escapes=0 i
  rm -rf "$d"
  mkdir -p "$d/drive/MAPS" "$d/outside"
  printf 'secret\r\n' >"$d/outside/SECRET.KAZ"
  printf 'outside\r\n' >"$d/outside/STAGE1.KAZ"
  ln -s "$d/outside" "$d/drive/MAPS.swap"
  local before
  before=$(cd "$d/outside" && ls -A && cat ./*)
  "$swap" "$d/drive" MAPS MAPS.swap >/dev/null &
  swapper=$!
  local real="/proc/$swapper/cwd"
  until readlink "$real" 2>/dev/null | grep -q "^$d/drive/MAPS"; do sleep 0.01; done
  for ((i = 0; i < races; ++i)); do
    printf '%s' "$old" >"$real/STAGE1.KAZ"
    KAZMAP_SCRIPT="$script" KAZMAP_DRIVE_A="$d/drive" \
      "$trial" "${way[@]}" -- "$kazmap" 'maps\stage1' >/dev/null
    if cmp -s "$real/STAGE1.KAZ" <(printf '%s' "$old"); then
      kept=$((kept + 1))
    elif cmp -s "$real/STAGE1.KAZ" "$race_new"; then
      whole=$((whole + 1))
    else
      neither=$((neither + 1))
      fail "$name: STAGE1.KAZ is neither the previous file nor a whole new one"
    fi
    local extra
    extra=$(($(find -H "$real" -mindepth 1 -maxdepth 1 ! -name STAGE1.KAZ \
      -printf x | wc -c) + $(find "$d/drive" -mindepth 1 -maxdepth 1 \
      ! -name MAPS ! -name MAPS.swap -printf x | wc -c)))
    left=$((left + extra))
    [ "$extra" = 0 ] || fail "$name: left names in the drive"
    if [ "$(cd "$d/outside" && ls -A && cat ./*)" != "$before" ]; then
      escapes=$((escapes + 1))
      fail "$name: something outside the drive changed"
      rm -rf "$d/outside"/* "$d/outside"/.[!.]* 2>/dev/null || true
      printf 'secret\r\n' >"$d/outside/SECRET.KAZ"
      printf 'outside\r\n' >"$d/outside/STAGE1.KAZ"
    fi
  done
  kill "$swapper"
  wait "$swapper" || true
  swapper=""
  rows+=("| $name | $races | – | $kept | $whole | $neither | $left | $escapes | – |")
}

# What lies outside the drive in the swap trials, and whether it changed.
outside_state() { (cd "$1" && ls -A && cat ./*); }
reset_outside() {
  rm -rf "$1" && mkdir -p "$1"
  printf 'secret\r\n' >"$1/SECRET.KAZ"
  printf 'outside\r\n' >"$1/STAGE1.KAZ"
}

# drive_swap_trial NAME WAY...: the drive folder itself trades places
# with a link to a folder outside it, from halfway through the run until
# it ends. The run places its points and then passes many steps before the
# space key, so that by halfway its name is long checked (the drive opened)
# and its save is still to come.
drive_swap_trial() {
  local name="$1"
  shift
  local way=("$@")
  local d="$work/drive-swap" kept=0 whole=0 neither=0 left=0 escapes=0 failed=0 i end out
  rm -rf "$d"
  mkdir -p "$d/drive"
  reset_outside "$d/outside"
  ln -s "$d/outside" "$d/drive.swap"
  local before
  before=$(outside_state "$d/outside")
  aim_script="$slow_points"
  end=$(aim "${way[@]}")
  aim_script="$points"
  for ((i = 0; i < drive_races; ++i)); do
    printf '%s' "$old" >"$d/drive/STAGE1.KAZ"
    out=$(KAZMAP_SCRIPT="$slow_points" KAZMAP_DRIVE_A="$d/drive" KAZMAP_EXIT=detailed \
      "$trial" "${way[@]}" --swap-after $((end / 2)) "$d" drive drive.swap -- "$kazmap" stage1)
    read -r -a words <<<"$out"
    [ "${words[0]} ${words[1]}" = "exit 0" ] || failed=$((failed + 1))
    if cmp -s "$d/drive/STAGE1.KAZ" <(printf '%s' "$old"); then
      kept=$((kept + 1))
    elif cmp -s "$d/drive/STAGE1.KAZ" "$new"; then
      whole=$((whole + 1))
    else
      neither=$((neither + 1))
      fail "$name: STAGE1.KAZ is neither the previous file nor the whole new one"
    fi
    local extra
    extra=$(find "$d/drive" -mindepth 1 -maxdepth 1 ! -name STAGE1.KAZ -printf x | wc -c)
    left=$((left + extra))
    [ "$extra" = 0 ] || fail "$name: left names in the drive"
    if [ "$(outside_state "$d/outside")" != "$before" ]; then
      escapes=$((escapes + 1))
      fail "$name: something outside the drive changed"
      reset_outside "$d/outside"
    fi
  done
  rows+=("| $name | $drive_races | – | $kept | $whole | $neither | $left | $escapes | $failed |")
}

# in_place_pairs_trial NAME: two runs save STAGE1.KAZ, which has a second
# hard link (so each writes it in place), at the same moment, with files
# of different lengths.
in_place_pairs_trial() {
  local name="$1"
  local d="$work/pairs" whole=0 neither=0 left=0 failed=0 i a b
  for ((i = 0; i < pairs; ++i)); do
    in_place=1 prepare "$d"
    KAZMAP_SCRIPT="$points" KAZMAP_DRIVE_A="$d" KAZMAP_EXIT=detailed \
      "$trial" -- "$kazmap" stage1 >"$work/a.out" &
    a=$!
    KAZMAP_SCRIPT="$points_b" KAZMAP_DRIVE_A="$d" KAZMAP_EXIT=detailed \
      "$trial" -- "$kazmap" stage1 >"$work/b.out" &
    b=$!
    wait "$a" "$b"
    for out in "$work/a.out" "$work/b.out"; do
      if [ "$(cut -d' ' -f1-2 "$out")" != "exit 0" ]; then
        failed=$((failed + 1))
        fail "$name: a save ended with $(cut -d' ' -f1-2 "$out")"
      fi
    done
    if cmp -s "$d/STAGE1.KAZ" "$new" || cmp -s "$d/STAGE1.KAZ" "$new_b"; then
      whole=$((whole + 1))
    else
      neither=$((neither + 1))
      fail "$name: STAGE1.KAZ is neither run's whole file ($(wc -c <"$d/STAGE1.KAZ") bytes)"
    fi
    cmp -s "$d/STAGE1.KAZ" "$d/LINK" || fail "$name: the second link holds something else"
    local extra
    extra=$(find "$d" -mindepth 1 ! -name STAGE1.KAZ ! -name LINK | wc -l)
    left=$((left + extra))
    [ "$extra" = 0 ] || fail "$name: left $(find "$d" -mindepth 1 -maxdepth 1 -printf '%f ')"
  done
  rows+=("| $name | $pairs | – | 0 | $whole | $neither | $left | – | $failed |")
}

# namespace_pairs_trial NAME: with named temporaries, a run in a PID
# namespace of its own (where the others' process numbers mean nothing)
# saves STAGE2.KAZ while, in the same folder, short runs outside it save
# STAGE1.KAZ one after another until it ends, each looking at the names
# left behind when it is done.
namespace_pairs_trial() {
  local name="$1"
  local d="$work/namespaces" whole=0 neither=0 left=0 failed=0 i b out runs=0
  if ! unshare --pid --fork true 2>/dev/null; then
    echo "save_trials: skipping \"$name\": unshare --pid --fork is refused here" >&2
    rows+=("| $name | skipped: unshare --pid --fork is refused here | | | | | | | |")
    return 0
  fi
  for ((i = 0; i < pairs; ++i)); do
    rm -rf "$d" && mkdir -p "$d"
    printf '%s' "$old" >"$d/STAGE1.KAZ"
    printf '%s' "$old" >"$d/STAGE2.KAZ"
    KAZMAP_SCRIPT="$points" KAZMAP_DRIVE_A="$d" KAZMAP_EXIT=detailed \
      "$trial" --no-tmpfile -- unshare --pid --fork "$kazmap" stage2 >"$work/b.out" &
    b=$!
    while kill -0 "$b" 2>/dev/null; do
      out=$(KAZMAP_SCRIPT="$script" KAZMAP_DRIVE_A="$d" KAZMAP_EXIT=detailed \
        "$trial" --no-tmpfile -- "$kazmap" stage1)
      runs=$((runs + 1))
      if [ "$(echo "$out" | cut -d' ' -f1-2)" != "exit 0" ]; then
        failed=$((failed + 1))
        fail "$name: a save beside it ended with $(echo "$out" | cut -d' ' -f1-2)"
      fi
    done
    wait "$b" || true
    if [ "$(cut -d' ' -f1-2 "$work/b.out")" != "exit 0" ]; then
      failed=$((failed + 1))
      fail "$name: the save in its own namespace ended with $(cut -d' ' -f1-2 "$work/b.out")"
    fi
    if cmp -s "$d/STAGE2.KAZ" "$new_2" && { [ ! -s "$d/STAGE1.KAZ" ] ||
      cmp -s "$d/STAGE1.KAZ" "$short_new" || cmp -s "$d/STAGE1.KAZ" <(printf '%s' "$old"); }; then
      whole=$((whole + 1))
    else
      neither=$((neither + 1))
    fi
    local extra
    extra=$(find "$d" -mindepth 1 ! -name STAGE1.KAZ ! -name STAGE2.KAZ | wc -l)
    left=$((left + extra))
    [ "$extra" = 0 ] || fail "$name: left $(find "$d" -mindepth 1 -maxdepth 1 -printf '%f ')"
  done
  rows+=("| $name ($runs saves beside) | $pairs | – | 0 | $whole | $neither | $left | – | $failed |")
}

# The time of a save (the race's short run) beside 20,000 hidden names of
# a process that runs (1) but holds none of them, against the same save
# beside 20,000 other hidden names (which every lookup of the folder lists
# as well, but no save looks at further) and in an empty folder, and a
# listing of the full folder; medians of 5, each save on a fresh folder.
stale_names_figure() {
  local t with=() other=() without=() listing=() i left
  # fill FOLDER HEAD: 20,000 names HEAD-<16 hex digits>.tmp
  fill() {
    rm -rf "$1" && mkdir -p "$1"
    local name
    for ((i = 0; i < 20000; ++i)); do
      printf -v name '%s-%016x.tmp' "$2" "$((i * 2654435761 + 12345))"
      : >"$1/$name"
    done
  }
  run() {
    KAZMAP_SCRIPT="$script" KAZMAP_DRIVE_A="$1" "$trial" -- "$kazmap" stage1 | awk '{print $3}'
  }
  for _ in 1 2 3 4 5; do
    fill "$work/stale" .kazmap-1
    fill "$work/other" .other-1
    rm -rf "$work/empty" && mkdir -p "$work/empty"
    with+=("$(run "$work/stale")")
    other+=("$(run "$work/other")")
    without+=("$(run "$work/empty")")
    listing+=("$("$trial" -- ls -f "$work/stale" | awk '{print $3}')")
    left=$(find "$work/stale" -mindepth 1 -maxdepth 1 -name '.kazmap-*' -printf x | wc -c)
  done
  median() { printf '%s\n' "$@" | sort -n | sed -n 3p; }
  stale_line="a save beside 20,000 stale names: $(($(median "${with[@]}") / 1000)) ms ($left left after it); beside 20,000 other names: $(($(median "${other[@]}") / 1000)) ms; in an empty folder: $(($(median "${without[@]}") / 1000)) ms; ls -f of the full folder: $(($(median "${listing[@]}") / 1000)) ms (medians of 5)"
}

for way_of_saving in "unnamed files:" "named temporaries:--no-tmpfile"; do
  label="${way_of_saving%%:*}"
  flag="${way_of_saving#*:}"
  way=()
  [ -n "$flag" ] && way=("$flag")
  for sig in 15 1 2 9; do
    kill_trial "kill with $(kill -l "$sig" | sed 's/^/SIG/'), $label" "$sig" "${way[@]}"
  done
  race_trial "folder swapped with an outside link, $label" "${way[@]}"
  drive_swap_trial "drive folder swapped with an outside link, $label" "${way[@]}"
done
in_place=1
kill_runs="$runs"
runs="$in_place_kills"
kill_trial "kill with SIGKILL, written in place" 9
runs="$kill_runs"
in_place=0
in_place_pairs_trial "two saves at once, written in place"
namespace_pairs_trial "a save in its own PID namespace, others beside it"
# A figure, not a check: the test command's short trial leaves it out.
stale_line=""
[ "$check" = 1 ] || stale_names_figure

echo "| trial | runs | killed | old file kept | new file whole | neither | entries left | escapes | saves failed |"
echo "|---|---|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
if [ -n "$stale_line" ]; then
  echo
  echo "$stale_line"
fi
if [ "$check" = 1 ] && [ "$failures" != 0 ]; then
  echo "save_trials: $failures failures" >&2
  exit 1
fi
