#!/usr/bin/env bash
# The Debian package: scripts/package.sh builds it, then its control fields
# and files are checked, the desktop entry and the AppStream metainfo
# validated and the packed program run. As root, with debootstrap at hand, it
# is also installed with apt-get into a fresh Debian 12 root and run there.
#   tests/package_test.sh [BUILD_FOLDER]     (default: build-package)
# The Debian root is kept in BUILD_FOLDER/debian-root, with the packages
# downloaded for it, so that later runs need no debootstrap.
# Exit status 0: passed; 1: failed; 77: skipped, only when a packaging or
# validation tool is missing (CTest reports it as skipped).
set -u

top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$top/build-package}")"
skip=77

for tool in cmake cpack dpkg-deb dpkg-shlibdeps file rsvg-convert gzip \
  desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/deps.sh test installs it)"
    exit $skip
  fi
done

# What the installed program is run with; it must answer exactly as the
# packed one does on this machine: its name and version.
probe=(--version)
run="kazmap${probe[*]:+ ${probe[*]}}"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

scratch="$(mktemp -d "${TMPDIR:-/tmp}/kazmap-package-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# One run at a time over the build folder and its Debian root.
mkdir -p "$build"
exec 9>"$build/.package-test.lock"
flock 9

# ---- Building ----------------------------------------------------------------

if ! "$top/scripts/package.sh" "$build" >"$scratch/package.out" \
  2>"$scratch/package.err"; then
  cat "$scratch/package.out" "$scratch/package.err" >&2
  fail "scripts/package.sh failed"
  exit 1
fi
deb="$(tail -n 1 "$scratch/package.out")"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"
if [ "$(basename "$deb")" = "kazmap_${version}_${arch}.deb" ] && [ -f "$deb" ]; then
  pass "built $(basename "$deb")"
else
  fail "package '$deb', expected kazmap_${version}_${arch}.deb"
  exit 1
fi

# ---- The control file --------------------------------------------------------

field() { dpkg-deb -f "$deb" "$1"; }
for check in "Package kazmap" "Version $version" "Architecture $arch"; do
  name="${check%% *}"
  want="${check#* }"
  got="$(field "$name")"
  [ "$got" = "$want" ] && pass "$name: $got" || fail "$name: '$got', expected '$want'"
done
[ -n "$(field Maintainer)" ] && pass "Maintainer present" || fail "no Maintainer"
[ -n "$(field Description)" ] && pass "Description present" || fail "no Description"
# The libraries the program links against, as Debian 12 names their packages.
depends="$(field Depends)"
tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }' >"$scratch/depends"
for lib in libc6 libstdc++6 libgcc-s1 libsdl2-2.0-0 libpng16-16; do
  if grep -qxF "$lib" "$scratch/depends"; then
    pass "Depends on $lib"
  else
    fail "Depends lacks $lib: '$depends'"
  fi
done

# ---- The files ---------------------------------------------------------------

icons=usr/share/icons/hicolor
expected=(
  "-rwxr-xr-x usr/bin/kazmap"
  "-rwxr-xr-x usr/bin/kaztool"
  "-rw-r--r-- usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/kazmap/kazmap-window.so"
  "-rw-r--r-- usr/share/man/man1/kazmap.1.gz"
  "-rw-r--r-- usr/share/man/man1/kaztool.1.gz"
  "-rw-r--r-- usr/share/applications/kazmap.desktop"
  "-rw-r--r-- usr/share/metainfo/io.github.kazmap.Kazmap.metainfo.xml"
  "-rw-r--r-- $icons/scalable/apps/kazmap.svg"
)
sizes=(16 32 48 64 128 256)
for s in "${sizes[@]}"; do expected+=("-rw-r--r-- $icons/${s}x${s}/apps/kazmap.png"); done

# Every file and folder belongs to root; the files are exactly those above.
dpkg-deb -c "$deb" >"$scratch/contents"
awk '$2 != "root/root" { print }' "$scratch/contents" >"$scratch/not-root"
[ -s "$scratch/not-root" ] && fail "not owned by root: $(cat "$scratch/not-root")" ||
  pass "all entries owned by root"
awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $1, $6 }' "$scratch/contents" |
  sort >"$scratch/files"
printf '%s\n' "${expected[@]}" | sort >"$scratch/expected"
if diff "$scratch/expected" "$scratch/files" >"$scratch/files.diff"; then
  pass "files and modes: ${#expected[@]} as expected"
else
  fail "files and modes differ (< expected, > packed):"
  cat "$scratch/files.diff" >&2
fi

root="$scratch/unpacked"
dpkg-deb -x "$deb" "$root"

# The manual page as Debian wants it: gzip without a name or time stamp.
man="$root/usr/share/man/man1/kazmap.1.gz"
if [ -f "$man" ]; then
  read -r -a header < <(od -A n -t u1 -N 8 "$man")
  if [ "${header[0]}-${header[1]}" = 31-139 ] &&
    [ $((header[3] & 8)) -eq 0 ] &&
    [ "${header[*]:4:4}" = "0 0 0 0" ] &&
    gzip -dc "$man" | cmp -s - "$top/doc/kazmap.1"; then
    pass "manual page gzipped without name or time stamp"
  else
    fail "manual page: header ${header[*]}, or its text differs from doc/kazmap.1"
  fi
fi

# Each PNG icon has the size its folder names; the SVG is the one drawn.
for s in "${sizes[@]}"; do
  png="$root/$icons/${s}x${s}/apps/kazmap.png"
  [ -f "$png" ] || continue
  signature="$(od -A n -t x1 -N 8 "$png" | tr -d ' \n')"
  read -r -a wh < <(od -A n -t u1 -j 16 -N 8 "$png")
  w=$(((wh[0] << 24) | (wh[1] << 16) | (wh[2] << 8) | wh[3]))
  h=$(((wh[4] << 24) | (wh[5] << 16) | (wh[6] << 8) | wh[7]))
  if [ "$signature" = 89504e470d0a1a0a ] && [ "$w" -eq "$s" ] && [ "$h" -eq "$s" ]; then
    pass "icon ${s}x${s}"
  else
    fail "icon ${s}x${s}: signature $signature, ${w}x${h}"
  fi
done
cmp -s "$root/$icons/scalable/apps/kazmap.svg" "$top/packaging/kazmap.svg" &&
  pass "scalable icon" || fail "the scalable icon differs from packaging/kazmap.svg"

# The desktop entry: valid, and starting the editor on a name with its icon.
desktop="$root/usr/share/applications/kazmap.desktop"
if desktop-file-validate "$desktop" >"$scratch/desktop.log" 2>&1 &&
  [ ! -s "$scratch/desktop.log" ]; then
  pass "desktop-file-validate"
else
  fail "desktop-file-validate: $(cat "$scratch/desktop.log")"
fi
for line in "Exec=kazmap MAP" "Icon=kazmap" "Type=Application"; do
  grep -qx "$line" "$desktop" && pass "desktop entry: $line" ||
    fail "desktop entry lacks '$line'"
done

# The metainfo alone, then the whole tree (its launchable desktop entry must
# be there).
metainfo="$root/usr/share/metainfo/io.github.kazmap.Kazmap.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 &&
  pass "appstreamcli validate" ||
  fail "appstreamcli validate: $(cat "$scratch/appstream.log")"
appstreamcli validate-tree --no-net "$root" >"$scratch/tree.log" 2>&1 &&
  pass "appstreamcli validate-tree" ||
  fail "appstreamcli validate-tree: $(cat "$scratch/tree.log")"

# The packed program runs here, needing no display; its answer is what the
# installed one must give.
env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$root/usr/bin/kazmap" \
  "${probe[@]}" >"$scratch/expected.out" 2>"$scratch/expected.err"
status=$?
if [ "$status" -eq 0 ] && [ "$(head -n 1 "$scratch/expected.out")" = "kazmap $version" ] &&
  [ ! -s "$scratch/expected.err" ]; then
  pass "packed $run runs"
else
  fail "packed $run: status $status, stderr '$(cat "$scratch/expected.err")'"
fi

# ---- Installed into a fresh Debian 12 --------------------------------------

# The Debian archive this machine's apt uses: the first deb source for
# bookworm, one-line or deb822 style.
debian_mirror() {
  local lists=() sources=() f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && lists+=("$f")
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sources+=("$f")
  done
  {
    [ ${#lists[@]} -gt 0 ] && awk '
      $1 == "deb" {
        i = 2
        if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ }
        if ($(i + 1) == "bookworm") print $i
      }' "${lists[@]}"
    [ ${#sources[@]} -gt 0 ] && awk '
      BEGIN { RS = "" }
      {
        types = uris = suites = ""
        n = split($0, lines, "\n")
        for (j = 1; j <= n; j++) {
          if (lines[j] ~ /^Types:/) types = lines[j]
          else if (lines[j] ~ /^URIs:/) uris = lines[j]
          else if (lines[j] ~ /^Suites:/) suites = lines[j]
        }
        if (types ~ /[ \t]deb([ \t]|$)/ && suites ~ /[ \t]bookworm([ \t]|$)/) {
          split(uris, u, /[ \t]+/)
          print u[2]
        }
      }' "${sources[@]}"
  } | head -n 1
}

keyring=/usr/share/keyrings/debian-archive-keyring.gpg
if [ "$(id -u)" -ne 0 ]; then
  echo "note: not root, so the package is not installed into a Debian root"
elif ! command -v debootstrap >/dev/null; then
  echo "note: no debootstrap, so the package is not installed into a Debian root"
else
  cache="$build/debian-root"
  if [ ! -f "$cache.done" ]; then
    mirror="$(debian_mirror)"
    mirror="${mirror:-http://deb.debian.org/debian}"
    rm -rf "$cache"
    echo "debootstrap bookworm from $mirror into $cache"
    if debootstrap --variant=minbase --keyring="$keyring" bookworm "$cache" \
      "$mirror" >"$scratch/debootstrap.log" 2>&1; then
      touch "$cache.done"
    else
      tail -n 20 "$scratch/debootstrap.log" >&2
      fail "debootstrap bookworm from $mirror"
    fi
  fi
  if [ -f "$cache.done" ]; then
    # A copy for this run, so that the kept root stays fresh; the packages
    # this run downloads go back into the kept root's apt cache.
    work="$build/debian-test"
    rm -rf "$work"
    cp -a "$cache" "$work"
    cp /etc/resolv.conf "$work/etc/resolv.conf"
    cp "$deb" "$work/tmp/"
    in_root() { chroot "$work" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
      DEBIAN_FRONTEND=noninteractive "$@"; }
    if in_root apt-get update -qq >"$scratch/apt.log" 2>&1 &&
      in_root apt-get install -y -qq --no-install-recommends \
        "/tmp/$(basename "$deb")" >>"$scratch/apt.log" 2>&1; then
      pass "apt-get install ./$(basename "$deb") in a fresh Debian 12"
    else
      tail -n 20 "$scratch/apt.log" >&2
      fail "apt-get install of the package in a fresh Debian 12"
    fi
    cp -n "$work"/var/cache/apt/archives/*.deb "$cache/var/cache/apt/archives/" 2>/dev/null

    in_root timeout 10 kazmap "${probe[@]}" >"$scratch/installed.out" \
      2>"$scratch/installed.err"
    status=$?
    if [ "$status" -eq 0 ] && [ ! -s "$scratch/installed.err" ] &&
      cmp -s "$scratch/expected.out" "$scratch/installed.out"; then
      pass "installed $run answers as the packed one"
    else
      fail "installed $run: status $status, stderr '$(cat "$scratch/installed.err")'"
    fi
    # Asked for a window with no display, the installed kazmap finds its
    # window module (and SDL with it) and says only that there is no display.
    in_root sh -c 'cd /tmp && timeout 10 kazmap STAGE1' >"$scratch/window.out" \
      2>"$scratch/window.err"
    status=$?
    if [ "$status" -eq 2 ] && [ "$(wc -l <"$scratch/window.err")" -eq 1 ] &&
      grep -q "no display" "$scratch/window.err"; then
      pass "installed kazmap loads its window module"
    else
      fail "installed window: status $status, stderr '$(cat "$scratch/window.err")'"
    fi
    rm -rf "$work"
  fi
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures package checks failed" >&2
  exit 1
fi
echo "all package checks passed"
