// The document that `pack` hands to the save sequence: one 8-bit RGBA layer
// per PNG, the first at the bottom, on a canvas as wide as the widest input
// and as tall as the tallest. The PNGs are kept as their files' bytes and
// each is decoded only when the save sequence asks for its layer, the one
// before released first: what is held is the compressed inputs and one
// layer, whatever the count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/SaveSession.h"
#include "tools/mirelle/images/BlendModes.h"
#include "tools/mirelle/images/Png.h"

namespace mirelle::tool {

struct PackInput {
  std::string name;
  std::string shownPath;     // the input as messages show it
  std::vector<uint8_t> png;  // the file's bytes
  int32_t width = 0;         // from the PNG's header
  int32_t height = 0;
  bool visible = true;
  uint8_t opacity = 255;
  BlendMode mode = BlendMode::Normal;
};

// "sky" for "art/sky.png".
std::string LayerNameFromPath(const std::string& path);

// Takes `png` and its size from the header; false (and why) when the bytes
// are no PNG or a larger one than is decoded.
bool ReadPackInput(std::vector<uint8_t> png, PackInput& input,
                   std::string& error);

class PackLayers {
 public:
  // RGB, 8 bits, four planes with transparency in the fourth; each input at
  // the top left of its layer, transparent elsewhere, kept at its own size
  // (the save session places it as the module asks for the layer's pixels).
  // No layer holds samples yet.
  PackLayers(std::vector<PackInput> inputs, const BlendKeys& keys);
  ~PackLayers();  // the samples held are given back to the canvas ledger
  PackLayers(const PackLayers&) = delete;
  PackLayers& operator=(const PackLayers&) = delete;

  const editor::SaveImage& Document() const { return m_document; }
  // Decodes layer `index` into the document, after releasing the layer held
  // before: for SaveOptions::prepareLayer. False, with the reason ("layer 3
  // (a.png): out of memory for its 1600 x 1200 pixels", or why the PNG
  // cannot be decoded), when it cannot.
  bool Prepare(size_t index, std::string& error);

 private:
  void Release();
  std::vector<PackInput> m_inputs;
  editor::SaveImage m_document;
  size_t m_held = 0;
  int64_t m_heldBytes = 0;  // 0: no layer holds samples
};

}  // namespace mirelle::tool
