# `cpack` in a native build: mirelle_<version>-<revision>_<arch>.deb of what
# cmake/Install.cmake installs, under /usr, stripped, its dependencies found
# by dpkg-shlibdeps from the libraries the tool links. The release's deb
# build (scripts/release.sh) adds MIRELLE_SYSTEM_LIBPNG and
# MIRELLE_DEBIAN_PACKAGE, Debian's build flags and SOURCE_DATE_EPOCH, which
# CPack takes for every time in the package.
if(WIN32 OR NOT TARGET mirelle)
  return()
endif()
execute_process(COMMAND dpkg --print-architecture
                OUTPUT_VARIABLE deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE
                ERROR_QUIET)
if(NOT deb_arch)
  set(deb_arch amd64)
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mirelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Mirelle Project")
set(CPACK_PACKAGE_CONTACT "Mirelle Project <mirelle@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "inspect, export, flatten and build Mirelle (.mirl) layered images")
# Lines of at most 80 columns (lintian); one subcommand of `mirelle --help`
# a line, each named (scripts/check-release.sh checks both).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "The mirelle command-line tool drives the Mirelle format module as the"
  "Velder editor does, through its open and save sequences. Its subcommands:"
  " - info: the canvas, layers and chunks of a .mirl file, or why it is damaged"
  " - open: what the editor receives when it opens a .mirl file"
  " - export: each layer as a PNG file of the canvas size"
  " - flatten: the visible layers composited into one PNG file"
  " - pack: a .mirl file built from PNG files through the save sequence"
  " - convert: between Mirelle and OpenRaster (.ora) files"
  " - thumbnail: a small PNG preview, for file managers"
  " - demo: the save and open round trip of a built-in sample document"
  ""
  "The package also installs the man page, bash completion, the MIME type"
  "application/x-mirelle for .mirl files and a thumbnailer entry.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${MIRELLE_DEBIAN_REVISION})
set(CPACK_DEBIAN_FILE_NAME "mirelle_${MIRELLE_DEBIAN_VERSION}_${deb_arch}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://mirelle.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/packages")
include(CPack)
