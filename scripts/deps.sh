#!/usr/bin/env bash
# Makes sure the Debian packages that kazmap needs are installed.
#   scripts/deps.sh run    what building and running kazmap needs
#   scripts/deps.sh test   that, and what the tests need too
# As root, missing packages are installed with apt-get; otherwise the one
# apt-get line to run is printed and the script fails.
set -euo pipefail

run_packages=(build-essential cmake pkg-config libpng-dev libsdl2-dev unifont)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev clang-format
               clang libclang-rt-14-dev xvfb xdotool x11-utils libxtst-dev
               procps)

packages=("${run_packages[@]}")
if [ "${1:-run}" = test ]; then
  packages+=("${test_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "kazmap needs these packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
