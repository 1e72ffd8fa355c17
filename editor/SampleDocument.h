// A built-in document to save: four RGB layers with transparency, names in
// several scripts, several opacities and blend modes, one mask, and a canvas
// wider than the 1600 pixels a Mirelle file stores (2400 x 1000, stored as
// 1600 x 666).
#pragma once

#include "editor/SaveSession.h"

namespace mirelle::editor {

SaveImage SampleDocument();

}  // namespace mirelle::editor
