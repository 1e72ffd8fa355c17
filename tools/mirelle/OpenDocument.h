// Opening a file through the module for the subcommands that use pixels.
#pragma once

#include <iosfwd>
#include <string>

#include "editor/OpenSession.h"
#include "tools/mirelle/ModuleSession.h"
#include "tools/mirelle/Progress.h"

namespace mirelle::tool {

// Runs the open sequence on `path`. ExitSuccess, or ExitRefused after
// printing why (missing file, the module's refusal, pixels of a wrong size).
// With an enabled `progress`, each layer the module hands over counts.
int OpenDocument(ModuleSession& session, const std::string& path,
                 editor::OpenedImage& image, std::ostream& err,
                 Progress* progress = nullptr);

}  // namespace mirelle::tool
