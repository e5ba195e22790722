#!/usr/bin/env bash
# Builds the web page into build-web/: index.html, kazmap.js,
# kazmap.wasm and kazmap-glyphs.bin (the full-width glyphs, fetched once
# the page runs), and what makes it work offline and installable: the web app
# manifest, its icons (drawn from packaging/kazmap.svg) and the service
# worker, stamped with the build's name. They need nothing from elsewhere.
#   scripts/web.sh                  builds it
#   scripts/web.sh --serve [PORT]   builds it and serves build-web/ on
#                                   127.0.0.1 (port 8098 unless given)
# The native glyphgen and sjisgen run first (glyphs from unifont, the
# Shift-JIS tables from the host's converter); emscripten compiles the
# rest. Intermediate files go to build-web-obj/.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cd "$top"

serve=no
port=8098
if [ "${1:-}" = --serve ]; then
  serve=yes
  port="${2:-8098}"
  if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "web.sh: --serve takes a port number, not '$port'" >&2
    exit 2
  fi
elif [ $# -gt 0 ]; then
  echo "usage: scripts/web.sh [--serve [PORT]]" >&2
  exit 2
fi

scripts/deps.sh web

# emscripten's JavaScript optimiser needs acorn from Debian's node-acorn,
# and terser its own modules, which a node from elsewhere does not look
# for.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

obj="$top/build-web-obj"
out="$top/build-web"
gen="$obj/generated"
mkdir -p "$obj/tools" "$gen" "$out"

# The native generators, rebuilt when a file they are made of changes.
cxx="${CXX:-c++}"
native() {  # native NAME SOURCES... -- HEADERS...
  local name="$1"
  shift
  local sources=() files=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    sources+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  files=("${sources[@]}" "$@")
  local newest="${files[0]}" file
  for file in "${files[@]}"; do
    [ "$file" -nt "$newest" ] && newest="$file"
  done
  if [ ! -x "$obj/tools/$name" ] || [ "$newest" -nt "$obj/tools/$name" ]; then
    "$cxx" -std=c++20 -O2 -I"$top" "${sources[@]}" -o "$obj/tools/$name"
  fi
}
native glyphgen tools/glyphgen.cpp
native sjisgen tools/sjisgen.cpp tools/iconv_sjis.cpp -- tools/iconv_sjis.h \
  pc98/sjis_bytes.h
unifont="${KAZMAP_UNIFONT_HEX:-/usr/share/unifont/unifont_jp.hex}"
# The page's glyphs: the module holds those of the program's own texts
# (the sources of its layers name them), the file the rest.
texts=()
for file in editor/*.cpp platform/*.cpp mouse/*.cpp; do
  case "$file" in *_test.cpp) ;; *) texts+=("$file") ;; esac
done
stale=no
for file in "$obj/tools/glyphgen" "${texts[@]}"; do
  [ "$file" -nt "$gen/web_glyphs.cpp" ] && stale=yes
done
if [ "$stale" = yes ] || [ ! -s "$gen/web_glyphs.cpp" ] ||
  [ ! -s "$gen/kazmap-glyphs.bin" ]; then
  "$obj/tools/glyphgen" --web "$unifont" "$gen/web_glyphs.cpp" \
    "$gen/kazmap-glyphs.bin" "${texts[@]}"
fi
if [ ! -s "$gen/sjis_data.cpp" ] || [ "$obj/tools/sjisgen" -nt "$gen/sjis_data.cpp" ]; then
  "$obj/tools/sjisgen" "$gen/sjis_data.cpp"
fi

# Configured once; the build configures again when a CMakeLists changes.
if [ ! -f "$obj/wasm/CMakeCache.txt" ] &&
  ! emcmake cmake -S web -B "$obj/wasm" -DCMAKE_BUILD_TYPE=Release \
    -DKAZMAP_GENERATED="$gen" >"$obj/configure.log" 2>&1; then
  cat "$obj/configure.log" >&2
  rm -rf "$obj/wasm"
  exit 1
fi
cmake --build "$obj/wasm" -j"$(nproc)"

# Exactly the page's files.
find "$out" -mindepth 1 -delete
cp web/index.html web/kazmap.webmanifest packaging/kazmap.svg "$out/"
cp "$obj/wasm/kazmap.wasm" "$gen/kazmap-glyphs.bin" "$out/"
# The script with its local names shortened and its dead code dropped
# (emscripten takes out only the blanks): a smaller first download.
terser "$obj/wasm/kazmap.js" --compress --mangle -o "$out/kazmap.js"
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" packaging/kazmap.svg \
    -o "$out/kazmap-$size.png"
done
# The build's name is made of its files, so that a new build is a new
# service worker, which replaces the cached files.
build="$(cd "$out" && cat index.html kazmap.js kazmap.wasm kazmap-glyphs.bin \
  kazmap.webmanifest kazmap.svg kazmap-192.png kazmap-512.png |
  sha256sum | cut -c1-16)"
sed "s/@KAZMAP_BUILD@/$build/" web/sw.js >"$out/sw.js"
echo "web.sh: the page is in build-web/ ($(du -b "$out/kazmap.wasm" | cut -f1) bytes of WebAssembly, build $build)"

if [ "$serve" = yes ]; then
  echo "web.sh: serving build-web/ at http://127.0.0.1:$port/ (Ctrl+C stops)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out"
fi
