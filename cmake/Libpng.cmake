# libpng for the mirelle tool and the benchmark: Debian's libpng1.6 source
# package, with Debian's own patches, at exactly the version in
# patches/libpng/debian-version (fetched by scripts/setup.sh), compiled into
# every flavour and linked statically, so that every build reads and writes
# PNG files with the same code.
#
# MIRELLE_SYSTEM_LIBPNG (native builds only; the release's .deb) links the
# system's shared libpng16 instead, as Debian's own packages do, so that
# libpng's security updates reach the installed tool. Debian's libpng16-16
# is built from the same source package with the same configuration, and
# scripts/check-release.sh shows that both tools write the same bytes.
#
# The configuration is the source's prebuilt scripts/pnglibconf.h.prebuilt:
# the same options as Debian's own build of this source (its configure run
# gives the same file but for PNG_ZLIB_VERNUM, which the prebuilt one leaves
# at 0, "unknown", so that any zlib's headers are taken). Hardware-specific
# filter code stays off, as in Debian's build.
option(MIRELLE_SYSTEM_LIBPNG "Link the system's shared libpng16 (native only)" OFF)
if(MIRELLE_SYSTEM_LIBPNG AND NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng16)
  add_library(mirelle_png INTERFACE)
  target_link_libraries(mirelle_png INTERFACE PkgConfig::LIBPNG mirelle_zlib)
  return()
endif()

mirelle_debian_source(libpng1.6 libpng png.c)
set(libpng_dir "${libpng_source}")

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
