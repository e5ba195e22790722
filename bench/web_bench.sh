#!/usr/bin/env bash
# Builds the web page and prints its figures beside a minimal page's
# (bench/web_bench.js): sizes, navigation to the first frame, renderer CPU
# idle and with the mouse moving.
# Usage: bench/web_bench.sh [RUNS]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/web.sh" >/dev/null
cd "$top/tests/web"
npm ls --omit=dev >/dev/null 2>&1 ||
  npm ci --prefer-offline --no-audit --no-fund --ignore-scripts >/dev/null
exec node "$top/bench/web_bench.js" "$top/build-web" "${1:-7}"
