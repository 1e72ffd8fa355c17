// The module's resources in the native build (the Windows build has them in
// its resource section instead).
#pragma once

#include <cstdint>

namespace mirelle::platform {

struct EmbeddedResource {
  const char* name;
  const char* type;
  const void* data;
  uint32_t size;
};

// Ends with an entry whose name is null.
const EmbeddedResource* EmbeddedResources();

}  // namespace mirelle::platform
