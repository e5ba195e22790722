#!/usr/bin/env bash
# The web page's browser test: builds the page (scripts/web.sh), installs
# puppeteer-core and axe-core from the lock file when they are missing, and
# runs web_test.js over Debian's chromium against the native kazmap and
# kaztool.
#   tests/web/run.sh PATH/TO/kazmap PATH/TO/kaztool
# Exit status 0: passed; 1: failed; 77: skipped, when emscripten, chromium
# or node is not installed and cannot be (scripts/deps.sh web installs
# them).
set -u
skip=77
here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/../.." && pwd)"
if [ $# -ne 2 ]; then
  echo "usage: tests/web/run.sh PATH/TO/kazmap PATH/TO/kaztool" >&2
  exit 2
fi
kazmap="$(realpath "$1")"
kaztool="$(realpath "$2")"

for tool in em++ emcmake chromium node npm python3; do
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

# shellcheck source=tests/web/npm_setup.sh
. "$here/npm_setup.sh"
if ! kazmap_web_npm "$top" "$log"; then
  echo "FAIL: npm ci could not install puppeteer-core and axe-core:"
  tail -n 20 "$log"
  exit 1
fi

exec node "$here/web_test.js" "$top/build-web" "$kazmap" "$kaztool"
