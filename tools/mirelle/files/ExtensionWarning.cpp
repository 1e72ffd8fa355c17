/*
 * Compares a name's extension with the one that fits the data being written, and only prints a
 * warning, so the caller's write goes ahead either way.
 */
#include "tools/mirelle/files/ExtensionWarning.h"

#include <cctype>
#include <ostream>

#include "tools/mirelle/files/OutputFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/files/Utf8Path.h"

namespace mirelle::tool {

std::string LowerExtension(const std::string& path) {
  std::string extension = Utf8FromPath(PathFromUtf8(path).extension());
  for (char& c : extension) {
    // tolower is undefined for negative values, which the bytes of non-ASCII UTF-8 are where char
    // is signed.
    c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  return extension;
}

void WarnOfExtension(const std::string& path, const std::string& extension,
                     const std::string& kind, bool quiet, std::ostream& err) {
  if (quiet || path == StandardOutputName) return;
  const std::string given = LowerExtension(path);
  // Only the given side is lowered, so `extension` must come in lower case with its dot: "out.PNG"
  // then matches ".png".
  if (given.empty() || given == extension) return;
  err << "mirelle: warning: " << ShownPath(path) << ": the name ends in "
      << QuotedText(given) << ", but " << kind << " is written (its name "
      << "would end in " << QuotedText(extension) << ")\n";
}

}  // namespace mirelle::tool
