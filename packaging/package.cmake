# The Debian package, built by CPack from the install rules:
#   cpack -G DEB   (scripts/package.sh configures, builds and runs it)
# The package's Depends come from dpkg-shlibdeps over every ELF file it
# holds, so a run-time module added later is covered too (libpng, opened
# by name, is named below).
# The project itself maintains its package (an earlier build folder may
# still hold a maintainer of its own in its cache).
unset(KAZMAP_PACKAGE_MAINTAINER CACHE)
set(KAZMAP_PACKAGE_MAINTAINER
    "The KAZMAP for Linux developers <kazmap@users.noreply.github.com>")
set(KAZMAP_HOMEPAGE "https://github.com/kazmap/kazmap")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kazmap)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped as Debian strips its binaries (the install rules also drop the
# compiler's .comment and .note sections when stripping).
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "place flight-space points with the mouse on an emulated PC-98")
# CPack puts the summary above this as the Description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KAZMAP is a small point editor from the PC-98 and MS-DOS era, rebuilt to
behave exactly as the original did. kazmap NAME shows a blue 16 x 16 grid
with a text panel beside it; each left click places a yellow point, a right
click takes the last one back, and the space key writes NAME.KAZ (Shift-JIS
text) and ends the program.
.
It runs on an emulated PC-98 (text and graphics planes, keyboard, mouse
driver, console, DOS file system), shown in an SDL2 window or headless,
driven by an input script.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KAZMAP_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KAZMAP_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpng is opened at run time (hostfs/png_library.cpp), so no file names it
# for dpkg-shlibdeps: its package is named here, and the rest appended.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libpng16-16")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
