/*
 * Plays the editor's side of a save or an open by sending the module its requests in order. The
 * editor's one HostCallBlock carries the data both ways: fields are set before a request, and the
 * module's answers are read from it afterwards. A failure doesn't cut a sequence short, so the
 * finishing requests are still sent, and the first failure is the one reported.
 */
#include "bench/Sequences.h"

#include <cstring>

#include "editor/EditorFile.h"
#include "host/Protocol.h"

namespace mirelle::bench {

editor::SaveOutcome SaveByHand(editor::Editor& editor, EditorHandle file,
                               const editor::SaveImage& image) {
  editor::SaveOutcome outcome;
  auto call = [&](int16_t selector) {
    const int16_t result = editor.Call(selector);
    if (result != 0 && outcome.result == 0) {
      outcome.result = result;
      outcome.failedSelector = selector;
    }
  };
  DocumentInfo info;
  std::memset(&info, 0, sizeof info);  // no layer entries, no channels
  HostCallBlock& block = editor.Block();
  editor::DescribeSaveImage(block, file, image);
  block.documentInfo = &info;
  // The selectors are stepped through as numbers, so each group must stay consecutive and in
  // sending order.
  for (int16_t selector = ValidatePrepare; selector <= ValidateFinish;
       ++selector) {
    call(selector);
  }
  // Holds the number of layers up to WriteStart; from then on the same field is the index of the
  // current layer.
  block.layerIndex = int32_t(image.layers.size());
  for (int16_t selector = EstimatePrepare; selector <= WriteStart; ++selector) {
    call(selector);
  }
  const std::u16string name = u"Layer";
  for (size_t i = 0; i < image.layers.size(); ++i) {
    const editor::SaveLayer& layer = image.layers[i];
    block.layerIndex = int32_t(i);
    block.layerName = name.c_str();
    block.layerVisible = layer.visible ? 1 : 0;
    block.layerOpacity = layer.opacity;
    block.layerBlendKey = layer.blendKey;
    block.skipLayer = 0;
    call(WriteLayerStart);
    // The buffer is there to fill only between WriteLayerStart and WriteLayerContinue. Its size
    // must equal that of the samples, so the copy neither overruns it nor leaves a part unfilled.
    if (block.pixelData != nullptr &&
        editor.BufferSize(block.pixelData) == int64_t(layer.samples.size())) {
      std::memcpy(block.pixelData, layer.samples.data(), layer.samples.size());
    }
    call(WriteLayerContinue);
    call(WriteLayerFinish);
  }
  call(WriteContinue);
  call(WriteFinish);
  // Both pointers lead to locals of this function, while the block lives on in the editor.
  block.documentInfo = nullptr;
  block.layerName = nullptr;
  return outcome;
}

bool OpenByHand(editor::Editor& editor, const std::string& path,
                const std::function<void(const HostCallBlock&)>& exchange,
                std::string* failure) {
  bool ok = true;
  const auto failed = [&](const std::string& request) {
    // Tested before ok is cleared, so a later failure can't replace the first message.
    if (ok && failure != nullptr) {
      *failure = request + ": " + editor.LastMessage();
    }
    ok = false;
  };
  editor.onPixelExchange = [&exchange](HostCallBlock& block) -> int16_t {
    if (exchange) exchange(block);
    return 0;
  };
  editor::EditorFile file = editor::EditorFile::OpenForReading(path);
  HostCallBlock& block = editor.Block();
  block.fileHandle = file.Handle();
  block.iccProfileWanted = 1;
  editor.Call(ReadPrepare);
  if (editor.Call(ReadStart) != 0) failed("ReadStart");
  // Read before the loop, which overwrites layerIndex. After a failed ReadStart the count is 0 and
  // no layer is requested.
  const int32_t layers = ok ? block.layerIndex : 0;
  for (int32_t i = 0; i < layers; ++i) {
    block.layerIndex = i;
    editor.Call(ReadLayerStart);
    if (editor.Call(ReadLayerContinue) != 0) {
      failed("layer " + std::to_string(i));
    }
    editor.Call(ReadLayerFinish);
  }
  editor.Call(ReadContinue);
  editor.Call(ReadFinish);
  if (block.iccProfileHandle != nullptr) {
    editor.DisposeHandle(block.iccProfileHandle);
    block.iccProfileHandle = nullptr;
  }
  // The callback refers to this call's exchange parameter, so it must not outlive the call.
  editor.onPixelExchange = nullptr;
  return ok;
}

// Layers are appended, so the caller passes an image without layers. Each one has the size of the
// whole canvas.
bool OpenIntoImage(editor::Editor& editor, const std::string& path,
                   editor::SaveImage& image) {
  return OpenByHand(editor, path, [&](const HostCallBlock& b) {
    image.width = b.imageWidth;
    image.height = b.imageHeight;
    editor::SaveLayer layer;
    layer.opacity = uint8_t(b.layerOpacity);
    layer.blendKey = b.layerBlendKey;
    layer.visible = b.layerVisible != 0;
    const auto* stored = static_cast<const uint8_t*>(b.pixelData);
    const size_t bytes = size_t(b.imageWidth) * size_t(b.imageHeight) * 4;
    layer.samples.resize(bytes);
    // Moves the first byte to the end: stored 255, 10, 20, 30 becomes 10, 20, 30, 255.
    for (size_t i = 0; i < bytes; i += 4) {  // stored a, r, g, b
      layer.samples[i] = stored[i + 1];
      layer.samples[i + 1] = stored[i + 2];
      layer.samples[i + 2] = stored[i + 3];
      layer.samples[i + 3] = stored[i];
    }
    image.layers.push_back(std::move(layer));
  });
}

}  // namespace mirelle::bench
