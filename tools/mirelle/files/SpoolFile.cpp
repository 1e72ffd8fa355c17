/*
 * Makes spool files and owns them in a static list; the unique_ptr keeps earlier references valid
 * when the vector grows.
 */
#include "tools/mirelle/files/SpoolFile.h"

#include <memory>
#include <vector>

namespace mirelle::tool {

SpoolFile& NewSpoolFile(std::string& error) {
  static std::vector<std::unique_ptr<SpoolFile>> files;
  files.push_back(std::make_unique<SpoolFile>());
  if (!files.back()->IsOpen()) error = files.back()->Failure();
  return *files.back();
}

}  // namespace mirelle::tool
