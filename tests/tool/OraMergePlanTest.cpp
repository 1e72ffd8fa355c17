// Which layers a Mirelle file gets from an OpenRaster stack: as few merges
// as keep the look, each named, and with --keep-layers every layer.
#include <gtest/gtest.h>

#include "tools/mirelle/openraster/OraMergePlan.h"
#include "tools/mirelle/openraster/OraStack.h"

using namespace mirelle::tool;

namespace {

// One planned layer as "name mode opacity", "*" after the name for a
// composite, "(hidden)" for a hidden one.
std::string Describe(const PlannedLayer& layer) {
  // Gives text such as "G* multiply 128 (hidden)", so a failed comparison can be read directly.
  return layer.name + (layer.composite ? "*" : "") + " " +
         BlendModeName(layer.mode) + " " + std::to_string(layer.opacity) +
         (layer.visible ? "" : " (hidden)");
}

// Name and attributes go into the XML as they are, so they must already be valid there. The PNG is
// only a name: parsing and planning work on the text, and no such file has to exist.
std::string L(const std::string& name, const std::string& attributes = "") {
  return "<layer name=\"" + name + "\" src=\"data/" + name + ".png\" " +
         attributes + "/>";
}

// Both lists are compared whole, so a missing, extra or reordered entry fails.
struct Plan {
  std::vector<std::string> layers;  // bottom first
  std::vector<std::string> warnings;
};

// Wraps the body in a 4 x 4 image with one root stack, parses it and plans its layers.
Plan PlanOf(const std::string& stackBody, bool keepLayers) {
  OraStack stack;
  std::string error;
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do not
  // compile in a function that returns one.
  EXPECT_TRUE(ParseStack(
      "<image w=\"4\" h=\"4\"><stack>" + stackBody + "</stack></image>", stack,
      error))
      << error;
  Plan plan;
  // Warnings come through the callback while the plan is made and are kept in the order of the
  // calls.
  for (const PlannedLayer& layer :
       PlanLayers(stack, keepLayers, [&](const std::string& warning) {
         plan.warnings.push_back(warning);
       })) {
    plan.layers.push_back(Describe(layer));
  }
  return plan;
}

// The cases also fix when a group becomes one layer: when it asks for isolation, has an opacity
// below 1 or has an operation of its own. Otherwise its layers join those of the image.
TEST(OraMergePlan, AsFewLayersAreMergedAsKeepTheLook) {
  // In the second case the stack is, from the bottom, Back, Mid, Burn, Top. No stored mode matches
  // color-burn, so Burn can only be kept by merging it with Back and Mid into "Burn*", a normal
  // layer. Top lies above that and stays a multiply layer. Opacities are scaled to 255 and
  // rounded: 0.5 gives 127.5 and so 128, and 0.8 gives 204.
  const struct {
    const char* what;
    std::string stack;  // top first, as stack.xml lists it
    // Bottom first, so in the reverse order of `stack`.
    std::vector<std::string> layers;
    // The complete list in order; an empty one means that no warning may be given.
    std::vector<std::string> warnings;
  } cases[] = {
      {"stored modes stay layers",
       L("Top", "composite-op=\"svg:screen\" opacity=\"0.5\"") + L("Back"),
       {"Back normal 255", "Top screen 128"},
       {}},
      {"an operation the format lacks takes all beneath it, no more",
       L("Top", "composite-op=\"svg:multiply\"") +
           L("Burn", "composite-op=\"svg:color-burn\"") + L("Mid") + L("Back"),
       {"Burn* normal 255", "Top multiply 255"},
       {"layers \"Back\", \"Mid\" and \"Burn\" merged: \"Burn\" has the "
        "operation svg:color-burn, which a Mirelle file cannot hold"}},
      {"at the bottom it is stored as it looks",
       L("Top") + L("Hue", "composite-op=\"svg:hue\""),
       {"Hue* normal 255", "Top normal 255"},
       {"layer \"Hue\" stored as it looks: a Mirelle file cannot hold its "
        "operation svg:hue"}},
      {"hidden layers neither merge nor trigger a merge",
       L("Cut", "composite-op=\"svg:dst-out\" visibility=\"hidden\"") +
           L("Ghost", "visibility=\"hidden\"") + L("Back"),
       {"Back normal 255", "Ghost normal 255 (hidden)",
        "Cut normal 255 (hidden)"},
       {"hidden layer \"Cut\": composite-op svg:dst-out has no Mirelle "
        "blend mode; stored as normal"}},
      {"a pass-through group's layers become layers of the image",
       "<stack name=\"G\" isolation=\"auto\">" +
           L("In", "composite-op=\"svg:overlay\"") + "</stack>" + L("Back"),
       {"Back normal 255", "In overlay 255"},
       {}},
      {"an isolated group is one layer with its own properties",
       "<stack name=\"G\" isolation=\"isolate\" opacity=\"0.5\" "
       "composite-op=\"svg:multiply\" visibility=\"hidden\">" +
           L("A") + L("B") + "</stack>" + L("Back"),
       {"Back normal 255", "G* multiply 128 (hidden)"},
       {"layers \"B\" and \"A\" of group \"G\" merged: the group's operation "
        "is svg:multiply"}},
      {"the hidden layers of a merged group are kept, hidden, above it",
       "<stack name=\"G\" isolation=\"isolate\">" +
           L("Sketch", "visibility=\"hidden\" opacity=\"0.5\"") +
           "<stack name=\"Off\" visibility=\"hidden\">" + L("Old") +
           "</stack>" + L("A") + "</stack>",
       {"G* normal 255", "Old normal 255 (hidden)",
        "Sketch normal 128 (hidden)"},
       {"layer \"A\" of group \"G\" merged: the group is isolated"}},
      {"auto with an opacity below 1 is isolated",
       "<stack name=\"G\" opacity=\"0.8\">" + L("A") + "</stack>",
       {"G* normal 204"},
       {"layer \"A\" of group \"G\" merged: the group's opacity is below 1"}},
      {"a group whose operation the format lacks merges with what lies "
       "beneath it",
       "<stack name=\"G\" composite-op=\"svg:soft-light\">" + L("A") +
           "</stack>" + L("Back"),
       {"G* normal 255"},
       {"layers \"Back\" and \"G\" merged: \"G\" has the operation "
        "svg:soft-light, which a Mirelle file cannot hold"}},
      {"inside a pass-through group, beneath means the whole stack",
       "<stack name=\"G\">" + L("Dodge", "composite-op=\"svg:color-dodge\"") +
           "</stack>" + L("Back"),
       {"Dodge* normal 255"},
       {"layers \"Back\" and \"Dodge\" merged: \"Dodge\" has the operation "
        "svg:color-dodge, which a Mirelle file cannot hold"}},
      {"unknown operations are normal, named once",
       L("P", "composite-op=\"mypaint:spectral-wgm\"") +
           L("Q", "composite-op=\"x:y\""),
       {"Q normal 255", "P normal 255"},
       {"layer \"Q\": composite-op \"x:y\" is none of OpenRaster's "
        "operations; taken as normal",
        "layer \"P\": composite-op \"mypaint:spectral-wgm\" is MyPaint's "
        "pigment mode, which has no W3C formula; taken as normal"}},
  };
  for (const auto& c : cases) {
    // Adds the description of the case to each failure below, as the loop would otherwise not tell
    // which one failed.
    SCOPED_TRACE(c.what);
    const Plan plan = PlanOf(c.stack, false);
    EXPECT_EQ(plan.layers, c.layers);
    EXPECT_EQ(plan.warnings, c.warnings);
  }
}

// With keepLayers set nothing is merged. What cannot be stored is simplified instead, and each
// such change has to be reported.
TEST(OraMergePlan, KeepingLayersNamesEachChangeOfLook) {
  const Plan plan = PlanOf(
      "<stack name=\"G\" isolation=\"isolate\">" + L("A") +
          L("B", "composite-op=\"svg:multiply\" opacity=\"0.5\"") +
          "</stack><stack name=\"Through\">" +
          L("C", "composite-op=\"svg:luminosity\"") + "</stack>" + L("Back"),
      true);
  // No name carries a "*", as no composite is made. The two groups are gone and their layers stand
  // in stack order. B keeps its multiply and its opacity of 128, while C falls back to normal.
  EXPECT_EQ(plan.layers,
            (std::vector<std::string>{"Back normal 255", "C normal 255",
                                      "B multiply 128", "A normal 255"}));
  // The group "Through" is not mentioned: it asks for no isolation, so taking its layers out of it
  // changes nothing.
  EXPECT_EQ(plan.warnings,
            (std::vector<std::string>{
                "group \"G\" flattened in place (the group is isolated): its "
                "layers are kept, the look changes",
                "layer \"C\": composite-op \"svg:luminosity\" has no Mirelle "
                "blend mode; drawn as normal, the look changes"}));
}

}  // namespace
