// What our editor's pixelExchange takes from the module: the area and
// planes the call block describes at the moment of the call, into the
// image's pixels of transparency, red, green and blue.
#pragma once

#include <cstdint>

#include "editor/Editor.h"
#include "host/HostCallBlock.h"

namespace mirelle::editor {

// Whether the call block describes the module's own layout over a buffer of
// ours that holds it all: the whole image, planes 3, 0, 1, 2 (transparency,
// red, green, blue) one byte each, rows without gaps. Those are the bytes
// kept here, so they need no rearranging.
bool IsKeptLayout(const Editor& editor, const HostCallBlock& block,
                  int32_t width, int32_t height);

// Takes the pixels of the area and planes described by the call block into
// `pixels` (width x height pixels of 4 bytes), sample by sample for any
// layout; the kept layout is one copy. The part of the area outside the
// image is passed over. The callers have checked that the image's bytes fit
// (ImageBytes).
void TakeExchangedPixels(const Editor& editor, const HostCallBlock& block,
                         int32_t width, int32_t height, uint8_t* pixels);

}  // namespace mirelle::editor
