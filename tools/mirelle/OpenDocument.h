// Opening a file through the module for the subcommands that use pixels.
#pragma once

#include <iosfwd>
#include <string>

#include "editor/OpenSession.h"
#include "tools/mirelle/ModuleSession.h"

namespace mirelle::tool {

// Runs the open sequence on `path`. ExitSuccess, or ExitRefused after
// printing why (missing file, the module's refusal, pixels of a wrong size).
int OpenDocument(ModuleSession& session, const std::string& path,
                 editor::OpenedImage& image, std::ostream& err);

}  // namespace mirelle::tool
