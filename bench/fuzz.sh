#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UBSan, in
# build-fuzz) and runs each over its seed corpus in fuzz/corpus, printing
# per target the executions, the coverage reached and the crashes found.
#   bench/fuzz.sh SECONDS [TARGET...]   fuzz each target for SECONDS
#   bench/fuzz.sh --runs N [TARGET...]  a fixed number of runs of each
# TARGET is e.g. dos_path (default: every fuzz/*_fuzz.cpp). The targets run
# side by side. New inputs go to build-fuzz/fuzz-work/TARGET (kept from run
# to run; a --runs run starts afresh), never into the seed corpus; whatever makes a target fail (crash, leak, hang, memory
# limit) lands in build-fuzz/fuzz-found/TARGET with the run's log. Exit
# status 1 when anything was found.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

usage() {
  echo "usage: bench/fuzz.sh SECONDS [TARGET...] | --runs N [TARGET...]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
if [ "$1" = --runs ]; then
  if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]]; then usage; fi
  limit=(-runs="$2")
  what="$2 runs"
  fresh=1
  shift 2
else
  [[ "$1" =~ ^[0-9]+$ ]] || usage
  limit=(-max_total_time="$1")
  what="$1 s"
  fresh=0
  shift
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do
    name="$(basename "$src" .cpp)"
    targets+=("${name%_fuzz}")
  done
fi

build="build-fuzz"
mkdir -p "$build"
if ! { CXX="${CXX_FUZZ:-clang++}" cmake -S . -B "$build" -DKAZMAP_FUZZ=ON -DKAZMAP_WERROR=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
  cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzz}"; } \
  >"$build/fuzz-build.log" 2>&1; then
  cat "$build/fuzz-build.log" >&2
  exit 1
fi

pids=()
for t in "${targets[@]}"; do
  work="$build/fuzz-work/$t"
  found="$build/fuzz-found/$t"
  # A fixed number of runs starts from the seeds alone, so that it stays
  # the same check however long earlier runs went.
  [ "$fresh" = 1 ] && work="$build/fuzz-work/short-$t" && rm -rf "$work"
  mkdir -p "$work" "$found"
  rm -f "$found"/*
  # -timeout: a run longer than 10 s is a hang. Leak checks are on.
  "$build/${t}_fuzz" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$found/" \
    "$work" "fuzz/corpus/$t" >"$build/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || true
done

printf '%-14s %-12s %10s %8s %6s %7s %7s %8s\n' target length execs exec/s \
  cov features corpus crashes
for t in "${targets[@]}"; do
  log="$build/fuzz-$t.log"
  found="$build/fuzz-found/$t"
  stat() { sed -n "s/^stat::$1: *//p" "$log" | tail -1; }
  execs="$(stat number_of_executed_units)"
  rate="$(stat average_exec_per_sec)"
  line="$(grep -a -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)"
  cov="$(sed -n 's/.*cov: \([0-9]*\).*/\1/p' <<<"$line")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$line")"
  corp="$(sed -n 's/.* corp: \([0-9]*\).*/\1/p' <<<"$line")"
  crashes="$(find "$found" -type f \( -name 'crash-*' -o -name 'leak-*' \
    -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)"
  if grep -a -q -E 'ERROR: libFuzzer|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:' "$log" &&
    [ "$crashes" -eq 0 ]; then
    crashes=1
  fi
  printf '%-14s %-12s %10s %8s %6s %7s %7s %8s\n' "$t" "$what" \
    "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$crashes"
  if [ "$crashes" -ne 0 ]; then
    cp "$log" "$found/"
    echo "  $t: found $(find "$found" -mindepth 1 -maxdepth 1 -printf '%f ')in $found" >&2
    grep -a -m 3 -E 'property broken|ERROR|runtime error' "$log" | sed 's/^/  /' >&2
    status=1
  fi
done
exit "$status"
