// The open sequence: ReadStart, the layer requests and ReadFinish.
#include "entry/Handlers.h"
#include "entry/ModuleState.h"

namespace mirelle {

// Placeholders until the open sequence lands.
Result ReadStart() { return NoError; }
Result ReadLayerStart() { return NoError; }
Result ReadLayerContinue() { return NoError; }
Result ReadFinish() { return NoError; }
bool LoadProfileResource(const char*, const char*) { return false; }

Result LayerFinish() {
  HostCallBlock* block = State().callBlock;
  if (block->pixelData != nullptr) {
    DisposeBuffer(block->pixelData);
    block->pixelData = nullptr;
  }
  return NoError;
}

}  // namespace mirelle
