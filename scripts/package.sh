#!/usr/bin/env bash
# Builds the Debian package of kazmap and prints its path on the last line:
#   scripts/package.sh [BUILD_FOLDER]     (default: build-package)
# Install it with: apt-get install ./build-package/kazmap_*.deb
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$top/build-package}")"
"$top/scripts/deps.sh" package
# Debian's hardening flags (dpkg-buildflags, hardening=+all): fortified
# functions, the stack protector, read-only relocations bound at start
# (relro, now) and PIE (the compiler's default).
cd "$top"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
  -DKAZMAP_BUILD_BENCH=OFF -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
  -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
# One package in the folder: the one just built.
rm -f "$build"/kazmap_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=("$build"/kazmap_*.deb)
[ -f "${deb[0]}" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
echo "${deb[0]}"
