# libpng for the mirelle tool and the benchmark: Debian's libpng1.6 source
# package, with Debian's own patches, at exactly the version in
# patches/libpng/debian-version (fetched by scripts/setup.sh), compiled into
# every flavour and linked statically, so that every build reads and writes
# PNG files with the same code and none uses the system's libpng.
#
# The configuration is the source's prebuilt scripts/pnglibconf.h.prebuilt:
# the same options as Debian's own build of this source (its configure run
# gives the same file but for PNG_ZLIB_VERNUM, which the prebuilt one leaves
# at 0, "unknown", so that any zlib's headers are taken). Hardware-specific
# filter code stays off, as in Debian's build.
file(STRINGS "${CMAKE_SOURCE_DIR}/patches/libpng/debian-version" libpng_version
     LIMIT_COUNT 1)
set(libpng_dir "${MIRELLE_THIRD_PARTY}/libpng")
set(libpng_changelog "${libpng_dir}/debian/changelog")
set(libpng_found "")
if(EXISTS "${libpng_changelog}")
  file(STRINGS "${libpng_changelog}" libpng_found LIMIT_COUNT 1)
endif()
string(FIND "${libpng_found}" "libpng1.6 (${libpng_version})" libpng_at)
if(NOT libpng_at EQUAL 0 OR NOT EXISTS "${libpng_dir}/png.c")
  message(FATAL_ERROR
    "Debian's libpng1.6 source ${libpng_version} is needed in ${libpng_dir} "
    "(found: '${libpng_found}'): run scripts/setup.sh")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${libpng_changelog}" "${CMAKE_SOURCE_DIR}/patches/libpng/debian-version")

set(libpng_config "${CMAKE_BINARY_DIR}/libpng-config")
configure_file("${libpng_dir}/scripts/pnglibconf.h.prebuilt"
               "${libpng_config}/pnglibconf.h" COPYONLY)
set(libpng_sources)
foreach(name png pngerror pngget pngmem pngpread pngread pngrio pngrtran
             pngrutil pngset pngtrans pngwio pngwrite pngwtran pngwutil)
  list(APPEND libpng_sources "${libpng_dir}/${name}.c")
endforeach()
add_library(mirelle_png STATIC ${libpng_sources})
# Before the system's include folders, so that this png.h and its
# pnglibconf.h are taken even where libpng-dev is installed.
target_include_directories(mirelle_png SYSTEM BEFORE PUBLIC ${libpng_dir} ${libpng_config})
target_link_libraries(mirelle_png PUBLIC mirelle_zlib)
if(NOT WIN32)
  # Gamma and colour conversions of the simplified API use libm.
  target_link_libraries(mirelle_png PUBLIC m)
endif()
target_compile_options(mirelle_png PRIVATE -w)
