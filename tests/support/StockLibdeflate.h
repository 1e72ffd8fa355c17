// libdeflate as Debian ships it, without the patch that makes the build's
// copy refuse what zlib reads otherwise: the tests' witness that each
// crafted stream the fast path leaves to zlib is one the stock library
// would have taken. Its external names carry the prefix stock_
// (cmake/Libdeflate.cmake).
#pragma once

#include <libdeflate.h>

extern "C" {
libdeflate_decompressor* stock_libdeflate_alloc_decompressor(void);
void stock_libdeflate_free_decompressor(libdeflate_decompressor* decompressor);
libdeflate_result stock_libdeflate_zlib_decompress_ex(
    libdeflate_decompressor* decompressor, const void* in, size_t inBytes,
    void* out, size_t outBytesAvailable, size_t* inBytesRead,
    size_t* outBytesWritten);
}
