// The two ways a file named to info or open is not reported: its name
// cannot be read, or its chunks cannot be listed. Each says why, and with
// --json prints a line for the name too, so that the lines match the inputs.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tools/mirelle/sequences/ChunkList.h"

namespace mirelle::tool {

// A name by which `argument` can be opened as a regular file, or false
// after saying why.
bool ReadableOrSaid(const std::string& argument, bool json,
                    bool fromOpenSequence, std::string& path, std::ostream& out,
                    std::ostream& err);

// The chunks of `path` (read as `argument`), or false after saying why.
bool ChunksOrSaid(const std::string& argument, const std::string& path,
                  bool json, bool fromOpenSequence, ChunkListing& chunks,
                  int64_t& fileBytes, std::ostream& out, std::ostream& err);

}  // namespace mirelle::tool
