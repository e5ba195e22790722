#!/usr/bin/env bash
# The Debian package: scripts/package.sh builds it, then its control fields
# and files are checked, the package held to lintian --pedantic, the desktop
# entry and the AppStream metainfo validated (pedantic), the manual pages to
# mandoc's lint and man's warnings in the C locale, and the packed program
# run. As root, with debootstrap at hand, it is also installed with apt-get
# into a fresh Debian 12 root and run there.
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
  desktop-file-validate appstreamcli lintian mandoc man readelf \
  update-mime-database gio; do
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

# The package is built with BUILD_TESTING off, which needs no GoogleTest.
if grep -q '^GTest_DIR:' "$build/CMakeCache.txt"; then
  fail "the package build looked for GoogleTest"
else
  pass "the package build needs no GoogleTest"
fi

# ---- The control file --------------------------------------------------------

field() { dpkg-deb -f "$deb" "$1"; }
# The project itself maintains the package, at its home page.
for check in "Package kazmap" "Version $version" "Architecture $arch" \
  "Maintainer The KAZMAP for Linux developers <kazmap@users.noreply.github.com>" \
  "Homepage https://github.com/kazmap/kazmap"; do
  name="${check%% *}"
  want="${check#* }"
  got="$(field "$name")"
  if [ "$got" = "$want" ]; then
    pass "$name: $got"
  else
    fail "$name: '$got', expected '$want'"
  fi
done
if [ -n "$(field Description)" ]; then
  pass "Description present"
else
  fail "no Description"
fi
# The libraries the program links against, as Debian 12 names their packages.
depends="$(field Depends)"
printf '%s\n' "${depends//[,|]/$'\n'}" | awk '{ print $1 }' >"$scratch/depends"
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
  "-rw-r--r-- usr/share/applications/io.github.kazmap.kazmap.desktop"
  "-rw-r--r-- usr/share/mime/packages/kazmap.xml"
  "-rw-r--r-- usr/share/metainfo/io.github.kazmap.kazmap.metainfo.xml"
  "-rw-r--r-- usr/share/doc/kazmap/copyright"
  "-rw-r--r-- usr/share/doc/kazmap/changelog.gz"
  "-rw-r--r-- $icons/scalable/apps/kazmap.svg"
)
sizes=(16 32 48 64 128 256)
for s in "${sizes[@]}"; do expected+=("-rw-r--r-- $icons/${s}x${s}/apps/kazmap.png"); done

# Every file and folder belongs to root; the files are exactly those above.
dpkg-deb -c "$deb" >"$scratch/contents"
awk '$2 != "root/root" { print }' "$scratch/contents" >"$scratch/not-root"
if [ -s "$scratch/not-root" ]; then
  fail "not owned by root: $(cat "$scratch/not-root")"
else
  pass "all entries owned by root"
fi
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

# The manual pages and the changelog as Debian wants them: gzip without a
# name or time stamp.
for packed in share/man/man1/kazmap.1.gz:doc/kazmap.1 \
  share/man/man1/kaztool.1.gz:doc/kaztool.1 \
  share/doc/kazmap/changelog.gz:packaging/changelog; do
  gz="$root/usr/${packed%%:*}"
  text="$top/${packed#*:}"
  [ -f "$gz" ] || continue
  read -r -a header < <(od -A n -t u1 -N 8 "$gz")
  if [ "${header[0]}-${header[1]}" = 31-139 ] &&
    [ $((header[3] & 8)) -eq 0 ] &&
    [ "${header[*]:4:4}" = "0 0 0 0" ] &&
    gzip -dc "$gz" | cmp -s - "$text"; then
    pass "${packed%%:*} gzipped without name or time stamp"
  else
    fail "${packed%%:*}: header ${header[*]}, or its text differs from ${packed#*:}"
  fi
done
# The changelog's entry is this version's.
changelog_version="$(gzip -dc "$root/usr/share/doc/kazmap/changelog.gz" |
  sed -n '1s/^kazmap (\([^)]*\)).*/\1/p')"
if [ "$changelog_version" = "$version" ]; then
  pass "changelog names version $version"
else
  fail "changelog names version '$changelog_version', the package is $version"
fi

# The manual pages: no finding of mandoc's lint, and nothing man warns of,
# in a UTF-8 locale and in the C locale (where a character the terminal
# cannot show would be lost).
for page in kazmap kaztool; do
  src="$top/doc/$page.1"
  if mandoc -T lint -W style "$src" >"$scratch/mandoc.log" 2>&1 &&
    [ ! -s "$scratch/mandoc.log" ]; then
    pass "mandoc -T lint $page.1"
  else
    fail "mandoc -T lint $page.1: $(cat "$scratch/mandoc.log")"
  fi
  for locale in C C.UTF-8; do
    LC_ALL=$locale MANWIDTH=80 man --warnings -l "$src" >/dev/null \
      2>"$scratch/man.log"
    if [ ! -s "$scratch/man.log" ]; then
      pass "man --warnings $page.1 in LC_ALL=$locale"
    else
      fail "man --warnings $page.1 in LC_ALL=$locale: $(cat "$scratch/man.log")"
    fi
  done
done
# Each names the other.
if grep -q '^\.BR kaztool (1)' "$top/doc/kazmap.1" &&
  grep -q '^\.BR kazmap (1)' "$top/doc/kaztool.1"; then
  pass "the manual pages name each other"
else
  fail "SEE ALSO: kazmap.1 and kaztool.1 must name each other"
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
if cmp -s "$root/$icons/scalable/apps/kazmap.svg" "$top/packaging/kazmap.svg"; then
  pass "scalable icon"
else
  fail "the scalable icon differs from packaging/kazmap.svg"
fi

# Hardened and stripped as Debian builds its binaries: bound at start
# (BIND_NOW), the stack protector and fortified calls present, no section
# that only names the compiler.
for elf in usr/bin/kazmap usr/bin/kaztool \
  "usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/kazmap/kazmap-window.so"; do
  file="$root/$elf"
  [ -f "$file" ] || continue
  problems=()
  readelf -d "$file" | grep -q 'FLAGS.*\bNOW\b' || problems+=("no BIND_NOW")
  readelf -lW "$file" | grep -q GNU_RELRO || problems+=("no RELRO")
  readelf --dyn-syms -W "$file" | grep -q '__stack_chk_fail' ||
    problems+=("no stack protector")
  readelf --dyn-syms -W "$file" | grep -q '__[a-z]*_chk@' ||
    problems+=("no fortified calls")
  readelf -SW "$file" | grep -q ' \.comment \| \.note ' &&
    problems+=("a .comment or .note section")
  if [ "${elf#usr/bin/}" != "$elf" ]; then
    readelf -h "$file" | grep -q 'DYN (Position-Independent' ||
      problems+=("not PIE")
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    pass "$elf hardened and stripped"
  else
    fail "$elf: ${problems[*]}"
  fi
done

# lintian, pedantic, with its informational and experimental tags: no
# finding at all (doc/package.md names what would be left and why).
lintian --pedantic --display-info --display-experimental "$deb" \
  >"$scratch/lintian.log" 2>&1
grep -E '^[A-Z]: ' "$scratch/lintian.log" >"$scratch/lintian.tags"
if [ ! -s "$scratch/lintian.tags" ]; then
  pass "lintian --pedantic: nothing found"
else
  fail "lintian --pedantic:"
  cat "$scratch/lintian.tags" >&2
fi

# The desktop entry: valid, and starting the editor on a name with its icon.
desktop="$root/usr/share/applications/io.github.kazmap.kazmap.desktop"
if desktop-file-validate "$desktop" >"$scratch/desktop.log" 2>&1 &&
  [ ! -s "$scratch/desktop.log" ]; then
  pass "desktop-file-validate"
else
  fail "desktop-file-validate: $(cat "$scratch/desktop.log")"
fi
# The menu and the file manager start the start screen, or the map given
# (%f is nothing without a file); the actions start at the name, or go on
# with the last map.
exec_line="$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)"
for line in "Exec=kazmap --choose %f" "Icon=kazmap" "Type=Application" \
  "MimeType=application/x-kazmap;" "Actions=new-map;last-map;" \
  "Name=New map" "Exec=kazmap --choose=new" "Name=Go on with the last map" \
  "Exec=kazmap --choose=last"; do
  if grep -qxF "$line" "$desktop"; then
    pass "desktop entry: $line"
  else
    fail "desktop entry lacks '$line'"
  fi
done

# The map's type: .KAZ and .kaz files, and a file of another name by its
# header's first bytes.
mime="$scratch/mime"
mkdir -p "$mime/mime/packages"
cp "$root/usr/share/mime/packages/kazmap.xml" "$mime/mime/packages/"
if update-mime-database "$mime/mime" >"$scratch/mime.log" 2>&1; then
  pass "update-mime-database takes the map's type"
else
  fail "update-mime-database: $(cat "$scratch/mime.log")"
fi
printf '\x81\x6d\x82\x6a\x82\x60\x82\x79\x82\xad\x82\xf1\x81\x6e\r\n' \
  >"$scratch/STAGE1.KAZ"
cp "$scratch/STAGE1.KAZ" "$scratch/stage2.kaz"
cp "$scratch/STAGE1.KAZ" "$scratch/stage3"
for f in STAGE1.KAZ stage2.kaz stage3; do
  type="$(XDG_DATA_HOME="$mime" XDG_DATA_DIRS=/usr/share gio info \
    -a standard::content-type "$scratch/$f" 2>/dev/null |
    sed -n 's/^ *standard::content-type: //p')"
  if [ "$type" = application/x-kazmap ]; then
    pass "$f is application/x-kazmap"
  else
    fail "$f is '$type'"
  fi
done

# The metainfo alone, then the whole tree (its launchable desktop entry must
# be there), pedantic: no finding of any level. Its component id is the
# desktop entry's name.
metainfo="$root/usr/share/metainfo/io.github.kazmap.kazmap.metainfo.xml"
for what in validate validate-tree; do
  target="$metainfo"
  [ "$what" = validate-tree ] && target="$root"
  appstreamcli "$what" --pedantic --no-net "$target" >"$scratch/appstream.log" 2>&1
  status=$?
  if [ "$status" -eq 0 ] && ! grep -qE '^[EWIP]: ' "$scratch/appstream.log"; then
    pass "appstreamcli $what --pedantic"
  else
    fail "appstreamcli $what --pedantic: $(cat "$scratch/appstream.log")"
  fi
done
if grep -q '<id>io.github.kazmap.kazmap</id>' "$metainfo" &&
  grep -q '<launchable type="desktop-id">io.github.kazmap.kazmap.desktop<' \
    "$metainfo"; then
  pass "the component id is the desktop entry's"
else
  fail "the metainfo's id and launchable must be io.github.kazmap.kazmap(.desktop)"
fi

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
    # The desktop entry's command as a launcher runs it, from the root
    # folder: with a map from the file manager (headless here, by a script)
    # it goes on with that map in its own folder and writes nothing where
    # it was started; from the menu, without a display, it says so and
    # writes nothing either.
    printf '\x81\x6d\x82\x6a\x82\x60\x82\x79\x82\xad\x82\xf1\x81\x6e' \
      >"$work/tmp/header"
    mkdir -p "$work/root/maps"
    {
      cat "$work/tmp/header"
      printf '\x94\xf2\x8d\x73\x8b\xf3\x8a\xd4 STAGE1.KAZ '
      printf '\x81\x69\x88\xea\x8d\x73\x96\xda\x82\xcd\x92\x8d\x8e\xdf\x81\x40'
      printf 'x: 0-511 y: 0-383\x81\x6a\r\n'
      printf '\x81\x9c, 10 , 20 \r\n'
    } >"$work/root/maps/stage1.kaz"
    cp "$work/root/maps/stage1.kaz" "$scratch/opened.kaz"
    printf '\x81\x9c, 50 , 60 \r\n' >>"$scratch/opened.kaz"
    printf 'move 50 60\nclick left\nkey space\n' >"$work/tmp/script"
    opened="${exec_line//%f//root/maps/stage1.kaz}"
    listing_before="$(ls "$work")"
    # shellcheck disable=SC2086  # the Exec line's words, as a launcher splits them
    in_root sh -c "cd / && HOME=/root KAZMAP_SCRIPT=/tmp/script timeout 60 $opened" \
      >"$scratch/opened.out" 2>"$scratch/opened.err"
    status=$?
    if [ "$status" -eq 0 ] && [ ! -s "$scratch/opened.err" ] &&
      cmp -s "$scratch/opened.kaz" "$work/root/maps/stage1.kaz" &&
      [ "$(ls "$work")" = "$listing_before" ]; then
      pass "installed: '$opened' goes on with the map in its folder"
    else
      fail "installed '$opened': status $status, stderr '$(cat "$scratch/opened.err")'"
    fi
    menu="${exec_line//%f/}"
    in_root sh -c "cd / && HOME=/root timeout 60 $menu" >"$scratch/menu.out" \
      2>"$scratch/menu.err"
    status=$?
    if [ "$status" -eq 2 ] && [ "$(wc -l <"$scratch/menu.err")" -eq 1 ] &&
      grep -q "no display" "$scratch/menu.err" &&
      [ "$(ls "$work")" = "$listing_before" ] && [ -d "$work/root/kazmap" ]; then
      pass "installed: '$menu' without a display is one line, only ~/kazmap made"
    else
      fail "installed '$menu': status $status, stderr '$(cat "$scratch/menu.err")'"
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
