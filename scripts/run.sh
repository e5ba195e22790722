#!/usr/bin/env bash
# Builds kazmap and kaztool and runs kazmap with the given words:
#   scripts/run.sh STAGE1
# Each stage says what it does on standard error (the program's own output
# stays on standard output); build/kaztool is there afterwards for the
# files kazmap writes.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
say() { echo "run.sh: $*" >&2; }
say "checking the packages the build needs (scripts/deps.sh run)"
"$top/scripts/deps.sh" run
say "configuring build/ (cmake)"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
say "building kazmap, its window and kaztool in build/ (a minute or two the first time)"
cmake --build "$top/build" -j"$(nproc)" --target kazmap kaztool >/dev/null
say "running build/kazmap${*:+ $*}"
exec "$top/build/kazmap" "$@"
