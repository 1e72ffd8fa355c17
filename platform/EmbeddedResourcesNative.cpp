// The resources the native module looks up; the bytes are generated at build
// time from the files in resources/.
#include "platform/EmbeddedResources.h"

extern const unsigned char SrgbProfileBytes[];
extern const uint32_t SrgbProfileBytesSize;

namespace mirelle::platform {

const EmbeddedResource* EmbeddedResources() {
  static const EmbeddedResource table[] = {
      {"SRGB_COLOR_SPACE_PROFILE.ICM", "ICC", SrgbProfileBytes,
       SrgbProfileBytesSize},
      {nullptr, nullptr, nullptr, 0},
  };
  return table;
}

}  // namespace mirelle::platform
