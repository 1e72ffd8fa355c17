// A fault seen by a fuzz target: print what and abort, so that libFuzzer
// keeps the input as a crash.
#pragma once

namespace mirelle::fuzz {

[[noreturn]] void Fail(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

#define FUZZ_CHECK(condition, ...)        \
  do {                                    \
    if (!(condition)) {                   \
      ::mirelle::fuzz::Fail(__VA_ARGS__); \
    }                                     \
  } while (false)

}  // namespace mirelle::fuzz
