// Stores the save sequence's Document as a whole file: the header chunk, the
// INFO chunk with the printed description, one LAYR chunk per layer. Each
// byte run goes out in one write, straight from the buffer that holds it.
#include "document/Writer.h"

#include <string>

#include "document/Description.h"
#include "document/Document.h"
#include "document/FileFormat.h"
#include "document/FileIo.h"

namespace mirelle {
namespace {

Result WriteHeaderChunk(const CallFile& file, const Document& document) {
  const int32_t values[] = {format::TagHeader,      format::HeaderBodyLength,
                            format::CurrentVersion, document.width,
                            document.height,        format::HeaderFourthValue};
  for (int32_t value : values) {
    if (const Result r = file.WriteInt32BE(value); r != NoError) return r;
  }
  return NoError;
}

Result WriteInfoChunk(const CallFile& file, const Document& document) {
  if (const Result r = file.WriteInt32BE(format::TagInfo); r != NoError) {
    return r;
  }
  const std::string text = PrintDescription(document);
  if (text.size() > size_t(INT32_MAX)) return WriteFailed;
  const int32_t length = int32_t(text.size());
  if (const Result r = file.WriteInt32BE(length); r != NoError) return r;
  return file.WriteBytes(length, text.data());
}

Result WriteLayerChunk(const CallFile& file, const LayerRecord& layer) {
  if (const Result r = file.WriteInt32BE(format::TagLayer); r != NoError) {
    return r;
  }
  // A captured layer always has a block; a missing one fails the write
  // after its tag and a length of 0.
  const int32_t length = layer.block != nullptr ? layer.blockSize : 0;
  if (length < 0) return WriteFailed;
  if (const Result r = file.WriteInt32BE(length); r != NoError) return r;
  return file.WriteBytes(length, layer.block);
}

}  // namespace

Result WriteDocument(const CallFile& file, const Document& document) {
  if (!file.SetPositionFromStart(0)) return WriteFailed;
  if (const Result r = WriteHeaderChunk(file, document); r != NoError) {
    return r;
  }
  if (const Result r = WriteInfoChunk(file, document); r != NoError) {
    return r;
  }
  for (const LayerRecord& layer : document.layers) {
    if (const Result r = WriteLayerChunk(file, layer); r != NoError) {
      return r;
    }
  }
  return NoError;
}

}  // namespace mirelle
