/*
 * Holds the parts of output writing that do not depend on the system: message texts, small path
 * helpers and the two ways bytes reach their destination. WriteFileAtomically sends "-" straight
 * to the given stream and takes other paths through OutputFile's Open, Write and Place.
 * PlaceInStream is the last step for an OutputFile opened on a stream, copying the finished
 * temporary file out.
 */
#include "tools/mirelle/files/OutputFile.h"

#include <filesystem>
#include <ostream>
#include <system_error>
#include <vector>

#include "tools/mirelle/files/StandardOutput.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/files/Utf8Path.h"

namespace fs = std::filesystem;

namespace mirelle::tool {

std::string CannotWrite(const std::string& path, const std::string& reason) {
  return "cannot write " + ShownPath(path) + ": " + reason;
}

std::string ExistsText(const std::string& path) {
  return ShownPath(path) + " exists (use --force to replace it)";
}

bool PathExists(const std::string& path) {
  std::error_code ignored;
  // symlink_status does not follow links, so a link to a missing file still counts as existing.
  return fs::exists(fs::symlink_status(PathFromUtf8(path), ignored));
}

void RemoveQuietly(const std::string& path) {
  std::error_code ignored;
  fs::remove(PathFromUtf8(path), ignored);
}

namespace {

// "cannot write standard output", with the system's reason when the stream
// is the process's standard output.
std::string CannotWriteStream(std::ostream& stream) {
  // Null for other kinds of stream, such as a string stream; the message then carries no reason.
  const auto* buffer = dynamic_cast<StandardOutputBuffer*>(stream.rdbuf());
  const std::string reason =
      buffer != nullptr ? buffer->Failure() : std::string();
  return "cannot write standard output" +
         (reason.empty() ? std::string() : ": " + reason);
}

}  // namespace

std::string ShownOutput(const std::string& path) {
  return path == StandardOutputName ? "standard output" : ShownPath(path);
}

WriteStatus OutputFile::PlaceInStream(std::string& error) {
  std::vector<char> chunk(size_t(1) << 16);
  // Writing left the position at the end of the temporary file, so reading must start over from
  // the beginning.
  if (!Rewind(error)) return WriteStatus::Failed;
  for (;;) {
    const long got = ReadSome(chunk.data(), chunk.size(), error);
    if (got < 0) return WriteStatus::Failed;
    if (got == 0) break;
    m_stream->write(chunk.data(), std::streamsize(got));
  }
  // Kept as a reference because Discard clears m_stream before the stream's state is checked.
  std::ostream& stream = *m_stream;
  // Buffered bytes may fail only when flushed, so the check has to come after this.
  stream.flush();
  Discard();
  if (!stream) {
    error = CannotWriteStream(stream);
    return WriteStatus::Failed;
  }
  return WriteStatus::Written;
}

WriteStatus WriteFileAtomically(const std::string& path,
                                const std::vector<uint8_t>& bytes,
                                bool overwrite, std::string& error,
                                std::ostream* standardOutput,
                                LinkPolicy links) {
  // The bytes are already complete in memory, so no temporary file is needed. Without a stream,
  // "-" goes on to Open like any other path.
  if (path == StandardOutputName && standardOutput != nullptr) {
    standardOutput->write(reinterpret_cast<const char*>(bytes.data()),
                          std::streamsize(bytes.size()));
    standardOutput->flush();
    if (!*standardOutput) {
      error = CannotWriteStream(*standardOutput);
      return WriteStatus::Failed;
    }
    return WriteStatus::Written;
  }
  OutputFile file;
  const WriteStatus opened = file.Open(path, overwrite, error, links);
  // Passes Exists on as well as Failed, so callers can tell a kept file from an error.
  if (opened != WriteStatus::Written) return opened;
  if (!file.Write(bytes.data(), bytes.size(), error))
    return WriteStatus::Failed;
  return file.Place(error);
}

}  // namespace mirelle::tool
