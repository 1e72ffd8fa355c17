#include "tools/mirelle/openraster/OraComposite.h"

#include <functional>

#include "tools/mirelle/images/GroupCanvas.h"
#include "tools/mirelle/openraster/OraArchive.h"

namespace mirelle::tool {
namespace {

// The 16-bit canvases of the merge and of the isolated groups open inside
// it, together: nesting is bounded by ora::MaxStackDepth, but 32 canvases of
// the largest size would be out of proportion to any picture.
constexpr int64_t MaxCompositeBytes = int64_t(2) << 30;

class PartRenderer {
 public:
  PartRenderer(ZipReader& zip, const OraStack& stack, int64_t maxPixels,
               std::string& error)
      : m_zip(zip), m_stack(stack), m_maxPixels(maxPixels), m_error(error) {}

  bool Draw(const OraNode& node, GroupCanvas& canvas) {
    if (!node.visible || node.opacity <= 0) return true;
    const CompositeOperation operation = NodeOperation(node, nullptr);
    if (!node.group) {
      // The one decoded layer: replaced (and so released) by the next.
      if (!ReadLayerPixels(m_zip, m_stack, {node.source, node.x, node.y},
                           m_layer, m_error, m_maxPixels)) {
        m_error = "layer \"" + node.name + "\": " + m_error;
        return false;
      }
      canvas.Composite(m_layer.data(), node.opacity, operation);
      std::vector<uint8_t>().swap(m_layer);
      return true;
    }
    if (!IsIsolated(node)) {
      for (const OraNode& child : node.children) {
        if (!Draw(child, canvas)) return false;
      }
      return true;
    }
    const int64_t canvasBytes =
        int64_t(canvas.Width()) * int64_t(canvas.Height()) * 8;
    if ((m_openGroups + 2) * canvasBytes > MaxCompositeBytes) {
      m_error = "group \"" + node.name + "\": isolated groups nest " +
                std::to_string(m_openGroups + 1) +
                " deep on this canvas, and their composites would take " +
                std::to_string((m_openGroups + 2) * canvasBytes) +
                " bytes (--keep-layers keeps their layers instead)";
      return false;
    }
    GroupCanvas group(canvas.Width(), canvas.Height());
    ++m_openGroups;
    for (const OraNode& child : node.children) {
      if (!Draw(child, group)) return false;
    }
    --m_openGroups;
    canvas.Composite(group, node.opacity, operation);
    return true;
  }

 private:
  ZipReader& m_zip;
  const OraStack& m_stack;
  int64_t m_maxPixels;
  std::string& m_error;
  std::vector<uint8_t> m_layer;
  int64_t m_openGroups = 0;
};

}  // namespace

bool RenderPlannedLayer(ZipReader& zip, const OraStack& stack,
                        const PlannedLayer& planned, int64_t maxPixels,
                        std::vector<uint8_t>& rgba, std::string& error) {
  std::vector<uint8_t>().swap(rgba);
  if (!planned.composite) {
    if (!ReadLayerPixels(zip, stack, {planned.source, planned.x, planned.y},
                         rgba, error, maxPixels)) {
      error = "layer \"" + planned.name + "\": " + error;
      return false;
    }
    return true;
  }
  // An isolated group planned as one layer opens its canvas here.
  GroupCanvas canvas(stack.width, stack.height);
  PartRenderer renderer(zip, stack, maxPixels, error);
  for (const OraNode* part : planned.parts) {
    if (!renderer.Draw(*part, canvas)) return false;
  }
  rgba = canvas.ToRgba();
  return true;
}

}  // namespace mirelle::tool
