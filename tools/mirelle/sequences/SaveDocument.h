// Saving a document through the module's save sequence into a file that
// appears only when the module has written it completely.
#pragma once

#include <iosfwd>
#include <string>

#include "editor/SaveSession.h"
#include "tools/mirelle/base/Progress.h"
#include "tools/mirelle/sequences/ModuleSession.h"

namespace mirelle::tool {

// ExitSuccess; ExitRefused when the module refuses the document (its
// message printed) or `options.prepareLayer` fails a layer (nothing printed:
// the caller knows why); ExitCannotWrite when the file cannot be written.
// Nothing is left at `path` unless the whole sequence succeeded. "-" is
// `standardOutput`, written when the module has finished. `progress` shows
// each layer as the sequence asks for it.
int SaveDocument(ModuleSession& session, const editor::SaveImage& document,
                 const std::string& path, bool overwrite,
                 editor::SaveOutcome& outcome, std::ostream& err,
                 const editor::SaveOptions& options = {},
                 std::ostream* standardOutput = nullptr,
                 Progress* progress = nullptr);

}  // namespace mirelle::tool
