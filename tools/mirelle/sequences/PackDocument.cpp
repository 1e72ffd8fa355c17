#include "tools/mirelle/sequences/PackDocument.h"

#include <algorithm>
#include <filesystem>

#include "host/Protocol.h"
#include "tools/mirelle/files/Utf8Path.h"

namespace mirelle::tool {

std::string LayerNameFromPath(const std::string& path) {
  return Utf8FromPath(PathFromUtf8(path).stem());
}

editor::SaveImage BuildPackImage(std::vector<PackInput>& inputs,
                                 const BlendKeys& keys) {
  editor::SaveImage document;
  document.mode = ModeRgb;
  document.depth = 8;
  document.planes = 4;
  document.transparencyPlane = 3;
  for (const PackInput& input : inputs) {
    document.width = std::max(document.width, input.image.width);
    document.height = std::max(document.height, input.image.height);
  }
  for (PackInput& input : inputs) {
    editor::SaveLayer layer;
    layer.name = input.name;
    layer.visible = input.visible;
    layer.opacity = input.opacity;
    layer.blendKey = BlendModeKey(input.mode, keys);
    // At its own size: the editor places it on the canvas as the module asks.
    layer.samplesWidth = input.image.width;
    layer.samplesHeight = input.image.height;
    layer.samples = std::move(input.image.rgba);
    input.image.rgba = std::vector<uint8_t>();
    document.layers.push_back(std::move(layer));
  }
  return document;
}

}  // namespace mirelle::tool
