/*
 * Checks a reopened document against the one that was saved and collects a line of text for each
 * mismatch. The canvas comes first, then the number of layers, then the layers pair by pair in
 * order. A mismatch does not end the comparison, so a single call can report several. Pixels are
 * not compared.
 */
#include "tools/mirelle/sequences/RoundTrip.h"

#include <algorithm>

#include "document/FileFormat.h"
#include "tools/mirelle/images/BlendModes.h"

namespace mirelle::tool {

std::vector<std::string> CompareRoundTrip(const editor::SaveImage& saved,
                                          const editor::OpenedImage& opened) {
  std::vector<std::string> differences;
  // Larger canvases are stored scaled down; their size is the module's.
  if (std::max(saved.width, saved.height) <= format::MaxStoredSide &&
      (opened.width != saved.width || opened.height != saved.height)) {
    differences.push_back("canvas " + std::to_string(saved.width) + " x " +
                          std::to_string(saved.height) + " came back as " +
                          std::to_string(opened.width) + " x " +
                          std::to_string(opened.height));
  }
  // Skipped layers are not expected back, so they are dropped before pairing. With three layers
  // and the second skipped, the third is compared with opened layer 1 and reported as "layer 1",
  // not by its place in the saved document.
  std::vector<const editor::SaveLayer*> kept;
  for (const editor::SaveLayer& layer : saved.layers) {
    if (!layer.skip) kept.push_back(&layer);
  }
  if (kept.size() != opened.layers.size()) {
    differences.push_back(std::to_string(kept.size()) + " layers saved, " +
                          std::to_string(opened.layers.size()) + " came back");
  }
  // The shorter list sets the end, so neither is read past its last layer: 3 kept and 2 opened
  // compare layers 0 and 1. Pairing is by position alone, so a layer lost from the middle also
  // makes those after it differ.
  const size_t common = std::min(kept.size(), opened.layers.size());
  for (size_t i = 0; i < common; ++i) {
    const editor::SaveLayer& before = *kept[i];
    const editor::OpenedLayer& after = opened.layers[i];
    const std::string prefix = "layer " + std::to_string(i) + ": ";
    if (before.name != after.name) {
      differences.push_back(prefix + "name \"" + before.name +
                            "\" came back as \"" + after.name + "\"");
    }
    if (before.visible != after.visible) {
      differences.push_back(prefix + (before.visible ? "visible" : "hidden") +
                            " layer came back " +
                            (after.visible ? "visible" : "hidden"));
    }
    if (before.opacity != after.opacity) {
      differences.push_back(prefix + "opacity " +
                            std::to_string(before.opacity) + " came back as " +
                            std::to_string(after.opacity));
    }
    if (before.blendKey != after.blendKey) {
      differences.push_back(prefix + "blend key " + KeyText(before.blendKey) +
                            " came back as " + KeyText(after.blendKey));
    }
  }
  return differences;
}

}  // namespace mirelle::tool
