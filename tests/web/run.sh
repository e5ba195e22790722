#!/usr/bin/env bash
# The web page's browser test: builds the page (scripts/web.sh), installs
# puppeteer-core from the lock file when it is missing, and runs
# web_test.js over Debian's chromium against the native kazmap.
#   tests/web/run.sh PATH/TO/kazmap
# Exit status 0: passed; 1: failed; 77: skipped, when emscripten, chromium
# or node is not installed (scripts/deps.sh web installs them).
set -u
skip=77
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
kazmap="$(realpath "$1")"

for tool in em++ emcmake chromium node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/deps.sh web installs it)"
    exit $skip
  fi
done

log="$(mktemp "${TMPDIR:-/tmp}/kazmap-web-XXXXXX.log")"
trap 'rm -f "$log"' EXIT

if ! "$top/scripts/web.sh" >"$log" 2>&1; then
  echo "FAIL: the page does not build:"
  tail -n 30 "$log"
  exit 1
fi

# npm ci only when the installed packages are not the lock file's, so that
# a second run needs no network; the lock file pins every package by its
# hash, and no package's install script runs.
cd "$here" || exit 1
if ! npm ls --omit=dev >/dev/null 2>&1; then
  if ! npm ci --prefer-offline --no-audit --no-fund --ignore-scripts \
      >"$log" 2>&1; then
    echo "FAIL: npm ci could not install puppeteer-core:"
    tail -n 20 "$log"
    exit 1
  fi
fi

exec node "$here/web_test.js" "$top/build-web" "$kazmap"
