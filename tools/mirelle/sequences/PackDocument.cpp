/*
 * Turns PNG inputs into a save document whose layers get their pixels one at a time. ReadPackInput
 * keeps the compressed bytes and the header's size, the constructor lays out every layer without
 * samples, and Prepare decodes the requested layer once Release has dropped the previous one. The
 * canvas ledger is given back exactly the byte count it was told of.
 */
#include "tools/mirelle/sequences/PackDocument.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <utility>

#include "editor/HeldCanvas.h"
#include "host/Protocol.h"
#include "tools/mirelle/files/Utf8Path.h"

namespace mirelle::tool {

std::string LayerNameFromPath(const std::string& path) {
  return Utf8FromPath(PathFromUtf8(path).stem());
}

bool ReadPackInput(std::vector<uint8_t> png, PackInput& input,
                   std::string& error) {
  if (!ReadPngSize(png, input.width, input.height, error)) return false;
  input.png = std::move(png);
  return true;
}

PackLayers::PackLayers(std::vector<PackInput> inputs, const BlendKeys& keys)
    : m_inputs(std::move(inputs)) {
  m_document.mode = ModeRgb;
  m_document.depth = 8;
  m_document.planes = 4;
  m_document.transparencyPlane = 3;
  // The canvas takes the largest extent on each axis separately: inputs of 100 x 50 and 60 x 80
  // give 100 x 80.
  for (const PackInput& input : m_inputs) {
    m_document.width = std::max(m_document.width, input.width);
    m_document.height = std::max(m_document.height, input.height);
  }
  for (const PackInput& input : m_inputs) {
    editor::SaveLayer layer;
    layer.name = input.name;
    layer.visible = input.visible;
    layer.opacity = input.opacity;
    layer.blendKey = BlendModeKey(input.mode, keys);
    // At its own size: the editor places it on the canvas as the module asks.
    layer.samplesWidth = input.width;
    layer.samplesHeight = input.height;
    m_document.layers.push_back(std::move(layer));
  }
}

PackLayers::~PackLayers() { Release(); }

void PackLayers::Release() {
  // A zero count means no layer is held and m_held is stale, so a repeated Release changes
  // nothing.
  if (m_heldBytes == 0) return;
  // Assigned, not cleared, so that the memory itself goes back.
  m_document.layers[m_held].samples = std::vector<uint8_t>();
  editor::CanvasLedger::Give(m_heldBytes);
  m_heldBytes = 0;
}

bool PackLayers::Prepare(size_t index, std::string& error) {
  if (m_heldBytes != 0 && m_held == index) return true;
  // Done before decoding, so that two expanded layers are not held together; any failure below
  // leaves none held.
  Release();
  const PackInput& input = m_inputs.at(index);
  const std::string layer =
      "layer " + std::to_string(index) + " (" + input.shownPath + ")";
  RgbaImage image;
  try {
    if (!DecodePng(input.png, image, error)) {
      error = layer + ": not a usable PNG: " + error;
      return false;
    }
  } catch (const std::bad_alloc&) {
    error = layer + ": out of memory for its " + std::to_string(input.width) +
            " x " + std::to_string(input.height) + " pixels";
    return false;
  }
  // The constructor fixed samplesWidth and samplesHeight from the header, so pixels of another
  // size would not match them.
  if (image.width != input.width || image.height != input.height) {
    error = layer + ": the PNG decoded to another size than its header says";
    return false;
  }
  m_document.layers[index].samples = std::move(image.rgba);
  m_held = index;
  m_heldBytes = int64_t(m_document.layers[index].samples.size());
  editor::CanvasLedger::Take(m_heldBytes);
  return true;
}

}  // namespace mirelle::tool
