// The chunk walk that reads a whole Mirelle file into the current Document:
// the description is parsed, layer blocks are kept compressed, every other
// chunk is passed by positioning.
#include "document/Reader.h"

#include <tinyxml.h>

#include "document/ChunkHeadReader.h"
#include "document/Description.h"
#include "document/Document.h"
#include "document/FileFormat.h"
#include "document/FileIo.h"
#include "host/Host.h"
#include "host/OwnedBuffer.h"
#include "platform/Platform.h"

namespace mirelle {
namespace {

static_assert(MaxDescriptionDepth == TiXmlBase::MAX_DEPTH &&
                  MaxDescriptionAttributes == TiXmlBase::MAX_ATTRIBUTES,
              "the description's limits are those TinyXML is built with");

// One walk over the file. Offsets are kept in 64 bits so that a long chunk
// can never wrap the offset back into the file: every chunk moves it on by
// at least 8 bytes, so the walk always ends.
class ChunkWalk {
 public:
  ChunkWalk(const CallFile& file, Document& document, Host& host)
      : m_file(file), m_reader(file), m_document(document), m_host(host) {}

  Result Run();

 private:
  Result Walk();
  Result ReadHeaderChunk();
  Result ReadInfoChunk();
  Result ParseInfoText(const char* text);
  Result ReadLayerChunk();
  Result SkipChunk();

  const CallFile& m_file;
  ChunkHeadReader m_reader;
  Document& m_document;
  Host& m_host;
  int64_t m_offset = 0;
  int32_t m_cursor = -1;  // the layer that received the latest block
};

// The walk leaves the file where it stopped reading, even though the window
// read ahead of it.
Result ChunkWalk::Run() {
  const Result result = Walk();
  m_reader.Settle();
  return result;
}

Result ChunkWalk::Walk() {
  if (!m_reader.Restart()) return WriteFailed;
  const uint32_t size = m_file.Size();
  if (size == platform::InvalidPosition) return IoFailed;
  while (m_offset < int64_t(size)) {
    int32_t tag = 0;
    if (m_reader.ReadInt32BE(&tag) != NoError) return ReadFailed;
    Result result;
    switch (tag) {
      case format::TagHeader:
        result = ReadHeaderChunk();
        break;
      case format::TagInfo:
        result = ReadInfoChunk();
        break;
      case format::TagLayer:
        result = ReadLayerChunk();
        break;
      default:  // SELE, THMB and unknown tags
        result = SkipChunk();
        break;
    }
    if (result != NoError) return result;
  }
  return NoError;
}

// The header chunk is always 24 bytes, whatever its length field says; its
// values are not used (size and layers come from the description).
Result ChunkWalk::ReadHeaderChunk() {
  for (int i = 0; i < 5; ++i) {
    int32_t ignored = 0;
    if (m_reader.ReadInt32BE(&ignored) != NoError) return ReadFailed;
  }
  m_offset += format::HeaderChunkBytes;
  return NoError;
}

Result ChunkWalk::ReadInfoChunk() {
  int32_t length = 0;
  if (m_reader.ReadInt32BE(&length) != NoError) return ReadFailed;
  m_offset += 8;
  if (length < 0) {
    // No buffer can hold a negative count of bytes: the description is
    // damaged, and nothing is read.
    m_host.messages.Record("cannot parse XML");
    return BadFile;
  }
  // One byte more for the terminating zero; a length of INT32_MAX asks for
  // a count outside the signed 32-bit range, which is refused. The text is
  // released on every way out, also when a suite failure ends the request
  // while the description is parsed.
  OwnedBuffer text(m_host.suites,
                   m_host.suites.AllocateBuffer64(int64_t(length) + 1));
  if (text.Get() == nullptr) {
    m_host.messages.Record("not enough memory for xml data");
    return OutOfMemory;
  }
  if (m_reader.ReadBytes(length, text.Get()) != NoError) return ReadFailed;
  text.Bytes()[length] = '\0';
  const Result result =
      ParseInfoText(reinterpret_cast<const char*>(text.Bytes()));
  m_offset += length;
  return result;
}

Result ChunkWalk::ParseInfoText(const char* text) {
  TiXmlDocument parsed;
  // No encoding imposed: TinyXML detects it from a byte-order mark or the
  // XML declaration. Our build of TinyXML refuses a hostile text while it
  // parses it (nesting, attribute count, a character cut off by the end).
  parsed.Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
  if (parsed.Error()) {  // also an empty text or one of white space only
    m_host.messages.Record("cannot parse XML");
    return BadFile;
  }
  // The first top-level element, past any declaration or comment.
  const TiXmlElement* root = parsed.FirstChildElement();
  if (root == nullptr || root->ValueStr() != "image") {
    m_host.messages.Record("XML root not correct");
    return BadFile;
  }
  return ParseDescription(m_host, m_document, root);
}

Result ChunkWalk::ReadLayerChunk() {
  int32_t length = 0;
  if (m_reader.ReadInt32BE(&length) != NoError) return ReadFailed;
  m_offset += 8;
  if (length < 1) return NoError;  // an empty block uses up no layer
  OwnedBuffer block(m_host.suites, m_host.suites.AllocateBuffer(length));
  if (block.Get() == nullptr) {
    m_host.messages.Record("not enough memory for compressed layer data");
    return OutOfMemory;
  }
  const Result read = m_reader.ReadBytes(length, block.Get());
  m_offset += length;
  // The k-th block goes to the k-th layer with a non-empty rectangle; one
  // for which no layer is left is released.
  m_cursor = NextFilledLayer(m_document, m_cursor);
  if (LayerRecord* layer = LayerAt(m_document, m_cursor)) {
    // Attached even when the read came short: the document releases it.
    layer->block = block.Release();
    layer->blockSize = length;
  }
  return read == NoError ? NoError : ReadFailed;
}

// Passed by positioning; the body is never read. Positioning past the end
// succeeds and ends the walk.
Result ChunkWalk::SkipChunk() {
  int32_t length = 0;
  if (m_reader.ReadInt32BE(&length) != NoError) return ReadFailed;
  m_offset += 8;
  if (length < 1) return NoError;
  m_offset += length;
  // Files are positioned with a signed 32-bit offset from the start.
  if (m_offset > INT32_MAX || !m_reader.SkipTo(m_offset)) {
    return WriteFailed;
  }
  return NoError;
}

}  // namespace

Result ReadDocument(const CallFile& file, Document& document, Host& host) {
  ChunkWalk walk(file, document, host);
  return walk.Run();
}

}  // namespace mirelle
