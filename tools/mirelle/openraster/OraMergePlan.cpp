#include "tools/mirelle/openraster/OraMergePlan.h"

#include <cmath>

#include "tools/mirelle/openraster/OraBlendModes.h"

namespace mirelle::tool {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// "\"a\"", "\"a\" and \"b\"", "\"a\", \"b\" and \"c\"".
std::string NameList(const std::vector<const OraNode*>& nodes) {
  std::string list;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) list += i + 1 == nodes.size() ? " and " : ", ";
    list += Quoted(nodes[i]->name);
  }
  return (nodes.size() == 1 ? "layer " : "layers ") + list;
}

std::string OpName(const OraNode& node) {
  return node.compositeOp.empty() ? "svg:src-over" : node.compositeOp;
}

bool IsNormalOp(const OraNode& node) {
  return node.compositeOp.empty() || node.compositeOp == "svg:src-over";
}

// Why a group is isolated, for the warning that names its merge.
std::string IsolationReason(const OraNode& group) {
  if (!IsNormalOp(group)) {
    return "the group's operation is " + OpName(group);
  }
  if (group.opacity < 1.0) return "the group's opacity is below 1";
  return "the group is isolated";
}

uint8_t OpacityByte(double opacity) {
  return uint8_t(std::lround(std::fmin(1.0, std::fmax(0.0, opacity)) * 255));
}

std::string UnknownOperation(bool group, const std::string& name,
                             const std::string& op) {
  // MyPaint 2's pigment mode mixes colours as paints do, by no formula of
  // W3C's: Krita takes it as normal too.
  const std::string what =
      op == "mypaint:spectral-wgm"
          ? " is MyPaint's pigment mode, which has no W3C formula"
          : " is none of OpenRaster's operations";
  return std::string(group ? "group " : "layer ") + Quoted(name) +
         ": composite-op " + Quoted(op) + what + "; taken as normal";
}

// A node as it lies in the flat list: reached through groups that pass
// through, visible when it and they all are.
struct Item {
  const OraNode* node;
  bool visible;
};

// Each unknown operation named once, wherever it lies.
void WarnUnknownOperations(const OraNode& group, const WarningSink& warn) {
  for (const OraNode& child : group.children) {
    NodeOperation(child, warn);
    if (child.group) WarnUnknownOperations(child, warn);
  }
}

void Expand(const OraNode& group, bool visible, std::vector<Item>& items) {
  for (const OraNode& child : group.children) {
    const bool shown = visible && child.visible;
    if (child.group && !IsIsolated(child)) {
      Expand(child, shown, items);
    } else {
      items.push_back({&child, shown});
    }
  }
}

// Layers inside `group` that do not show (hidden, or in a hidden group):
// its composite leaves them out, so they are kept as layers of their own.
void CollectHidden(const OraNode& group, bool hidden,
                   std::vector<const OraNode*>& out) {
  for (const OraNode& child : group.children) {
    const bool childHidden = hidden || !child.visible;
    if (child.group) {
      CollectHidden(child, childHidden, out);
    } else if (childHidden) {
      out.push_back(&child);
    }
  }
}

class Planner {
 public:
  Planner(const WarningSink& warn, std::vector<PlannedLayer>& planned)
      : m_warn(warn), m_planned(planned) {}

  // The stored mode for an item's operation, or nullopt when none stores it
  // (an unknown operation is normal, as Krita takes it).
  static std::optional<BlendMode> StoredMode(const OraNode& node) {
    return StoredBlendMode(NodeOperation(node, nullptr));
  }

  // An item above any merge, or a hidden one: a layer as it is, or an
  // isolated group's composite followed by its hidden layers.
  void Single(const Item& item) {
    const OraNode& node = *item.node;
    const std::optional<BlendMode> mode = StoredMode(node);
    if (!mode && !item.visible) {
      m_warn("hidden " + std::string(node.group ? "group " : "layer ") +
             Quoted(node.name) + ": composite-op " + OpName(node) +
             " has no Mirelle blend mode; stored as normal");
    }
    PlannedLayer planned;
    planned.name = node.name;
    planned.visible = item.visible;
    planned.opacity = OpacityByte(node.opacity);
    planned.mode = mode.value_or(BlendMode::Normal);
    if (!node.group) {
      planned.source = node.source;
      planned.x = node.x;
      planned.y = node.y;
      m_planned.push_back(std::move(planned));
      return;
    }
    planned.composite = true;
    std::vector<const OraNode*> shown;
    for (const OraNode& child : node.children) {
      planned.parts.push_back(&child);
      if (child.visible) shown.push_back(&child);
    }
    if (!shown.empty()) {
      m_warn(NameList(shown) + " of group " + Quoted(node.name) +
             " merged: " + IsolationReason(node));
    }
    m_planned.push_back(std::move(planned));
    KeepHiddenLayersOf(node);
  }

  // The hidden layers inside a merged group, each as a hidden layer.
  void KeepHiddenLayersOf(const OraNode& group) {
    std::vector<const OraNode*> hidden;
    CollectHidden(group, false, hidden);
    for (const OraNode* layer : hidden) Single({layer, false});
  }

 private:
  const WarningSink& m_warn;
  std::vector<PlannedLayer>& m_planned;
};

std::vector<PlannedLayer> KeepEveryLayer(const OraStack& stack,
                                         const WarningSink& warn) {
  // Groups that do not pass through change the look when flattened.
  std::function<void(const OraNode&)> warnGroups = [&](const OraNode& group) {
    for (const OraNode& child : group.children) {
      if (!child.group) continue;
      if (IsIsolated(child) && !child.children.empty()) {
        warn("group " + Quoted(child.name) + " flattened in place (" +
             IsolationReason(child) +
             "): its layers are kept, the look changes");
      }
      warnGroups(child);
    }
  };
  warnGroups(stack.root);
  std::vector<PlannedLayer> planned;
  for (const OraLayer& layer : stack.layers) {
    PlannedLayer kept;
    kept.name = layer.name;
    kept.visible = layer.visible;
    kept.opacity = layer.opacity;
    kept.source = layer.source;
    kept.x = layer.x;
    kept.y = layer.y;
    const auto operation = OperationFromCompositeOp(layer.compositeOp);
    const auto mode =
        operation ? StoredBlendMode(*operation) : std::optional<BlendMode>();
    if (!operation) {
      warn(UnknownOperation(false, layer.name, layer.compositeOp));
    } else if (!mode) {
      warn("layer " + Quoted(layer.name) + ": composite-op " +
           Quoted(layer.compositeOp) +
           " has no Mirelle blend mode; drawn as normal, the look changes");
    }
    kept.mode = mode.value_or(BlendMode::Normal);
    planned.push_back(std::move(kept));
  }
  return planned;
}

}  // namespace

bool IsIsolated(const OraNode& group) {
  return group.isolation == "isolate" || group.opacity < 1.0 ||
         !IsNormalOp(group);
}

CompositeOperation NodeOperation(const OraNode& node, const WarningSink& warn) {
  if (const auto operation = OperationFromCompositeOp(node.compositeOp)) {
    return *operation;
  }
  if (warn) warn(UnknownOperation(node.group, node.name, node.compositeOp));
  return CompositeOperation::Normal;
}

std::vector<PlannedLayer> PlanLayers(const OraStack& stack, bool keepLayers,
                                     const WarningSink& warn) {
  if (keepLayers) return KeepEveryLayer(stack, warn);
  WarnUnknownOperations(stack.root, warn);
  std::vector<Item> items;
  Expand(stack.root, true, items);
  std::vector<PlannedLayer> planned;
  Planner planner(warn, planned);
  // The topmost visible item whose operation no mode stores: it and all
  // beneath it become one layer.
  size_t mergedCount = 0;
  for (size_t i = items.size(); i-- > 0;) {
    if (items[i].visible && !Planner::StoredMode(*items[i].node)) {
      mergedCount = i + 1;
      break;
    }
  }
  if (mergedCount > 0) {
    const OraNode& top = *items[mergedCount - 1].node;
    PlannedLayer merged;
    merged.name = top.name;
    merged.composite = true;
    for (size_t i = 0; i < mergedCount; ++i) {
      if (items[i].visible) merged.parts.push_back(items[i].node);
    }
    if (merged.parts.size() > 1) {
      warn(NameList(merged.parts) + " merged: " + Quoted(top.name) +
           " has the operation " + OpName(top) +
           ", which a Mirelle file cannot hold");
    } else {
      warn("layer " + Quoted(top.name) +
           " stored as it looks: a Mirelle file cannot hold its operation " +
           OpName(top));
    }
    planned.push_back(std::move(merged));
    // Hidden layers change nothing where they lie: kept, above the merge.
    for (size_t i = 0; i < mergedCount; ++i) {
      if (!items[i].visible) {
        planner.Single(items[i]);
      } else if (items[i].node->group) {
        planner.KeepHiddenLayersOf(*items[i].node);
      }
    }
  }
  for (size_t i = mergedCount; i < items.size(); ++i) planner.Single(items[i]);
  return planned;
}

}  // namespace mirelle::tool
