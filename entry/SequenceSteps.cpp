/*
 * Fills both request rectangles from the image size, and ends the Document held in the module
 * state.
 */
#include "entry/SequenceSteps.h"

#include "document/Document.h"

namespace mirelle {

void SetWholeImageArea(HostCallBlock& block) {
  block.rectTop = 0;
  block.rectLeft = 0;
  // A height of 40000 becomes -25536 here; rect32Bottom keeps 40000.
  block.rectBottom = int16_t(block.imageHeight);
  block.rectRight = int16_t(block.imageWidth);
  block.rect32Top = 0;
  block.rect32Left = 0;
  block.rect32Bottom = block.imageHeight;
  block.rect32Right = block.imageWidth;
}

void ReleaseDocument(ModuleState& state) {
  if (state.document == nullptr) return;
  DestroyDocument(*state.document, state.host.suites);
  delete state.document;
  // Without this, a second release would destroy freed memory.
  state.document = nullptr;
}

}  // namespace mirelle
