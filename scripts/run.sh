#!/usr/bin/env bash
# Builds kazmap and runs it with the given words: scripts/run.sh STAGE1
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh" run
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target kazmap >/dev/null
exec "$top/build/kazmap" "$@"
