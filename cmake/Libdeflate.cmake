# libdeflate, the open's fast expansion, in every build: Debian's libdeflate
# source package, with Debian's patches applied, at exactly the version in
# patches/libdeflate/debian-version (fetched by scripts/setup.sh), and with
# patches/libdeflate/zlib-agreement.patch, which makes its decompression
# refuse every stream that zlib's inflate reads otherwise. Only its
# zlib-format decompression is compiled (the module saves with zlib), with
# the options of its own Makefile (-O2 -fomit-frame-pointer -std=c99) and
# the run-time choice of x86 instruction sets it makes itself.
mirelle_debian_source(libdeflate libdeflate lib/deflate_decompress.c)

set(libdeflate_sources
  lib/adler32.c lib/deflate_decompress.c lib/utils.c lib/x86/cpu_features.c
  lib/zlib_decompress.c)
mirelle_patched_source(libdeflate
  "${CMAKE_SOURCE_DIR}/patches/libdeflate/zlib-agreement.patch"
  libdeflate.h common_defs.h ${libdeflate_sources}
  lib/adler32_vec_template.h lib/cpu_features_common.h
  lib/decompress_template.h lib/deflate_constants.h lib/lib_common.h
  lib/zlib_constants.h lib/x86/adler32_impl.h lib/x86/cpu_features.h
  lib/x86/decompress_impl.h)

function(mirelle_libdeflate_library name dir)
  set(sources "")
  foreach(f ${libdeflate_sources})
    list(APPEND sources "${dir}/${f}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} SYSTEM BEFORE PUBLIC ${dir})
  target_compile_options(${name} PRIVATE -O2 -fomit-frame-pointer -std=c99 -w)
endfunction()

mirelle_libdeflate_library(mirelle_libdeflate "${libdeflate_dir}")

# The release as Debian ships it, for the tests that show which streams the
# patch keeps from the fast path: every external name carries the prefix
# stock_ (declared in tests/support/StockLibdeflate.h).
mirelle_libdeflate_library(mirelle_stock_libdeflate "${libdeflate_source}")
set_target_properties(mirelle_stock_libdeflate PROPERTIES EXCLUDE_FROM_ALL ON)
foreach(symbol adler32 init_x86_cpu_features x86_cpu_features
               alloc_decompressor deflate_decompress deflate_decompress_ex
               free_decompressor aligned_free aligned_malloc free malloc
               set_memory_allocator zlib_decompress zlib_decompress_ex)
  target_compile_definitions(mirelle_stock_libdeflate PRIVATE
                             libdeflate_${symbol}=stock_libdeflate_${symbol})
endforeach()
