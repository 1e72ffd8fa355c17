// Where the committed example file is, for the test programs (built with
// MIRELLE_SOURCE_DIR, the source folder).
#pragma once

#include <string>

namespace mirelle::testing {

inline const std::string SamplePath =
    MIRELLE_SOURCE_DIR "/examples/sample.mirl";

}  // namespace mirelle::testing
