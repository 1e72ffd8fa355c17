# libdeflate for the Windows build: Debian's libdeflate source package, with
# Debian's patches applied, at exactly the version in
# patches/libdeflate/debian-version (fetched by scripts/setup.sh). Only its
# zlib-format decompression is compiled (the module saves with zlib), with
# the options of its own Makefile (-O2 -fomit-frame-pointer -std=c99) and
# the run-time choice of x86 instruction sets it makes itself. Natively the
# system's library (libdeflate-dev) of the same release.
mirelle_debian_source(libdeflate libdeflate lib/deflate_decompress.c)
set(libdeflate_dir "${libdeflate_source}")

add_library(mirelle_libdeflate STATIC
  ${libdeflate_dir}/lib/adler32.c
  ${libdeflate_dir}/lib/deflate_decompress.c
  ${libdeflate_dir}/lib/utils.c
  ${libdeflate_dir}/lib/x86/cpu_features.c
  ${libdeflate_dir}/lib/zlib_decompress.c)
target_include_directories(mirelle_libdeflate SYSTEM BEFORE PUBLIC ${libdeflate_dir})
target_compile_options(mirelle_libdeflate PRIVATE -O2 -fomit-frame-pointer -std=c99 -w)
