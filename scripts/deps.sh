#!/usr/bin/env bash
# Makes sure the Debian packages that kazmap needs are installed.
#   scripts/deps.sh run      what building and running kazmap needs
#   scripts/deps.sh package  that, and what building its Debian package needs
#   scripts/deps.sh web      that of run, and what the web page and its
#                            browser test need: emscripten, chromium, node
#                            and npm
#   scripts/deps.sh test     all of that, and what the tests need too
#   scripts/deps.sh bench    that of test, and what bench/all.sh needs beside
# As root, missing packages are installed with apt-get; otherwise the one
# apt-get line to run is printed and the script fails.
set -euo pipefail

# The default configuration builds the tests too (BUILD_TESTING), so
# GoogleTest is needed for scripts/run.sh as well. The window's icon is
# drawn from its SVG at build time (librsvg2-bin).
run_packages=(build-essential cmake pkg-config libpng-dev libsdl2-dev unifont
              libgtest-dev libgmock-dev librsvg2-bin)
# CPack finds the package's library dependencies with file and dpkg-shlibdeps.
package_packages=(dpkg-dev file librsvg2-bin)
# The package test validates the desktop entry and the metainfo, holds the
# package to lintian and the manual pages to mandoc and man, and installs
# the package into a fresh Debian root made by debootstrap.
# The window's tests switch full screen and frame the window under a window
# manager (openbox), read the title in the locales' sources (locales), and
# the package test reads the map's type (shared-mime-info, gio).
test_packages=(libbenchmark-dev clang-format clang libclang-rt-14-dev xvfb
               xdotool x11-utils libxtst-dev libx11-dev xfonts-base openbox
               procps desktop-file-utils appstream debootstrap
               debian-archive-keyring reuse lintian mandoc man-db shellcheck
               locales shared-mime-info libglib2.0-bin)
# terser makes the page's script smaller (scripts/web.sh).
web_packages=(emscripten chromium nodejs terser)
# bench/all.sh counts system calls with strace and instructions with
# callgrind, which names the loader's relocations from the C library's
# symbols.
bench_packages=(strace valgrind libc6-dbg)
# npm comes with a node from elsewhere (whose package conflicts with
# Debian's npm); Debian's node needs Debian's.
if ! command -v npm >/dev/null 2>&1; then
  web_packages+=(npm)
fi

packages=("${run_packages[@]}")
case "${1:-run}" in
  run) ;;
  package) packages+=("${package_packages[@]}") ;;
  web) packages+=("${web_packages[@]}") ;;
  test)
    packages+=("${package_packages[@]}" "${test_packages[@]}"
               "${web_packages[@]}")
    ;;
  bench)
    packages+=("${package_packages[@]}" "${test_packages[@]}"
               "${web_packages[@]}" "${bench_packages[@]}")
    ;;
  *)
    echo "usage: scripts/deps.sh [run|package|web|test|bench]" >&2
    exit 2
    ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "deps.sh: installing ${missing[*]} (apt-get)" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
else
  echo "kazmap needs these packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
