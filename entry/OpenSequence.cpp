// The open sequence: ReadStart, the layer requests and ReadFinish.
#include <cstring>
#include <string>

#include "document/Description.h"
#include "document/Document.h"
#include "document/FileIo.h"
#include "document/Reader.h"
#include "entry/Handlers.h"
#include "entry/ModuleState.h"
#include "entry/SequenceSteps.h"
#include "pixels/PixelBlock.h"
#include "platform/Platform.h"

namespace mirelle {
namespace {

constexpr int16_t BitsPerSample = 8;
constexpr int16_t PlaneCount = 4;
constexpr int32_t TransparencyPlane = 3;
constexpr int32_t BytesPerPixel = 4;

// Copies the held profile into a new handle for the editor, which owns it
// from then on.
void HandProfileToEditor(ModuleState& state, HostCallBlock* block) {
  const HandleSuite& handles = state.host.suites.Handles();
  EditorHandle handle = handles.newHandle(state.profileSize);
  block->iccProfileHandle = handle;
  if (handle == nullptr) return;
  block->iccProfileSize = state.profileSize;
  void* address = nullptr;
  handles.setHandleLock(handle, 1, &address, nullptr);
  if (address == nullptr) return;
  std::memcpy(address, state.profileData, size_t(state.profileSize));
  handles.setHandleLock(handle, 0, nullptr, nullptr);
}

// The layer the editor asks for. An index outside the document (or no
// document at all) never reaches outside the layer list: it is served as
// an empty layer, fully transparent, unnamed, visible, opaque, "Nrml".
const LayerRecord& RequestedLayer(const Document* document,
                                  const HostCallBlock* block) {
  static const LayerRecord emptyLayer = [] {
    LayerRecord layer;
    layer.blendMode = int32_t(FourCharCode("Nrml"));
    return layer;
  }();
  if (document == nullptr) return emptyLayer;
  const LayerRecord* layer = LayerAt(*document, block->layerIndex);
  return layer != nullptr ? *layer : emptyLayer;
}

}  // namespace

bool LoadProfileResource(ModuleState& state, const char* name,
                         const char* extension) {
  SuiteRegistry& suites = state.host.suites;
  if (state.profileData != nullptr) {
    suites.DisposeBuffer(state.profileData);
    state.profileData = nullptr;
  }
  state.profileSize = 0;
  if (state.moduleHandle == nullptr) return false;
  const std::string resourceName = std::string(name) + "." + extension;
  void* resource =
      platform::FindResource(state.moduleHandle, resourceName.c_str(), "ICC");
  if (resource == nullptr) return false;
  const uint32_t size = platform::SizeofResource(state.moduleHandle, resource);
  if (size == 0 || size > uint32_t(INT32_MAX)) return false;
  // Locked before the block is got, so that a failure leaves nothing held.
  const void* bytes = platform::LockResource(state.moduleHandle, resource);
  if (bytes == nullptr) return false;
  void* block = suites.AllocateBuffer(int32_t(size));
  if (block == nullptr) return false;
  std::memcpy(block, bytes, size);
  state.profileData = block;
  state.profileSize = int32_t(size);
  return true;
}

Result ReadStartHandler(ModuleState& state) {
  HostCallBlock* block = state.callBlock;
  const CallFile file = CallFile::Of(*block);
  if (!CheckFileHeader(file, state.host.messages)) {
    state.host.messages.Record("wrong file format");
    return BadFile;
  }
  // A missing profile is no failure: the image opens without one.
  LoadProfileResource(state, "sRGB_Color_Space_Profile", "icm");
  if (block->iccProfileWanted != 0 && state.profileData != nullptr &&
      state.profileSize > 0) {
    HandProfileToEditor(state, block);
  }

  // A document left by a sequence that never finished is released first.
  ReleaseDocument(state);
  state.document = new Document();
  const Result result = ReadDocument(file, *state.document, state.host);
  if (result != NoError) return result;  // the document stays until ReadFinish

  const Document& document = *state.document;
  block->imageMode = ModeRgb;
  block->depth = BitsPerSample;
  block->planes = PlaneCount;
  block->transparencyPlane = TransparencyPlane;
  if (block->keepImageSize == 0) {
    block->imageWidth = document.width;
    block->imageHeight = document.height;
    block->imageWidth16 = int16_t(document.width);
    block->imageHeight16 = int16_t(document.height);
  }
  block->layerIndex = LayerCount(document);
  return NoError;
}

Result ReadLayerStartHandler(ModuleState& state) {
  HostCallBlock* block = state.callBlock;
  // Each 4-byte pixel holds the editor's planes 3, 0, 1, 2: transparency,
  // red, green, blue.
  const int16_t planeMap[4] = {3, 0, 1, 2};
  std::memcpy(block->planeMap, planeMap, sizeof planeMap);
  block->loPlane = 0;
  block->hiPlane = int16_t(block->planes - 1);
  block->planeBytes = 1;
  block->colBytes = BytesPerPixel;
  // A 32-bit product, as the editor reads it; computed unsigned so that a
  // width beyond the canvas limit wraps instead of overflowing.
  block->rowBytes =
      int32_t(uint32_t(block->imageWidth) * uint32_t(BytesPerPixel));

  const LayerRecord& layer = RequestedLayer(state.document, block);
  // Clamped to 0..255 before truncation: a stored alpha outside 0..1 gives
  // an opaque or a transparent layer, not the low 8 bits of a larger number.
  block->layerOpacity = OpacityFromAlpha(layer.alpha);
  block->layerVisible = layer.visible ? 1 : 0;
  block->layerBlendKey = uint32_t(layer.blendMode);
  block->layerName = layer.wideName;  // stays owned by the document
  return NoError;
}

Result ReadLayerContinueHandler(ModuleState& state) {
  HostCallBlock* block = state.callBlock;
  SetWholeImageArea(*block);

  void* canvas =
      ExpandLayerToCanvas(state.host, RequestedLayer(state.document, block),
                          block->imageWidth, block->imageHeight);
  if (canvas == nullptr) return BadFile;  // the message is recorded
  block->pixelData = canvas;              // released at ReadLayerFinish
  const int16_t status = block->pixelExchange();
  if (status != 0) {
    state.host.messages.Record("problem with advanceState");
    return status;
  }
  return NoError;
}

Result ReadFinishHandler(ModuleState& state) {
  ReleaseDocument(state);
  if (state.profileData != nullptr) {
    state.host.suites.DisposeBuffer(state.profileData);
    state.profileData = nullptr;
  }
  state.profileSize = 0;
  return NoError;
}

Result LayerFinishHandler(ModuleState& state) {
  HostCallBlock* block = state.callBlock;
  if (block->pixelData != nullptr) {
    state.host.suites.DisposeBuffer(block->pixelData);
    block->pixelData = nullptr;
  }
  return NoError;
}

}  // namespace mirelle
