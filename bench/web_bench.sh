#!/usr/bin/env bash
# Builds the web page and prints its figures beside a minimal page's
# (bench/web_bench.js): sizes, navigation to the first frame, renderer CPU
# idle and with the mouse moving, click to changed pixels.
# Usage: bench/web_bench.sh [RUNS]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/web.sh" >/dev/null
log="$(mktemp "${TMPDIR:-/tmp}/kazmap-web-bench-XXXXXX.log")"
trap 'rm -f "$log"' EXIT
# shellcheck source=tests/web/npm_setup.sh
. "$top/tests/web/npm_setup.sh"
if ! kazmap_web_npm "$top" "$log"; then
  cat "$log" >&2
  exit 1
fi
exec node "$top/bench/web_bench.js" "$top/build-web" "${1:-7}"
