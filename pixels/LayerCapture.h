#pragma once

#include <cstdint>

#include "document/Document.h"
#include "host/Host.h"
#include "host/HostCallBlock.h"
#include "host/Protocol.h"

namespace mirelle {

// Takes over `pixels` (imageWidth x imageHeight 4-byte pixels of
// `callBlock`) and appends them to `document` as a stored layer with the
// current layer's name, visibility, opacity and blend key.
Result CaptureLayer(const HostCallBlock& callBlock, Document& document,
                    Host& host, uint8_t* pixels);
// The current layer's properties (from `callBlock`) and `block` into `record`.
void SetFromEditorLayer(LayerRecord& record, const HostCallBlock& callBlock,
                        SuiteRegistry& suites, void* block, int32_t blockSize);

}  // namespace mirelle
