# shellcheck shell=bash
# Sourced by tests/web/run.sh and bench/web_bench.sh: installs the browser
# driver and the accessibility checker (puppeteer-core and axe-core, pinned
# with their dependencies by hash in tests/web/package-lock.json) into
# build-web-obj/npm, outside the source
# tree, and puts it on NODE_PATH. npm runs only when what is installed is
# not what the lock file names, so a second run needs no network; no
# package's install script runs.
#   kazmap_web_npm TOP LOG   returns 1 (with npm's output in LOG) on failure
kazmap_web_npm() {
  local top="$1" log="$2"
  local dir="$top/build-web-obj/npm"
  mkdir -p "$dir"
  if ! cmp -s "$top/tests/web/package-lock.json" "$dir/package-lock.json" ||
    ! (cd "$dir" && npm ls --omit=dev >/dev/null 2>&1); then
    cp "$top/tests/web/package.json" "$top/tests/web/package-lock.json" "$dir/"
    if ! (cd "$dir" && npm ci --prefer-offline --no-audit --no-fund \
      --ignore-scripts) >"$log" 2>&1; then
      return 1
    fi
  fi
  export NODE_PATH="$dir/node_modules${NODE_PATH:+:$NODE_PATH}"
}
