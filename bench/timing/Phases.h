// Where the open and the save of one file spend their time, inside one
// process, so that two builds (the Windows one under Wine and the native
// one) can be compared phase by phase on the same input.
#pragma once

#include <string>

namespace mirelle::bench {

// Opens `input` and saves what it delivered, `runs` times each,
// alternately, and prints one line "NAME MEDIAN_MS" per phase (see the
// definition for the phases), then the same-process references: zlib's
// one-call uncompress and compress2 of the file's blocks, and the memory
// work of a layer-sized buffer, fresh from the heap and reused. 0 on
// success.
int PrintPhases(const std::string& input, int runs);

}  // namespace mirelle::bench
