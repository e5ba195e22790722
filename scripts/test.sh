#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, and the layout
# check of clang-format.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"
scripts/deps.sh test
jobs="$(nproc)"

echo "== layout (clang-format)"
# The sources are found by walking the tree rather than asking git, so the
# check works as well in an unpacked release tarball. Build folders (and the
# sources generated into them) and hidden folders are left out.
find . \( -path './build*' -o -path './.*' \) -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' \) -print0 |
  sort -z | xargs -0 --no-run-if-empty clang-format --dry-run --Werror

echo "== shell scripts (shellcheck)"
# Every finding of every level fails; a disable says why on its line.
{
  find . \( -path './build*' -o -path './.*' \) -prune -o -type f -name '*.sh' \
    -print0
  printf '%s\0' .ci/run
} | sort -z | xargs -0 shellcheck

echo "== licences (reuse lint)"
# Every file carries its licence (.reuse/dep5, LICENSES/). Linted in a copy
# of the tree without the build folders, so that a clone and an unpacked
# release tarball (no git to say what is ignored) are linted alike.
lint_tree="$(mktemp -d)"
tar -C "$top" --exclude='./build*' --exclude='./.git' -cf - . |
  tar -C "$lint_tree" -xf -
if ! (cd "$lint_tree" && reuse lint >lint.log 2>&1); then
  cat "$lint_tree/lint.log"
  rm -rf "$lint_tree"
  exit 1
fi
rm -rf "$lint_tree"

echo "== build and tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAZMAP_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
summary="$(mktemp)"
trap 'rm -f "$summary"' EXIT
ctest --test-dir build --output-on-failure -j"$jobs" | tee -a "$summary"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKAZMAP_SANITIZE=ON -DKAZMAP_WERROR=ON \
  -DKAZMAP_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" | tee -a "$summary"

# ---- fuzz targets ------------------------------------------------------
# clang builds the libFuzzer targets in build-fuzz; each runs a fixed 2000
# inputs, its seed corpus first, so that a regression shows at once.
# `bench/fuzz.sh SECONDS` runs them for longer and prints the figures.
echo "== fuzz targets (short runs over the seed corpora)"
bench/fuzz.sh --runs 2000
cmake --build build-fuzz -j"$jobs" --target report_check >/dev/null
build-fuzz/report_check

# One closing line over both test runs (the fuzz runs report above).
total=$(sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\2 \1/p' \
  "$summary" | awk '{t += $1; f += $2} END {print t - f, f}')
echo "tests: ${total% *} passed, ${total#* } failed"
