#!/usr/bin/env bash
# Builds everything and runs every test, one stage after another: the
# layout check of clang-format, shellcheck over the shell scripts, reuse
# lint over the licences, the normal build and its tests, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and short runs of
# the fuzz targets with the error-report check of the clang build.
# A stage that fails does not stop the others that do not need it; the
# last lines name every stage that failed and every test that failed, and
# the exit status is 1 then.
set -uo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top" || exit 1
jobs="$(nproc)"

results=()       # one line a stage: "ok" or "FAILED", and its name
failed=()        # the names of the stages that failed
failed_tests=()  # "BUILD: TEST" for each test that failed
totals=(0 0)     # tests passed, tests failed, over both test runs

# stage NAME COMMAND...: runs the command as the stage of that name.
stage() {
  local name="$1"
  shift
  echo "== $name"
  if "$@"; then
    results+=("ok      $name")
    return 0
  fi
  results+=("FAILED  $name")
  failed+=("$name")
  return 1
}
skipped() { results+=("skipped $1 ($2)"); }

summary() {
  echo
  echo "== summary"
  printf '%s\n' "${results[@]}"
  echo "tests: ${totals[0]} passed, ${totals[1]} failed"
  if [ ${#failed_tests[@]} -gt 0 ]; then
    echo "failed tests:"
    printf '  %s\n' "${failed_tests[@]}"
  fi
  if [ ${#failed[@]} -gt 0 ]; then
    local joined
    joined="$(printf '%s, ' "${failed[@]}")"
    echo "scripts/test.sh: FAILED: ${joined%, }"
    exit 1
  fi
  echo "scripts/test.sh: every stage passed"
}

layout() {
  # The sources are found by walking the tree rather than asking git, so
  # the check works as well in an unpacked release tarball. Build folders
  # (and the sources generated into them) and hidden folders are left out.
  find . \( -path './build*' -o -path './.*' \) -prune -o -type f \
    \( -name '*.cpp' -o -name '*.h' \) -print0 |
    sort -z | xargs -0 --no-run-if-empty clang-format --dry-run --Werror
}

shell_scripts() {
  # Every finding of every level fails; a disable says why on its line.
  {
    find . \( -path './build*' -o -path './.*' \) -prune -o -type f \
      -name '*.sh' -print0
    printf '%s\0' .ci/run
  } | sort -z | xargs -0 shellcheck
}

licences() {
  # Every file carries its licence (.reuse/dep5, LICENSES/). Linted in a
  # copy of the tree without the build folders, so that a clone and an
  # unpacked release tarball (no git to say what is ignored) are linted
  # alike.
  local tree status=0
  tree="$(mktemp -d)"
  tar -C "$top" --exclude='./build*' --exclude='./.git' -cf - . |
    tar -C "$tree" -xf -
  if ! (cd "$tree" && reuse lint >lint.log 2>&1); then
    cat "$tree/lint.log"
    status=1
  fi
  rm -rf "$tree"
  return $status
}

# run_tests BUILD [ENVIRONMENT...]: CTest over BUILD; the failed tests'
# names are kept for the summary.
run_tests() {
  local build="$1" log status name passed failed_count
  shift
  log="$(mktemp)"
  rm -f "$build/Testing/Temporary/LastTestsFailed.log"
  env "$@" ctest --test-dir "$build" --output-on-failure -j"$jobs" | tee "$log"
  status=${PIPESTATUS[0]}
  read -r passed failed_count < <(sed -n \
    's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' \
    "$log" | awk '{print $1 - $2, $2}')
  totals=($((totals[0] + ${passed:-0})) $((totals[1] + ${failed_count:-0})))
  if [ -f "$build/Testing/Temporary/LastTestsFailed.log" ]; then
    while IFS=: read -r _ name; do
      failed_tests+=("$build: $name")
    done <"$build/Testing/Temporary/LastTestsFailed.log"
  fi
  rm -f "$log"
  [ "$status" -eq 0 ] && [ ! -s "$build/Testing/Temporary/LastTestsFailed.log" ]
}

build() {
  local folder="$1"
  shift
  cmake -S . -B "$folder" "$@" >/dev/null && cmake --build "$folder" -j"$jobs"
}

fuzz() {
  # clang builds the libFuzzer targets in build-fuzz; each runs a fixed 2000
  # inputs, its seed corpus first, so that a regression shows at once.
  # `bench/fuzz.sh SECONDS` runs them for longer and prints the figures.
  bench/fuzz.sh --runs 2000 &&
    cmake --build build-fuzz -j"$jobs" --target report_check >/dev/null &&
    build-fuzz/report_check
}

if ! stage "packages (scripts/deps.sh test)" scripts/deps.sh test; then
  summary
fi
stage "layout (clang-format)" layout
stage "shell scripts (shellcheck)" shell_scripts
stage "licences (reuse lint)" licences
if stage "build (warnings as errors)" build build \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAZMAP_WERROR=ON; then
  stage "tests" run_tests build
else
  skipped "tests" "the build failed"
fi
if stage "build under AddressSanitizer and UndefinedBehaviorSanitizer" \
  build build-asan -DCMAKE_BUILD_TYPE=Debug -DKAZMAP_SANITIZE=ON \
  -DKAZMAP_WERROR=ON -DKAZMAP_BUILD_BENCH=OFF; then
  stage "tests under the sanitizers" run_tests build-asan \
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
else
  skipped "tests under the sanitizers" "their build failed"
fi
stage "fuzz targets (short runs over the seed corpora)" fuzz
summary
