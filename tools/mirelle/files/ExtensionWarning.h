// A name whose extension says another kind of file than the one written
// ("flatten x out.jpg" writes a PNG image) is written as asked, with a
// warning, so that the mistake shows before the file is opened elsewhere.
#pragma once

#include <iosfwd>
#include <string>

namespace mirelle::tool {

// The extension of a name, lower case, with its dot (".png"); "" for none.
std::string LowerExtension(const std::string& path);

// Warns on `err` when `path` (not "-") has an extension other than
// `extension`; `kind` names what is written ("a PNG image").
void WarnOfExtension(const std::string& path, const std::string& extension,
                     const std::string& kind, bool quiet, std::ostream& err);

}  // namespace mirelle::tool
