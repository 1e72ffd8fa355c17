/*
 * Explains in sentences why reading a file would stop and what is wrong with the pixel blocks of
 * its layers. Walk::Run first has Stop step through the chunks; on the way the INFO chunk fills
 * the list of declared layers and each LAYR chunk with a body is matched to one of them. Only then
 * are the blocks inflated, since that check needs the canvas size, rectangles and block positions
 * that Stop collected. An empty sentence means that nothing was found or nothing was checked. The
 * same walk serves bytes in memory and a file on disk through a small reading interface.
 */
#include "tools/mirelle/sequences/Diagnosis.h"

#include <tinyxml.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

#include "document/DescriptionNumbers.h"
#include "document/FileFormat.h"
#include "pixels/OutputGrowth.h"
#include "tools/mirelle/files/InputStream.h"
#include "tools/mirelle/files/TextSafety.h"
#include "tools/mirelle/sequences/ChunkList.h"

namespace mirelle::tool {
namespace {

// The bytes of a file at given offsets; reads that reach past its end come
// short.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int64_t Size() const = 0;
  // Up to `count` bytes at `offset`; how many were read.
  virtual size_t Read(int64_t offset, size_t count, uint8_t* out) = 0;
};

// Keeps a reference, so the vector has to outlive the source.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
  int64_t Size() const override { return int64_t(m_bytes.size()); }
  size_t Read(int64_t offset, size_t count, uint8_t* out) override {
    // Has to come before the subtraction below, whose negative result would turn into a huge
    // size_t.
    if (offset >= Size()) return 0;
    const size_t got = std::min(count, size_t(Size() - offset));
    std::memcpy(out, m_bytes.data() + offset, got);
    return got;
  }

 private:
  const std::vector<uint8_t>& m_bytes;
};

class FileSource : public ByteSource {
 public:
  // Opened at its end, so that the first tellg gives the size; -1 marks a file that did not open.
  explicit FileSource(const std::string& path)
      : m_in(path, std::ios::binary | std::ios::ate) {
    m_size = m_in ? int64_t(m_in.tellg()) : -1;
  }
  bool IsOpen() const { return m_size >= 0; }
  int64_t Size() const override { return m_size; }
  size_t Read(int64_t offset, size_t count, uint8_t* out) override {
    // A read that came short leaves the stream in a failed state, in which the next seek would
    // fail too.
    m_in.clear();
    m_in.seekg(offset);
    m_in.read(reinterpret_cast<char*>(out), std::streamsize(count));
    return size_t(std::max<std::streamsize>(m_in.gcount(), 0));
  }

 private:
  InputStream m_in;
  int64_t m_size = -1;
};

std::string Number(int64_t value) { return std::to_string(value); }

std::string Bytes(int64_t count) {
  return Number(count) + (count == 1 ? " byte" : " bytes");
}

// Files of other kinds that are often taken for a Mirelle file.
std::string KnownKind(const uint8_t* head, size_t size) {
  struct Kind {
    const char* magic;
    size_t length;
    const char* name;
  };
  static const Kind kinds[] = {
      {"\x89PNG", 4, "a PNG image"},
      {"PK\x03\x04", 4, "a zip archive (an OpenRaster file is one)"},
      {"\xFF\xD8\xFF", 3, "a JPEG image"},
      {"GIF8", 4, "a GIF image"},
  };
  for (const Kind& kind : kinds) {
    // The size is compared first, so that a short file is not matched against bytes it does not
    // have.
    if (size >= kind.length && std::memcmp(head, kind.magic, kind.length) == 0)
      return kind.name;
  }
  return "";
}

struct BlockPlace {
  int64_t offset = 0;  // of the body in the file
  int32_t length = 0;
};

// The rectangle and name the description gives a layer, with the place of its pixel block once the
// walk has met one. The name here is used when the element has no "name" attribute.
struct DeclaredLayer {
  std::string name = "Layer";
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool hasBlock = false;
  BlockPlace block;
};

// "%d" of an attribute as the module reads it: false when absent or not a
// number.
bool DecimalAttribute(const TiXmlElement& element, const char* name,
                      int32_t& value) {
  const char* text = element.Attribute(name);
  return text != nullptr && ParseDecimal(text, &value);
}

// Why a canvas side stays at or below 0.
std::string SideText(const TiXmlElement& image, const char* name,
                     int32_t value) {
  // Tells three cases apart: "no width" when the attribute is absent, the quoted text when it is
  // not a number, and "height -5" when the number itself is too small.
  const char* text = image.Attribute(name);
  if (text == nullptr) return std::string("no ") + name;
  int32_t parsed = 0;
  if (!ParseDecimal(text, &parsed)) {
    return std::string(name) + " " + QuotedText(text) + " is not a number";
  }
  return std::string(name) + " " + Number(value);
}

// Good for one Run on one source: the layers, the cursor and the entries added to the diagnosis
// are not reset. Both references must stay valid while it runs.
class Walk {
 public:
  Walk(ByteSource& source, Diagnosis& diagnosis)
      : m_source(source), m_diagnosis(diagnosis) {}

  // Each declared layer gets an entry, checked or not, so entry i belongs to declared layer i.
  // Blocks met before a stop are still checked. A null `onlyLayers` selects every layer, and
  // layers beyond the end of a shorter list are skipped.
  void Run(bool checkBlocks, const std::vector<bool>* onlyLayers = nullptr) {
    m_diagnosis.stop = Stop();
    for (size_t i = 0; i < m_layers.size(); ++i) {
      const DeclaredLayer& layer = m_layers[i];
      LayerDiagnosis entry;
      entry.name = layer.name;
      const bool wanted =
          onlyLayers == nullptr || (i < onlyLayers->size() && (*onlyLayers)[i]);
      if (checkBlocks && wanted && layer.hasBlock) {
        entry.damage = BlockDamage(layer);
      }
      m_diagnosis.layers.push_back(std::move(entry));
    }
  }

 private:
  std::string Stop();
  std::string InfoChunk(int64_t at, int32_t length);
  std::string Description(const char* text, size_t length);
  std::string BlockDamage(const DeclaredLayer& layer);

  // "cut short: the INFO chunk at byte 24 declares 90 bytes, the file ends
  // 12 bytes into it".
  std::string CutShort(const std::string& tag, int64_t at, int64_t declared,
                       int64_t present) const {
    return "cut short: the " + tag + " chunk at byte " + Number(at) +
           " declares " + Bytes(declared) + ", the file ends " +
           Bytes(present) + " into it";
  }

  ByteSource& m_source;
  Diagnosis& m_diagnosis;
  std::vector<DeclaredLayer> m_layers;
  int32_t m_width = 0, m_height = 0;
  int64_t m_cursor = -1;  // the layer that received the latest block
};

// Returns the first reason found, or "" when the walk gets to the end. The start of the file is
// judged before the walk, so that a file of another kind is named as such and not reported as a
// broken chunk.
std::string Walk::Stop() {
  const int64_t size = m_source.Size();
  // Room for the tag, the four bytes after it and the version at byte 8.
  uint8_t head[12] = {};
  const size_t got = m_source.Read(0, sizeof head, head);
  if (size == 0) return "not a Mirelle file: the file is empty";
  const uint32_t magic = uint32_t(format::TagHeader);
  // The count is tested first, so the tag is compared only when all four of its bytes were read.
  if (got < 4 || Be32(head) != magic) {
    const std::string start(reinterpret_cast<const char*>(head),
                            std::min<size_t>(got, 4));
    std::string text = "not a Mirelle file: it ";
    text += got < 4 ? "holds only " + QuotedText(start)
                    : "starts with " + QuotedText(start);
    text += ", not \"KNVS\"";
    const std::string kind = KnownKind(head, got);
    if (!kind.empty()) text += " (it looks like " + kind + ")";
    return text;
  }
  if (got < 12) {
    return "cut short: the file has only " + Bytes(size) +
           ", too few for the KNVS header chunk (24 bytes)";
  }
  const int32_t version = int32_t(Be32(head + 8));
  if (version > format::CurrentVersion) {
    return "made by a newer version of the format: the header says version " +
           Number(version) + ", this reader takes versions up to " +
           Number(format::CurrentVersion);
  }
  // The walk, chunk by chunk, as the module's reader makes it (its size is
  // the low 32 bits of the file's).
  const int64_t end = size & 0xFFFFFFFF;
  int64_t at = 0;
  // The walk starts at byte 0, so the header chunk passes through the loop like the others. Each
  // turn that goes on moves `at` by at least 8 bytes, which guarantees an end.
  while (at < end) {
    uint8_t chunkHead[8] = {};
    const size_t have = m_source.Read(at, 8, chunkHead);
    if (have < 4) {
      return "cut short: the file ends " + Bytes(int64_t(have)) +
             " into a chunk at byte " + Number(at) +
             ", before its tag is complete";
    }
    const uint32_t tag = Be32(chunkHead);
    const std::string tagText = TagText(tag);
    // Handled before the test for 8 bytes, because the step over this chunk does not depend on a
    // length field.
    if (tag == uint32_t(format::TagHeader)) {
      if (end - at < format::HeaderChunkBytes) {
        return "cut short: the KNVS chunk at byte " + Number(at) +
               " takes 24 bytes, the file ends " + Bytes(end - at) + " into it";
      }
      at += format::HeaderChunkBytes;
      continue;
    }
    if (have < 8) {
      return "cut short: the " + tagText + " chunk at byte " + Number(at) +
             " ends after " + Bytes(int64_t(have)) +
             ", before its length is complete";
    }
    const int32_t length = int32_t(Be32(chunkHead + 4));
    const int64_t body = at + 8;
    // Only here is a negative length a reason to stop; for the other tags it means an empty body.
    // A length of 0 goes on to Description, which reports it as empty.
    if (tag == uint32_t(format::TagInfo)) {
      if (length < 0) {
        return "the INFO chunk at byte " + Number(at) +
               " declares a negative length (" + Number(length) + ")";
      }
      if (end - body < length) {
        return CutShort("INFO", at, length, end - body);
      }
      std::string problem = InfoChunk(body, length);
      if (!problem.empty()) return problem;
      at = body + length;
    } else if (tag == uint32_t(format::TagLayer)) {
      // An empty block does not move the cursor, so the next block with a body still goes to the
      // layer this one might have had.
      if (length < 1) {
        at = body;
        continue;
      }
      if (end - body < length) return CutShort("LAYR", at, length, end - body);
      // The k-th block goes to the k-th layer with a non-empty rectangle.
      int64_t next = m_cursor + 1;
      // With rectangles of 10 x 10, 0 x 5 and 8 x 8, the first block moves the cursor from -1 to 0
      // and the second passes over layer 1 to layer 2. A third moves it to 3, the number of
      // layers, and is stepped over without an owner.
      if (m_cursor < int64_t(m_layers.size())) {
        while (next < int64_t(m_layers.size()) &&
               (m_layers[size_t(next)].width <= 0 ||
                m_layers[size_t(next)].height <= 0)) {
          ++next;
        }
        m_cursor = next;
      }
      if (m_cursor < int64_t(m_layers.size())) {
        DeclaredLayer& layer = m_layers[size_t(m_cursor)];
        layer.hasBlock = true;
        layer.block = {body, length};
      }
      at = body + length;
    } else {
      // Chunks with other tags are not compared with the end of the file. A body declared past the
      // end only makes the loop finish, without a reason to stop, unless the seek limit below is
      // passed.
      if (length < 1) {
        at = body;
        continue;
      }
      at = body + length;
      // The sum is 64 bits wide, so it can be compared after the addition: a body at 2147483008
      // with 1000 bytes gives 2147484008, which is above the limit.
      if (at > INT32_MAX) {
        return "the " + tagText + " chunk at byte " + Number(body - 8) +
               " declares " + Bytes(length) +
               ", which reach past the farthest byte a reader can seek to "
               "(2147483647)";
      }
    }
  }
  return "";
}

std::string Walk::InfoChunk(int64_t at, int32_t length) {
  // The caller has already made sure that the length is not negative and that the body lies inside
  // the file, so the allocation is bounded by the file's size.
  std::string text(size_t(length), '\0');
  if (m_source.Read(at, text.size(), reinterpret_cast<uint8_t*>(text.data())) !=
      text.size()) {
    return "the description at byte " + Number(at) + " cannot be read";
  }
  return Description(text.c_str(), text.size());
}

// Fills in the canvas size and the layers, or returns why it cannot. The text counts only up to
// its first zero byte, whatever `length` says: "<image/>", a zero byte and more text are parsed as
// "<image/>".
std::string Walk::Description(const char* text, size_t length) {
  if (length == 0 || std::strlen(text) == 0) {
    return "the description (INFO chunk) is empty";
  }
  // Tested ahead of the parser, so that this case gets a plain sentence of its own.
  if (std::all_of(text, text + std::strlen(text), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
      })) {
    return "the description (INFO chunk) holds only white space";
  }
  TiXmlDocument parsed;
  parsed.Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
  if (parsed.Error()) {
    std::string why = parsed.ErrorDesc() != nullptr ? parsed.ErrorDesc() : "";
    // The parser's message is fitted into the middle of a sentence: "Error reading end tag."
    // becomes "error reading end tag".
    while (!why.empty() && (why.back() == '.' || why.back() == ' '))
      why.pop_back();
    for (char& c : why) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string where;
    if (parsed.ErrorRow() > 0) {
      where = " at line " + Number(parsed.ErrorRow()) + ", column " +
              Number(parsed.ErrorCol());
    }
    return "the description is not well-formed XML: " +
           (why.empty() ? std::string("the parser stopped") : why) + where;
  }
  const TiXmlElement* image = parsed.FirstChildElement();
  if (image == nullptr) {
    return "the description holds no element, so no <image> element";
  }
  if (image->ValueStr() != "image") {
    return "the description's first element is " +
           QuotedText("<" + image->ValueStr() + ">") + ", not \"<image>\"";
  }
  // The results can be ignored because the sizes themselves are tested next; an absent attribute
  // leaves the 0 the member started with.
  DecimalAttribute(*image, "width", m_width);
  DecimalAttribute(*image, "height", m_height);
  if (m_width <= 0 || m_height <= 0) {
    std::string why;
    // Both sides are named when both are wrong, as in "no width and height -5".
    if (m_width <= 0) why = SideText(*image, "width", m_width);
    if (m_height <= 0) {
      why +=
          (why.empty() ? "" : " and ") + SideText(*image, "height", m_height);
    }
    return "the description gives the canvas no size above 0: " + why;
  }
  for (const TiXmlElement* layers = image->FirstChildElement();
       layers != nullptr; layers = layers->NextSiblingElement()) {
    if (layers->ValueStr() != "layers") continue;
    // Every child element counts as a layer, whatever its tag, and several <layers> elements add
    // to the same list in document order.
    for (const TiXmlElement* child = layers->FirstChildElement();
         child != nullptr; child = child->NextSiblingElement()) {
      DeclaredLayer layer;
      if (const char* name = child->Attribute("name")) layer.name = name;
      // Set before the attributes are read, so a layer without a width or height takes that of the
      // canvas, while x and y stay 0.
      layer.width = m_width;
      layer.height = m_height;
      DecimalAttribute(*child, "x", layer.x);
      DecimalAttribute(*child, "y", layer.y);
      DecimalAttribute(*child, "width", layer.width);
      DecimalAttribute(*child, "height", layer.height);
      m_layers.push_back(layer);
    }
  }
  return "";
}

// Inflates the block through a window, as the module's expansion would take
// it: one stream, its capacity growing from the block's size up to what the
// layer's rectangle needs.
std::string Walk::BlockDamage(const DeclaredLayer& layer) {
  // Nothing of the layer lies on the canvas: the module expands nothing.
  const auto clipped = [](int64_t start, int64_t length, int64_t side) {
    // True when the span has no part inside 0 to `side`. On a side of 100, a start of 90 with
    // length 20 gives 100 <= 90, so it is visible; a start of -20 gives 0 <= 0 and is clipped. The
    // 64-bit parameters keep the sum from overflowing.
    return std::min(start + length, side) <= std::max<int64_t>(start, 0);
  };
  if (clipped(layer.x, layer.width, m_width) ||
      clipped(layer.y, layer.height, m_height)) {
    return "";
  }
  // The width is above 0 here, since blocks are given only to layers with a non-empty rectangle;
  // the division below depends on it.
  const int64_t rowBytes = int64_t(layer.width) * 4;
  // The largest 32-bit sides times 4 would exceed 64 bits, so the product is capped instead of
  // overflowing. A layer of 100 x 50 needs 400 * 50 = 20000 bytes.
  const int64_t needed =
      layer.height > INT64_MAX / rowBytes ? INT64_MAX : rowBytes * layer.height;
  // Repeats the growth step until it no longer changes the value, which leaves the largest
  // capacity an expansion could reach.
  int64_t most = FirstCapacity(layer.block.length);
  for (int64_t next = NextCapacity(most, needed); next != most;
       next = NextCapacity(most, needed)) {
    most = next;
  }
  const std::string size = Number(layer.width) + " x " + Number(layer.height);
  z_stream stream;
  std::memset(&stream, 0, sizeof stream);
  if (inflateInit(&stream) != Z_OK) return "";  // no memory to check it
  // Frees zlib's state on each of the returns below. It is created only after inflateInit has
  // succeeded.
  std::unique_ptr<z_stream, int (*)(z_stream*)> ender(&stream, inflateEnd);
  // The output is counted but not kept: the window is overwritten each round, so memory use does
  // not grow with the layer.
  std::vector<uint8_t> input(size_t(1) << 16), window(size_t(1) << 16);
  int64_t read = 0;
  int code = Z_OK;
  while (code == Z_OK) {
    // New input is fetched only once zlib has used up the last piece, because the fetch overwrites
    // the buffer that next_in points into.
    if (stream.avail_in == 0 && read < layer.block.length) {
      const size_t want = size_t(
          std::min<int64_t>(int64_t(input.size()), layer.block.length - read));
      const size_t got =
          m_source.Read(layer.block.offset + read, want, input.data());
      // The code is still Z_OK at this point, so a block that cannot be read further is reported
      // below as ending too early.
      if (got == 0) break;
      read += int64_t(got);
      stream.next_in = input.data();
      stream.avail_in = uInt(got);
    }
    stream.next_out = window.data();
    stream.avail_out = uInt(window.size());
    code = inflate(&stream, Z_NO_FLUSH);
    // Tested before the code is looked at, so a stream that finishes in this very round is caught
    // too. It also ends the work on a block that would expand enormously.
    if (int64_t(stream.total_out) > most) {
      return "its pixel block expands to more than the " + Bytes(needed) +
             " its " + size +
             " pixels take, which the reader refuses: it comes out "
             "transparent";
    }
    // No progress with all input used means that the stream was cut off. Leaving with this code
    // leads to the "ends before" sentence below.
    if (code == Z_BUF_ERROR && stream.avail_in == 0 &&
        read >= layer.block.length) {
      break;
    }
    if (code == Z_BUF_ERROR) code = Z_OK;  // the window was full
  }
  const int64_t produced = int64_t(stream.total_out);
  const std::string after = " after " + Number(produced) + " of the " +
                            Number(needed) + " bytes its " + size +
                            " pixels take";
  if (code == Z_NEED_DICT) {
    return "its pixel block asks for a preset dictionary, which no Mirelle "
           "block has: it comes out transparent";
  }
  if (code == Z_DATA_ERROR || code == Z_STREAM_ERROR) {
    std::string why = stream.msg != nullptr ? stream.msg : "damaged data";
    // A zlib stream starts with a two-byte header, so a failure within the first two bytes and
    // without output means that it was no such stream. Only the other sentence says how far the
    // expansion came.
    return (produced == 0 && stream.total_in <= 2
                ? "its pixel block is not a zlib stream (" + why + ")"
                : "its pixel block is damaged (" + why + ")" + after) +
           ": it comes out transparent";
  }
  if (code != Z_STREAM_END) {
    return "its pixel block ends before its zlib stream does," + after +
           ": it comes out transparent";
  }
  // The stream is whole but short, so the rows it does fill are kept. For a 100 x 50 layer with
  // 8100 bytes, 8100 / 400 rounds down to 20, and the partly filled row 20 is counted among the
  // missing ones.
  if (produced < needed) {
    return "its pixel block holds " + Bytes(produced) + ", its " + size +
           " pixels take " + Number(needed) + ": rows from " +
           Number(produced / rowBytes) + " on come out transparent";
  }
  return "";
}

}  // namespace

// Looks at the layers only; a reason in `stop` does not count as damage.
bool Diagnosis::AnyDamage() const {
  return std::any_of(layers.begin(), layers.end(),
                     [](const LayerDiagnosis& l) { return !l.damage.empty(); });
}

Diagnosis DiagnoseBytes(const std::vector<uint8_t>& bytes, bool checkBlocks) {
  Diagnosis diagnosis;
  MemorySource source(bytes);
  Walk(source, diagnosis).Run(checkBlocks);
  return diagnosis;
}

Diagnosis DiagnoseFile(const std::string& path, bool checkBlocks,
                       const std::vector<bool>* onlyLayers) {
  Diagnosis diagnosis;
  FileSource source(path);
  // The result then has no layers and looks like that of a file without findings, so the caller
  // has to notice the failure itself.
  if (!source.IsOpen()) return diagnosis;  // the caller says why
  Walk(source, diagnosis).Run(checkBlocks, onlyLayers);
  return diagnosis;
}

}  // namespace mirelle::tool
