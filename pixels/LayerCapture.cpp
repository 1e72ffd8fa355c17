// One editor layer, converted to 4-byte pixels, becomes a stored layer of
// the Document: downscaled to the stored size, compressed, and appended with
// the name, visibility, opacity and blend mode the call block reports.
#include "pixels/LayerCapture.h"

#include <cstring>

#include "document/Description.h"
#include "host/OwnedBuffer.h"
#include "host/SizeProduct.h"
#include "pixels/Downscale.h"
#include "pixels/PixelBlock.h"

namespace mirelle {
namespace {

// CompressBlock leaves the stream in a buffer of its last capacity, the size
// of the canvas or more. Keeping only the stream's bytes is what lets a save
// of many layers hold little more than their compressed blocks; when no
// buffer of the stream's size comes, the larger one is kept.
void* TrimmedBlock(SuiteRegistry& suites, OwnedBuffer& block, int32_t length) {
  OwnedBuffer exact(suites, suites.AllocateBuffer(length));
  if (exact.Get() == nullptr) return block.Release();
  std::memcpy(exact.Get(), block.Get(), size_t(length));
  block.Reset();
  return exact.Release();
}

}  // namespace

void SetFromEditorLayer(LayerRecord& record, const HostCallBlock& callBlock,
                        SuiteRegistry& suites, void* block, int32_t blockSize) {
  record.block = block;
  record.blockSize = blockSize;
  // The editor names every layer it saves; without a name the record keeps
  // its default.
  if (callBlock.layerName != nullptr) {
    record.name = Utf16ToUtf8(suites, callBlock.layerName);
  }
  record.visible = callBlock.layerVisible != 0;
  record.alpha = float(callBlock.layerOpacity) / 255.0f;
  record.blendMode = BlendKeyToCode(suites, callBlock.layerBlendKey);
}

Result CaptureLayer(const HostCallBlock& callBlock, Document& document,
                    Host& host, uint8_t* pixelsIn) {
  SuiteRegistry& suites = host.suites;
  OwnedBuffer pixels(suites, pixelsIn);
  const int32_t width = document.width;
  const int32_t height = document.height;

  // Sizes that differ in either direction go through the resampling; the
  // pixels only ever have the editor's size, so compressing them at another
  // size would read past them.
  if (callBlock.imageWidth != width || callBlock.imageHeight != height) {
    uint8_t* scaled = DownscalePixels(suites, callBlock.resampleService,
                                      pixels.Bytes(), callBlock.imageWidth,
                                      callBlock.imageHeight, width, height);
    pixels.Reset(scaled);  // the full-size pixels go whatever came back
    if (scaled == nullptr) {
      host.messages.Record("cannot downscale layer data");
      return WriteFailed;
    }
  }

  const int64_t bytes = SaturatingProduct(int64_t(width) * height, 4);
  void* blockSlot = nullptr;
  int32_t length = 0;
  int16_t code = -4;  // a size that does not fit is a refused buffer
  if (bytes >= 0 && bytes <= INT32_MAX) {
    code = CompressBlock(suites, pixels.Get(), int32_t(bytes), &blockSlot,
                         &length);
  }
  OwnedBuffer block(suites, blockSlot);
  if (code != 0) {
    host.messages.Record("cannot compress layer data");
    return code;
  }

  pixels.Reset();  // the pixels are in the stream now
  if (length < bytes) block.Reset(TrimmedBlock(suites, block, length));

  LayerRecord record;
  SetFromEditorLayer(record, callBlock, suites, block.Get(), length);
  AppendLayer(document, record);
  block.Release();  // the Document's copy owns it now
  return NoError;
}

}  // namespace mirelle
