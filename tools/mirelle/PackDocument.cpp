/*
 * Builds one 8-bit, four-plane document from a list of decoded images, one layer each, in input
 * order. The canvas size needs a first pass over the inputs before a second pass can lay out
 * pixels. That second pass takes the pixels out of the inputs, so their images cannot be used
 * afterwards.
 */
#include "tools/mirelle/PackDocument.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "host/Protocol.h"

namespace mirelle::tool {

std::string LayerNameFromPath(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

editor::SaveImage BuildPackImage(std::vector<PackInput>& inputs,
                                 const BlendKeys& keys) {
  editor::SaveImage document;
  document.mode = ModeRgb;
  document.depth = 8;
  document.planes = 4;
  document.transparencyPlane = 3;
  for (const PackInput& input : inputs) {
    // Each side has its own maximum: 100 x 50 and 60 x 80 give a 100 x 80 canvas that neither
    // input fills.
    document.width = std::max(document.width, input.image.width);
    document.height = std::max(document.height, input.image.height);
  }
  const size_t rowBytes = size_t(document.width) * 4;
  for (PackInput& input : inputs) {
    editor::SaveLayer layer;
    layer.name = input.name;
    layer.visible = input.visible;
    layer.opacity = input.opacity;
    layer.blendKey = BlendModeKey(input.mode, keys);
    const RgbaImage& image = input.image;
    if (image.width == document.width && image.height == document.height) {
      layer.samples = std::move(input.image.rgba);
    } else {
      // Zero bytes leave the area right of and below a smaller image fully transparent; the image
      // sits at the top left.
      layer.samples.assign(rowBytes * size_t(document.height), 0);
      const size_t inputRow = size_t(image.width) * 4;
      for (int32_t y = 0; y < image.height; ++y) {
        std::memcpy(layer.samples.data() + size_t(y) * rowBytes,
                    image.rgba.data() + size_t(y) * inputRow, inputRow);
      }
      input.image.rgba.clear();
      input.image.rgba.shrink_to_fit();
    }
    document.layers.push_back(std::move(layer));
  }
  return document;
}

}  // namespace mirelle::tool
