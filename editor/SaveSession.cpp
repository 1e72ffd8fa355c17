/*
 * Plays the editor's side of a save: it describes an image in the call block, sends the module's
 * requests in order and records each result. A session object owns the records the call block
 * points to and the service hooks, so both last as long as the requests do. Pixels travel two
 * ways: the session copies a layer into the buffer the module set between two layer requests,
 * while masks and resampling are served through hooks during a request. Both ways check sizes
 * against the editor's granted blocks before writing. The outermost functions wrap a session
 * around an open handle, a path or a temporary file.
 */
#include "editor/SaveSession.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "editor/EditorFile.h"
#include "host/Protocol.h"

namespace mirelle::editor {
namespace {

// Both sides are widened to 64 bits before subtracting, so bounds near the 32-bit limits cannot
// overflow. An empty or inverted rectangle gives 0.
int64_t AreaBytes(const Rect32& r) {
  if (r.bottom <= r.top || r.right <= r.left) return 0;
  return (int64_t(r.bottom) - r.top) * (int64_t(r.right) - r.left);
}

// The editor records of the document being saved: its DocumentInfo, one
// LayerEntry per layer (linked) and the descriptors of masks and
// transparency channels. The ports are the SaveChannels themselves.
class DocumentRecords {
 public:
  // A negative layerEntryCount means one entry per layer; a larger count than there are layers is
  // cut down to the layer count, so image.layers[i] below stays in range.
  DocumentRecords(const SaveImage& image, const SaveOptions& options)
      : m_info(new DocumentInfo()) {
    std::memset(m_info.get(), 0, sizeof(DocumentInfo));
    const size_t layerCount = image.layers.size();
    const size_t entryCount =
        options.layerEntryCount < 0
            ? layerCount
            : std::min(layerCount, size_t(options.layerEntryCount));
    // Sized once, so that the pointers into them stay valid.
    m_entries.resize(entryCount);
    // Slots are fixed by position: layer i has 2 * i for its mask and 2 * i + 1 for its
    // transparency, and the last slot is the document's transparency. With 4 layers there are 9
    // slots; layer 2 uses 4 and 5, the document 8.
    m_channels.resize(2 * layerCount + 1);
    // Without layer entries the list pointer keeps the null that the memset gave it.
    if (image.useLayerEntries) {
      for (size_t i = 0; i < entryCount; ++i) {
        LayerEntry& entry = m_entries[i];
        std::memset(&entry, 0, sizeof(entry));
        const SaveLayer& layer = image.layers[i];
        entry.skipEntry = layer.skipEntry ? 1 : 0;
        if (layer.hasMask) entry.maskChannel = Describe(2 * i, layer.mask);
        if (layer.hasTransparency) {
          entry.transparencyChannel = Describe(2 * i + 1, layer.transparency);
        }
        entry.nextEntry = i + 1 < entryCount ? &m_entries[i + 1] : nullptr;
      }
      m_info->layerEntries = entryCount > 0 ? &m_entries[0] : nullptr;
    }
    if (image.hasDocumentTransparency) {
      m_info->documentTransparency =
          Describe(2 * layerCount, image.documentTransparency);
    }
  }

  DocumentInfo* Info() { return m_info.get(); }

 private:
  ChannelDescriptor* Describe(size_t slot, const SaveChannel& channel) {
    ChannelDescriptor& d = m_channels[slot];
    std::memset(&d, 0, sizeof(d));
    // The port type is not const, hence the cast. The session's read hook turns the port back into
    // a const SaveChannel, so the image is not changed through it there.
    d.port = const_cast<SaveChannel*>(&channel);
    d.bounds = channel.bounds;
    return &d;
  }

  std::unique_ptr<DocumentInfo> m_info;
  std::vector<LayerEntry> m_entries;
  std::vector<ChannelDescriptor> m_channels;
};

// Installs the session's readPixels and resamplePixels where the hooks are
// empty, and removes them again at the end.
class ServiceHooks {
 public:
  // The installed lambdas keep a reference to the editor and the `faults` pointer, so both must
  // outlive this object.
  ServiceHooks(Editor& editor, int* faults) : m_editor(editor) {
    if (!editor.onReadPixels) {
      m_ownsRead = true;
      editor.onReadPixels = [&editor, faults](
                                EditorHandle port, const ChannelReadArea* area,
                                const Rect32* toFill, ChannelReadBuffer* buffer,
                                Rect32* filled) -> int16_t {
        // A null port is answered with -1 but, unlike the refusals in ReadChannel, not counted as
        // a fault.
        if (port == nullptr) return -1;
        return ReadChannel(editor, *static_cast<const SaveChannel*>(port), area,
                           toFill, buffer, filled, faults);
      };
    }
    if (!editor.onResamplePixels) {
      m_ownsResample = true;
      editor.onResamplePixels =
          [&editor, faults](const PixelMap* source, PixelMap* target,
                            Rect16* targetArea, const ResampleCoordinate* table,
                            int32_t /*method*/) -> int16_t {
        return ResampleNamedPixels(editor, source, target, targetArea, table,
                                   faults);
      };
    }
  }
  ~ServiceHooks() {
    // A hook that the caller had set before the session is left in place.
    if (m_ownsRead) m_editor.onReadPixels = nullptr;
    if (m_ownsResample) m_editor.onResamplePixels = nullptr;
  }
  ServiceHooks(const ServiceHooks&) = delete;
  ServiceHooks& operator=(const ServiceHooks&) = delete;

 private:
  Editor& m_editor;
  bool m_ownsRead = false;
  bool m_ownsResample = false;
};

// Runs one save from the first request to the last. The call block holds pointers into this object
// (records, layer name), so they are taken out again before it goes.
class Session {
 public:
  Session(Editor& editor, EditorHandle file, const SaveImage& image,
          const SaveOptions& options)
      : m_editor(editor),
        m_image(image),
        m_options(options),
        m_records(image, options),
        m_hooks(editor, &m_outcome.exchangeFaults) {
    HostCallBlock& block = editor.Block();
    DescribeSaveImage(block, file, image);
    block.documentInfo =
        options.provideDocumentInfo ? m_records.Info() : nullptr;
    // SendLayer takes a non-null pixelData as a request to fill it, so a pointer left from earlier
    // use must not remain.
    block.pixelData = nullptr;
  }

  // A failed validation or estimate ends the save before any write request goes out.
  SaveOutcome Run() {
    if (m_options.validate && !RunGroup(ValidatePrepare)) return Finish();
    if (m_options.estimate) {
      // For the estimate layerIndex carries the number of layers; SendLayer later uses the same
      // field for the index of one layer.
      m_editor.Block().layerIndex = int32_t(m_image.layers.size());
      const bool estimated = RunGroup(EstimatePrepare);
      // Read before the result is looked at, so the outcome has the value even when the estimate
      // group failed.
      m_outcome.estimatedBytes = m_editor.Block().minDataBytes;
      if (!estimated) return Finish();
    }
    RunWrite();
    return Finish();
  }

 private:
  int16_t Call(int16_t selector) {
    const int16_t result = m_editor.Call(selector);
    SaveCall call{selector, result, m_editor.LastMessage()};
    // The first failure is the one kept. A later Finish request that also fails is listed in
    // `calls` but does not replace the result, selector or message.
    if (result != 0 && m_outcome.result == 0) {
      m_outcome.result = result;
      m_outcome.failedSelector = selector;
      m_outcome.message = call.message;
    }
    m_outcome.calls.push_back(std::move(call));
    return result;
  }

  // Prepare, Start, Continue and Finish of one group; the Finish request
  // always goes out so that the module lets go of the editor's suites.
  bool RunGroup(int16_t prepare) {
    // The && chain stops at the first failure. If the request after Prepare fails for validation,
    // the selectors sent are 5, 6 and 8.
    bool ok = Call(prepare) == 0 && Call(int16_t(prepare + 1)) == 0 &&
              Call(int16_t(prepare + 2)) == 0;
    // The call stands to the left of `ok` so that short-circuiting cannot skip it.
    ok = Call(int16_t(prepare + 3)) == 0 && ok;
    return ok;
  }

  void RunWrite() {
    // A failing WritePrepare also skips WriteStart; WriteFinish follows in either case.
    if (Call(WritePrepare) != 0 || Call(WriteStart) != 0) {
      Call(WriteFinish);
      return;
    }
    bool layersOk = true;
    for (size_t i = 0; i < m_image.layers.size(); ++i) {
      if (m_options.prepareLayer && !m_options.prepareLayer(i)) {
        // No request failed here, so `result` can still be 0; a caller using prepareLayer has to
        // look at this flag too.
        m_outcome.preparationFailed = true;
        layersOk = false;
        break;
      }
      if (!SendLayer(int32_t(i))) {
        layersOk = false;
        if (!m_options.continueAfterLayerFailure) break;
      }
    }
    // One failed layer is enough to withhold WriteContinue, even when continueAfterLayerFailure
    // let the remaining layers be sent.
    if (layersOk) Call(WriteContinue);
    Call(WriteFinish);
  }

  bool SendLayer(int32_t index) {
    const SaveLayer& layer = m_image.layers[size_t(index)];
    HostCallBlock& block = m_editor.Block();
    // Kept in a member because the call block holds a bare pointer to the text during all three
    // layer requests.
    m_name = Utf8ToUtf16Text(layer.name);
    block.layerIndex = index;
    block.layerName = m_name.c_str();
    block.layerVisible = layer.visible ? 1 : 0;
    block.layerOpacity = layer.opacity;
    block.layerBlendKey = layer.blendKey;
    block.skipLayer = layer.skip ? 1 : 0;
    bool ok = Call(WriteLayerStart) == 0;
    // A refused fill is counted but does not stop the layer: WriteLayerContinue still goes out,
    // and `ok` reflects the module's answers alone.
    if (ok && block.pixelData != nullptr &&
        !FillPixelData(m_editor, m_image, layer)) {
      ++m_outcome.exchangeFaults;
    }
    if (ok) ok = Call(WriteLayerContinue) == 0;
    // Sent even when WriteLayerStart failed, with the call first so that `ok` cannot short-circuit
    // it.
    ok = Call(WriteLayerFinish) == 0 && ok;
    // The next layer's name replaces m_name, which may free the text this pointer refers to.
    block.layerName = nullptr;
    return ok;
  }

  SaveOutcome Finish() {
    // The records are destroyed with the session, while the call block belongs to the editor and
    // lives on.
    m_editor.Block().documentInfo = nullptr;
    return m_outcome;
  }

  Editor& m_editor;
  // Held by reference, and the channel ports point into its layers. A prepareLayer callback may
  // refill a layer's samples, but must not add, remove or move layers while the session runs.
  const SaveImage& m_image;
  SaveOptions m_options;
  // Declared before m_hooks, which takes the address of exchangeFaults: members are built in this
  // order and destroyed in reverse, so the hooks are gone before the counter is.
  SaveOutcome m_outcome;
  DocumentRecords m_records;
  ServiceHooks m_hooks;
  std::u16string m_name;
};

}  // namespace

// Decodes one sequence per turn. A lead byte that matches no branch (a stray continuation byte,
// 0xC0, 0xC1 or above 0xF4) keeps the preset U+FFFD and takes no further bytes.
std::u16string Utf8ToUtf16Text(const std::string& text) {
  std::u16string out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char lead = s[i++];
    char32_t cp = 0xFFFD;
    int extra = 0;
    char32_t min = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      cp = lead & 0x1F, extra = 1, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      cp = lead & 0x0F, extra = 2, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      cp = lead & 0x07, extra = 3, min = 0x10000;
    }
    for (int k = 0; k < extra; ++k) {
      // The offending byte is not consumed, so it is read again as a lead: E2 41 gives U+FFFD and
      // then "A".
      if (i >= n || (s[i] & 0xC0) != 0x80) {
        cp = 0xFFFD;
        extra = 0;
        break;
      }
      cp = (cp << 6) | (s[i++] & 0x3F);
    }
    // Catches well-shaped sequences with forbidden values: E0 80 80 decodes to 0, below the 0x800
    // minimum for three bytes, and ED A0 80 to the surrogate 0xD800. Each becomes a single U+FFFD.
    if (min != 0 &&
        (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) {
      cp = 0xFFFD;
    }
    // Values above 0xFFFF need a surrogate pair. For U+1F600 the remainder is 0xF600: its upper
    // bits 0x3D give 0xD83D, its lower ten bits 0x200 give 0xDE00.
    if (cp >= 0x10000) {
      out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(cp));
    }
  }
  return out;
}

SaveImage RgbaImage(int32_t width, int32_t height,
                    std::vector<SaveLayer> layers) {
  SaveImage image;
  image.mode = ModeRgb;
  image.depth = 8;
  image.planes = 4;
  image.transparencyPlane = 3;
  image.width = width;
  image.height = height;
  image.layers = std::move(layers);
  return image;
}

void DescribeSaveImage(HostCallBlock& block, EditorHandle file,
                       const SaveImage& image) {
  block.fileHandle = file;
  block.imageMode = image.mode;
  block.depth = image.depth;
  block.planes = image.planes;
  block.transparencyPlane = image.transparencyPlane;
  block.imageWidth = image.width;
  block.imageHeight = image.height;
  // The 16-bit copies keep the low 16 bits: 2400 stays 2400, while 40000 reads as -25536. The full
  // size is in imageWidth and imageHeight.
  block.imageWidth16 = int16_t(image.width);
  block.imageHeight16 = int16_t(image.height);
}

bool FillPixelData(Editor& editor, const SaveImage& image,
                   const SaveLayer& layer) {
  const HostCallBlock& block = editor.Block();
  auto* data = static_cast<uint8_t*>(block.pixelData);
  const int64_t size = editor.BufferSize(data);
  const int64_t sampleBytes = image.depth / 8;
  const Rect32 area{block.rect32Top, block.rect32Left, block.rect32Bottom,
                    block.rect32Right};
  const int32_t lo = block.loPlane, hi = block.hiPlane;
  // A depth below 8 gives sampleBytes 0 and is refused. The limit of 16 planes bounds the index
  // into planeMap, and planeBytes must hold a whole sample so that neighbouring planes do not
  // overlap.
  if (size < 0 || sampleBytes <= 0 || area.top < 0 || area.left < 0 ||
      area.bottom > image.height || area.right > image.width || lo < 0 ||
      hi < lo || hi - lo >= 16 || block.planeBytes < sampleBytes) {
    return false;
  }
  // The map is indexed from 0, whatever loPlane is, here and in the copying below. All entries are
  // checked before the first byte is written.
  for (int32_t p = 0; p <= hi - lo; ++p) {
    if (block.planeMap[p] < 0 || block.planeMap[p] >= image.planes)
      return false;
  }
  // Must come before the extent is computed, which subtracts one row and one column and so needs
  // at least one of each.
  if (AreaBytes(area) == 0) return true;
  // The offset just past the last byte written. For 2 rows of 10 pixels, 4 planes of 1 byte,
  // rowBytes 40 and colBytes 4, it is 40 + 36 + 3 + 1 = 80.
  const int64_t last = (int64_t(area.bottom) - area.top - 1) * block.rowBytes +
                       (int64_t(area.right) - area.left - 1) * block.colBytes +
                       int64_t(hi - lo) * block.planeBytes + sampleBytes;
  // With no negative stride the last sample is also the farthest, so this one comparison covers
  // the whole area.
  if (block.rowBytes < 0 || block.colBytes < 0 || last > size) return false;

  const size_t pixelBytes = size_t(image.planes) * size_t(sampleBytes);
  const int64_t ownWidth =
      layer.samplesWidth > 0 ? layer.samplesWidth : image.width;
  const int64_t ownHeight =
      layer.samplesHeight > 0 ? layer.samplesHeight : image.height;
  // The module's own request, every plane in order and interleaved: each
  // row is the layer's bytes as they are, copied whole.
  bool interleaved = block.planeBytes == sampleBytes &&
                     block.colBytes == int64_t(pixelBytes) &&
                     hi - lo + 1 == image.planes;
  for (int32_t p = 0; p <= hi - lo && interleaved; ++p) {
    interleaved = block.planeMap[p] == p;
  }
  if (interleaved) {
    // The length of the pixels alone. block.rowBytes may be larger; the padding between rows is
    // then left untouched.
    const size_t rowBytes =
        size_t(int64_t(area.right) - area.left) * pixelBytes;
    for (int64_t r = area.top; r < area.bottom; ++r) {
      uint8_t* target = data + (r - area.top) * block.rowBytes;
      // The part of the row inside the layer's samples; missing bytes are 0.
      size_t copied = 0;
      if (r < ownHeight && area.left < ownWidth) {
        const size_t from = size_t(r * ownWidth + area.left) * pixelBytes;
        // For a layer 300 pixels wide and an area from 0 to 400 with 4-byte pixels, 1200 bytes are
        // copied and the memset below clears the other 400.
        const size_t own =
            size_t(std::min<int64_t>(ownWidth, area.right) - area.left) *
            pixelBytes;
        if (from < layer.samples.size()) {
          copied = std::min(own, layer.samples.size() - from);
          std::memcpy(target, layer.samples.data() + from, copied);
        }
      }
      std::memset(target + copied, 0, rowBytes - copied);
    }
    return true;
  }
  // The general path for other plane orders, strides or subsets, with the same zero rule as above,
  // applied sample by sample.
  for (int64_t r = area.top; r < area.bottom; ++r) {
    for (int64_t c = area.left; c < area.right; ++c) {
      uint8_t* target = data + (r - area.top) * block.rowBytes +
                        (c - area.left) * block.colBytes;
      if (r >= ownHeight || c >= ownWidth) {
        for (int32_t p = 0; p <= hi - lo; ++p) {
          std::memset(target + p * block.planeBytes, 0, size_t(sampleBytes));
        }
        continue;
      }
      const size_t pixel = size_t(r * ownWidth + c) * pixelBytes;
      for (int32_t p = 0; p <= hi - lo; ++p) {
        // planeMap names the source plane for each target position: with 3, 0, 1, 2 the first
        // target sample comes from plane 3 of the pixel.
        const size_t from =
            pixel + size_t(block.planeMap[p]) * size_t(sampleBytes);
        for (int64_t k = 0; k < sampleBytes; ++k) {
          target[p * block.planeBytes + k] =
              from + size_t(k) < layer.samples.size()
                  ? layer.samples[from + size_t(k)]
                  : 0;
        }
      }
    }
  }
  return true;
}

// `toFill` decides what is delivered; `area` is merely required to be present.
int16_t ReadChannel(Editor& editor, const SaveChannel& channel,
                    const ChannelReadArea* area, const Rect32* toFill,
                    ChannelReadBuffer* buffer, Rect32* filled, int* faults) {
  auto refuse = [faults]() -> int16_t {
    if (faults != nullptr) ++*faults;
    return -1;
  };
  if (area == nullptr || toFill == nullptr || buffer == nullptr ||
      filled == nullptr || buffer->data == nullptr || buffer->depth != 8 ||
      buffer->colBits != 8 || buffer->bitOffset != 0 || buffer->rowBits % 8) {
    return refuse();
  }
  // The part of the asked area that the channel covers.
  const Rect32& b = channel.bounds;
  Rect32 part{std::max(toFill->top, b.top), std::max(toFill->left, b.left),
              std::min(toFill->bottom, b.bottom),
              std::min(toFill->right, b.right)};
  // Areas that do not meet become an empty part: rows 0 to 10 asked of a channel covering 20 to 30
  // give top 20, bottom 20. That is a success with nothing written, not a fault.
  if (part.bottom < part.top) part.bottom = part.top;
  if (part.right < part.left) part.right = part.left;
  const int64_t stride = buffer->rowBits / 8;
  const int64_t rows = int64_t(part.bottom) - part.top;
  const int64_t columns = int64_t(part.right) - part.left;
  const int64_t size = editor.BufferSize(buffer->data);
  // The last row needs its columns but not a full stride. A stride shorter than a row, or
  // negative, is refused because rows would overlap or run backwards.
  if (rows > 0 && columns > 0 &&
      (stride < columns || size < 0 || (rows - 1) * stride + columns > size)) {
    return refuse();
  }
  auto* out = static_cast<uint8_t*>(buffer->data);
  const int64_t channelColumns = int64_t(b.right) - b.left;
  const int64_t held = int64_t(channel.bytes.size());
  for (int64_t r = 0; r < rows; ++r) {
    const int64_t row = int64_t(part.top) - b.top + r;
    for (int64_t c = 0; c < columns; ++c) {
      // Bytes past those held read as 0. The row is compared before the
      // product, which bounds near the 32-bit limits carry past 64 bits.
      const int64_t column = int64_t(part.left) - b.left + c;
      // Same as asking whether row * channelColumns + column < held, without the product. With 10
      // bytes held and 4 columns, column 1 allows rows up to 8 / 4 = 2 (index 9), column 2 up to 7
      // / 4 = 1. The divisor is at least 1 here, since a part with columns lies within the bounds.
      const bool inside =
          column < held && row <= (held - 1 - column) / channelColumns;
      out[r * stride + c] =
          inside ? channel.bytes[size_t(row * channelColumns + column)] : 0;
    }
  }
  *filled = part;
  return 0;
}

// Copies whole 4-byte pixels without blending: the table names one source pixel for each target
// pixel, row by row. The target's data pointer is taken as the top left of targetArea.
int16_t ResampleNamedPixels(Editor& editor, const PixelMap* source,
                            PixelMap* target, Rect16* targetArea,
                            const ResampleCoordinate* table, int* faults) {
  auto refuse = [faults]() -> int16_t {
    if (faults != nullptr) ++*faults;
    return -1;
  };
  if (source == nullptr || target == nullptr || targetArea == nullptr ||
      table == nullptr || source->planes != 4 || target->planes != 4) {
    return refuse();
  }
  const int64_t rows = targetArea->bottom - targetArea->top;
  const int64_t columns = targetArea->right - targetArea->left;
  const int64_t sourceRows = source->area.bottom - source->area.top;
  const int64_t sourceColumns = source->area.right - source->area.left;
  // An empty target succeeds before any buffer or table size is looked at.
  if (rows <= 0 || columns <= 0) return 0;
  const int64_t sourceSize = editor.BufferSize(source->data);
  const int64_t targetSize = editor.BufferSize(target->data);
  const int64_t tableSize = editor.BufferSize(table);
  // Each table entry counts as 8 bytes, so a 10 x 5 target needs a table of at least 400.
  if (sourceSize < 0 || targetSize < 0 || tableSize < rows * columns * 8 ||
      (rows - 1) * target->rowBytes + (columns - 1) * target->colBytes + 4 >
          targetSize) {
    return refuse();
  }
  const auto* from = static_cast<const uint8_t*>(source->data);
  auto* to = static_cast<uint8_t*>(target->data);
  for (int64_t r = 0; r < rows; ++r) {
    for (int64_t c = 0; c < columns; ++c) {
      const ResampleCoordinate& entry = table[r * columns + c];
      // 16.16 fixed point, counted from 1: the named source pixel.
      const int64_t sr = (entry.sourceRow >> 16) - 1;
      const int64_t sc = (entry.sourceColumn >> 16) - 1;
      // A stored row of 0x00030000 is source row 2, and 0x00038000 is too, as the fraction is
      // dropped. Source positions are checked one at a time, so a refusal can leave the earlier
      // pixels already copied.
      if (sr < 0 || sc < 0 || sr >= sourceRows || sc >= sourceColumns) {
        return refuse();
      }
      const int64_t at = sr * source->rowBytes + sc * source->colBytes;
      if (at < 0 || at + 4 > sourceSize) return refuse();
      std::memcpy(to + r * target->rowBytes + c * target->colBytes, from + at,
                  4);
    }
  }
  return 0;
}

SaveOutcome SaveImageTo(Editor& editor, EditorHandle file,
                        const SaveImage& image, const SaveOptions& options) {
  Session session(editor, file, image, options);
  SaveOutcome outcome = session.Run();
  // Comes after Run, so an exception leaves here once the request sequence has ended. The
  // session's destructor still removes its hooks; the outcome is not returned then.
  editor.RethrowCallbackException();
  return outcome;
}

SaveOutcome SaveImageFile(Editor& editor, const std::string& path,
                          const SaveImage& image, const SaveOptions& options) {
  EditorFile file = EditorFile::CreateForWriting(path);
  // No request has been sent at this point, so `calls` stays empty and failedSelector 0.
  if (!file.IsOpen()) {
    SaveOutcome outcome;
    outcome.result = IoFailed;  // the editor's I/O error: no file to write
    outcome.message = "cannot create " + path;
    return outcome;
  }
  return SaveImageTo(editor, file.Handle(), image, options);
}

std::vector<uint8_t> SaveImageBytes(Editor& editor, const SaveImage& image,
                                    SaveOutcome* outcome,
                                    const SaveOptions& options) {
  const std::string path = TemporaryPath(".mirl");
  // The EditorFile is local to SaveImageFile and is destroyed before the bytes are read back.
  SaveOutcome result = SaveImageFile(editor, path, image, options);
  // Read whatever the result was, so a failed save can still return a partial file; the outcome
  // tells the two apart.
  std::vector<uint8_t> bytes = ReadWholeFile(path);
  std::remove(path.c_str());
  if (outcome != nullptr) *outcome = std::move(result);
  return bytes;
}

}  // namespace mirelle::editor
