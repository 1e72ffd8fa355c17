# zlib for the Windows build: Debian's zlib source package, with Debian's
# patches applied, at exactly the version in patches/zlib/debian-version
# (fetched by scripts/setup.sh), compiled into every Windows program and
# the DLL with the options of Debian's own build of its x86 libraries:
# -O3, -D_REENTRANT and -DUNALIGNED_OK (deflate's match search then
# compares two bytes at a time). Debian's prebuilt mingw zlib is built
# without UNALIGNED_OK, and its deflate was the Windows save's one gap to
# the native build (docs/PERFORMANCE.md). The same zlib release as the
# native library: every build stores the same bytes.
mirelle_debian_source(zlib zlib deflate.c)
set(zlib_dir "${zlib_source}")

set(zlib_sources)
foreach(name adler32 compress crc32 deflate gzclose gzlib gzread gzwrite
             infback inffast inflate inftrees trees uncompr zutil)
  list(APPEND zlib_sources "${zlib_dir}/${name}.c")
endforeach()
add_library(mirelle_zlib STATIC ${zlib_sources})
# Before the system's include folders, so that this zlib.h and its zconf.h
# are taken even where the mingw zlib's headers are installed.
target_include_directories(mirelle_zlib SYSTEM BEFORE PUBLIC ${zlib_dir})
target_compile_definitions(mirelle_zlib PRIVATE _REENTRANT UNALIGNED_OK)
# -O3 whatever the build type, as Debian builds it.
target_compile_options(mirelle_zlib PRIVATE -O3 -w)
