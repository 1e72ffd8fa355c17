# `cpack` in a native build: mirelle_<version>_<arch>.deb of what
# cmake/Install.cmake installs, under /usr, stripped, its dependencies found
# by dpkg-shlibdeps from the libraries the tool links.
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
set(CPACK_PACKAGE_DESCRIPTION
    "The mirelle command-line tool drives the Mirelle format module as the Velder editor does: it shows what a .mirl file holds, exports its layers as PNG files, flattens them into one PNG and builds .mirl files from PNG files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "mirelle_${PROJECT_VERSION}_${deb_arch}.deb")
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://mirelle.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/packages")
include(CPack)
