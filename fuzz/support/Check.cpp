/*
 * Writes the failure line in three parts to stderr, ends it with a newline, then aborts, so no
 * caller resumes.
 */
#include "fuzz/support/Check.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace mirelle::fuzz {

void Fail(const char* format, ...) {
  std::fputs("FUZZ CHECK FAILED: ", stderr);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::abort();
}

}  // namespace mirelle::fuzz
