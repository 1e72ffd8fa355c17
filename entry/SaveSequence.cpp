// The save sequence: WriteStart, the layer requests and WriteFinish.
// (ValidateStart and EstimateStart are in ValidateEstimate.cpp; the layer
// Finish request is shared with the open sequence.)
#include <algorithm>
#include <cstdint>

#include "document/Document.h"
#include "document/FileFormat.h"
#include "document/FileIo.h"
#include "document/Writer.h"
#include "entry/Handlers.h"
#include "entry/ModuleState.h"
#include "entry/SequenceSteps.h"
#include "host/SizeProduct.h"
#include "pixels/CaptureConversion.h"
#include "pixels/LayerCapture.h"

namespace mirelle {
namespace {

// Single-precision steps, each stored so that no wider intermediate (the
// x87 registers of the 32-bit build) can change the outcome.
int32_t ScaledSide(int32_t side, float factor) {
  volatile float product = float(side) * factor;
  return int32_t(product);  // truncated toward zero
}

struct StoredSize {
  int32_t width;
  int32_t height;
};

// The image size under the 1600-pixel limit. The longer side comes out at
// 1600 or, for some sizes, 1599 (2249 x 100 gives 1599 x 71). A side is never
// stored as 0: 5000 x 1 gives 1600 x 1, which a reader can still open.
StoredSize LimitedSize(int32_t width, int32_t height) {
  constexpr int32_t limit = format::MaxStoredSide;
  if (width <= limit && height <= limit) return {width, height};
  volatile float fw = float(limit) / float(width);
  volatile float fh = float(limit) / float(height);
  const float factor = fh > fw ? fw : fh;
  return {std::max(ScaledSide(width, factor), format::MinStoredSide),
          std::max(ScaledSide(height, factor), format::MinStoredSide)};
}

}  // namespace

Result WriteStartHandler(ModuleState& state) {
  HostCallBlock& block = *state.callBlock;
  // A document left by a sequence that never finished would leak, or be
  // written by the WriteFinish that follows a failed positioning.
  ReleaseDocument(state);
  if (!CallFile::Of(block).SetPositionFromStart(0)) {
    state.host.messages.Record("cannot set file pos");
    return WriteFailed;
  }
  state.document = new Document();
  const StoredSize size = LimitedSize(block.imageWidth, block.imageHeight);
  state.document->width = size.width;
  state.document->height = size.height;
  return NoError;
}

Result WriteLayerStartHandler(ModuleState& state) {
  HostCallBlock& block = *state.callBlock;
  SetWholeImageArea(block);
  for (int16_t k = 0; k < 6; ++k) block.planeMap[k] = k;

  const int64_t sampleBytes = block.depth / 8;
  const int64_t pixelBytes = int64_t(block.planes) * sampleBytes;  // < 2^27
  const int64_t rowBytes = pixelBytes * block.imageWidth;          // < 2^58
  const int64_t total = SaturatingProduct(rowBytes, block.imageHeight);
  block.loPlane = 0;
  block.hiPlane = int16_t(block.planes - 1);
  block.planeBytes = int32_t(sampleBytes);
  block.colBytes = int16_t(pixelBytes);
  block.rowBytes = int32_t(uint32_t(uint64_t(rowBytes)));

  // A byte count outside 32 bits is refused like a failed allocation,
  // without asking the editor for a wrapped size.
  block.pixelData = state.host.suites.AllocateBuffer64(total);
  if (block.pixelData == nullptr) {
    state.host.messages.Record("not enough memory for layer data");
    return OutOfMemory;
  }
  return NoError;
}

Result WriteLayerContinueHandler(ModuleState& state) {
  HostCallBlock& block = *state.callBlock;
  SetWholeImageArea(block);
  const LayerEntry* entry =
      FindLayerEntry(block.documentInfo, block.layerIndex);
  if (block.skipLayer != 0 || (entry != nullptr && entry->skipEntry != 0)) {
    return NoError;
  }
  // No Document: WriteStart failed, and the layer has nowhere to go.
  if (state.document == nullptr) return WriteFailed;
  uint8_t* pixels = ConvertLayerPixels(block, state.host);
  if (pixels == nullptr) return WriteFailed;
  return CaptureLayer(block, *state.document, state.host, pixels);
}

Result WriteFinishHandler(ModuleState& state) {
  if (state.document == nullptr) return NoError;
  Result result = NoError;
  try {
    result = WriteDocument(CallFile::Of(*state.callBlock), *state.document);
  } catch (...) {
    ReleaseDocument(state);  // whatever the writer did, the Document ends here
    throw;
  }
  if (result != NoError) state.host.messages.Record("cannot save file");
  ReleaseDocument(state);
  return result;
}

}  // namespace mirelle
