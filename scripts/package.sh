#!/usr/bin/env bash
# Builds the Debian package of kazmap and prints its path on the last line:
#   scripts/package.sh [BUILD_FOLDER]     (default: build-package)
# Install it with: apt-get install ./build-package/kazmap_*.deb
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$top/build-package}")"
"$top/scripts/deps.sh" package
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
  -DKAZMAP_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
# One package in the folder: the one just built.
rm -f "$build"/kazmap_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=("$build"/kazmap_*.deb)
[ -f "${deb[0]}" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
echo "${deb[0]}"
