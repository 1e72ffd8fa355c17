/*
 * Turns a failed name lookup or chunk listing into a message on `err`, so that a caller needs only
 * the returned bool. The path that ReadableOrSaid fills in is the one ChunksOrSaid lists.
 */
#include "tools/mirelle/commands/ReportedFile.h"

#include <ostream>

#include "tools/mirelle/files/InputFile.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/reports/Report.h"

namespace mirelle::tool {

bool ReadableOrSaid(const std::string& argument, bool json,
                    bool fromOpenSequence, std::string& path, std::ostream& out,
                    std::ostream& err) {
  std::string error;
  if (ReadableName(argument, path, error)) return true;
  err << "mirelle: " << error << "\n";
  if (json) PrintUnreadableJson(argument, error, fromOpenSequence, out);
  return false;
}

bool ChunksOrSaid(const std::string& argument, const std::string& path,
                  bool json, bool fromOpenSequence, ChunkListing& chunks,
                  int64_t& fileBytes, std::ostream& out, std::ostream& err) {
  if (ListFileChunks(path, chunks, fileBytes)) return true;
  err << "mirelle: cannot read " << ShownPath(path)
      << ": the file cannot be read\n";
  if (json) {
    // The line carries `argument`, the name as given, since `path` may be a different name under
    // which the input was made readable.
    PrintUnreadableJson(argument, "the file cannot be read", fromOpenSequence,
                        out);
  }
  return false;
}

}  // namespace mirelle::tool
