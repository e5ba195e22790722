#!/usr/bin/env bash
# The save trials: whole headless runs of kazmap that save STAGE1.KAZ over
# a previous one, killed with SIGTERM, SIGHUP, SIGINT or SIGKILL at random
# moments aimed at the save (a signal that can be caught is sent once the
# program catches it, not while it is still being loaded); and saves into a folder of the drive that
# trades places with a symbolic link to a folder outside it in a tight
# loop all the while. Each on a file system with unnamed files (the
# scratch folder's) and without them (refused by a seccomp filter, so the
# named temporaries' way is taken). Prints one table:
#
#   runs            runs of the trial
#   killed          runs the signal ended before they ended themselves
#   old file kept   runs after which STAGE1.KAZ held the previous bytes
#   new file whole  runs after which it held the whole new file
#   entries left    names left beside it (hidden temporaries)
#   escapes         runs after which anything outside the drive changed
#
#   bench/save_trials.sh [--runs N] [--races N] [--check] [KAZMAP]
#
# --runs: kill runs per signal and way (default 250); --races: saves per
# way in the race (default 300). --check (the test command's short trial):
# exit status 1 when a run left a file neither old nor whole, a name
# beside it (SIGKILL, which no program can answer, excepted), anything
# changed outside the drive, or a caught signal did not end with 128 + its
# number. Needs build/trial_run and build/swap_loop (built with the
# benchmarks).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"

runs=250
races=300
check=0
while [ $# -gt 0 ]; do
  case "$1" in
  --runs) runs="$2"; shift 2 ;;
  --races) races="$2"; shift 2 ;;
  --check) check=1; shift ;;
  -*) echo "usage: bench/save_trials.sh [--runs N] [--races N] [--check] [KAZMAP]" >&2; exit 2 ;;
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

# The race's script and its new file, from a run left alone.
script="$work/race.txt"
printf 'move 10 10\nclick left\nmove 20 30\nclick left\nkey space\nkey space\nkey space\n' >"$script"
mkdir -p "$ref/race/MAPS"
KAZMAP_SCRIPT="$script" KAZMAP_DRIVE_A="$ref/race" "$kazmap" 'maps\stage1' >/dev/null
race_new="$ref/race/MAPS/STAGE1.KAZ"

# The median time of a whole run, to aim the kills at its end.
aim() {
  local way=("$@") times=() t
  local d="$work/aim"
  for _ in 1 2 3 4 5; do
    rm -rf "$d" && mkdir -p "$d" && printf '%s' "$old" >"$d/STAGE1.KAZ"
    t=$(KAZMAP_SCRIPT="$points" KAZMAP_DRIVE_A="$d" \
      "$trial" "${way[@]}" -- "$kazmap" stage1 | awk '{print $3}')
    times+=("$t")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n 3p
}

rows=()

# kill_trial NAME SIGNAL WAY...
kill_trial() {
  local name="$1" sig="$2"
  shift 2
  local way=("$@")
  local end kept=0 whole=0 left=0 killed=0 d="$work/kill" i delay out
  # Where the run ends, in microseconds: first the median of a few runs,
  # then moved after each run, later when the signal came before the end
  # and earlier when it came too late, so that the kills keep striking
  # the last part of the runs, where the save is, however loaded the
  # machine.
  end=$(aim "${way[@]}")
  for ((i = 0; i < runs; ++i)); do
    rm -rf "$d" && mkdir -p "$d" && printf '%s' "$old" >"$d/STAGE1.KAZ"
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
    if cmp -s "$d/STAGE1.KAZ" <(printf '%s' "$old"); then
      kept=$((kept + 1))
    elif cmp -s "$d/STAGE1.KAZ" "$new"; then
      whole=$((whole + 1))
    else
      fail "$name: STAGE1.KAZ is neither the previous file nor the whole new one"
    fi
    local extra
    extra=$(find "$d" -mindepth 1 ! -name STAGE1.KAZ | wc -l)
    left=$((left + extra))
    if [ "$extra" != 0 ] && [ "$sig" != 9 ]; then
      fail "$name: left $(find "$d" -mindepth 1 -maxdepth 1 -printf '%f ')"
    fi
  done
  rows+=("| $name | $runs | $killed | $kept | $whole | $left | – |")
}

# race_trial NAME WAY...
race_trial() {
  local name="$1"
  shift
  local way=("$@")
  local d="$work/race" kept=0 whole=0 left=0 escapes=0 i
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
  rows+=("| $name | $races | – | $kept | $whole | $left | $escapes |")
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
done

echo "| trial | runs | killed | old file kept | new file whole | entries left | escapes |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
if [ "$check" = 1 ] && [ "$failures" != 0 ]; then
  echo "save_trials: $failures failures" >&2
  exit 1
fi
