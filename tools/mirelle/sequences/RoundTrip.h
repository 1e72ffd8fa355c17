// What came back from reopening a saved document, compared with what was
// saved: layer count, names, visibility, opacity and blend keys, and the
// canvas when it fits the stored size.
#pragma once

#include <string>
#include <vector>

#include "editor/OpenSession.h"
#include "editor/SaveSession.h"

namespace mirelle::tool {

// One line per difference; empty when everything compared matches.
std::vector<std::string> CompareRoundTrip(const editor::SaveImage& saved,
                                          const editor::OpenedImage& opened);

}  // namespace mirelle::tool
