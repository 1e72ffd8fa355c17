// Steps shared by the open and save sequences.
#pragma once

#include "entry/ModuleState.h"

namespace mirelle {

// The exchanged area becomes the whole image: 0, 0 to the image's height and
// width (their low 16 bits in the 16-bit fields).
void SetWholeImageArea(HostCallBlock& block);
// Destroys the current Document, frees it and clears the pointer, and gives
// back the room its layers' expansions kept their bytes in; nothing more
// when there is no Document.
void ReleaseDocument(ModuleState& state);

}  // namespace mirelle
