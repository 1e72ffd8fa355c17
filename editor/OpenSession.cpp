// The editor's side of opening a file: the selectors in the order the editor
// sends them, the profile handle taken over, each layer's properties and
// pixels taken as the module hands them.
#include "editor/OpenSession.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

#include "editor/EditorFile.h"
#include "editor/ExchangedPixels.h"
#include "editor/HeldCanvas.h"
#include "editor/ImageBytes.h"
#include "host/Protocol.h"
#include "host/SizeProduct.h"

namespace mirelle::editor {
namespace {

// A file the editor cannot open is reported as the file-system error
// "file not found" (FileNotFound); no selector has run.

// The editor's own conversion of the module's zero-terminated UTF-16 name:
// unpaired surrogates become U+FFFD.
std::string Utf8FromUtf16(const char16_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (size_t i = 0; text[i] != 0;) {
    char32_t cp = text[i++];
    if (cp >= 0xD800 && cp <= 0xDBFF && text[i] >= 0xDC00 &&
        text[i] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i++] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xF0 | (cp >> 18));
      out += char(0x80 | ((cp >> 12) & 0x3F));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

class OpenRun {
 public:
  // Without a stream every layer's pixels are copied into the result.
  OpenRun(Editor& editor, const OpenOptions& options, const OpenStream* stream)
      : m_editor(editor), m_options(options), m_stream(stream) {}

  OpenedImage Run(EditorHandle file);

 private:
  // Runs `selector`; true when it succeeded. The first failure is kept.
  bool Call(int16_t selector);
  void TakeProfile();
  // false: the sequence goes on to its end (a failure, or the stream's stop).
  bool OpenLayer(int32_t index);
  // The answer of a stream's hook run between requests; one that throws
  // stops the sequence, which still ends with ReadFinish, and its exception
  // is rethrown after it, as a call-back's is.
  template <typename Hook>
  bool Asked(Hook&& hook) {
    try {
      return hook();
    } catch (...) {
      m_editor.KeepCallbackException(std::current_exception());
      m_stopped = true;
      return false;
    }
  }
  // The pixels of the exchange for the stream: the module's canvas itself,
  // or a copy in the kept layout.
  const uint8_t* StreamedPixels(const HostCallBlock& exchanged);

  Editor& m_editor;
  const OpenOptions& m_options;
  const OpenStream* m_stream;
  OpenedImage m_image;
  bool m_stopped = false;
  HeldCanvas<uint8_t> m_scratch;  // only for a layout not the kept one
};

bool OpenRun::Call(int16_t selector) {
  const int16_t result = m_editor.Call(selector);
  if (result == 0) return true;
  if (m_image.result == 0) {
    m_image.result = result;
    m_image.failedSelector = selector;
    m_image.message = m_editor.LastMessage();
  }
  return false;
}

// The handle belongs to the editor once the module wrote it: its bytes are
// copied out and the handle is disposed, whatever the outcome.
void OpenRun::TakeProfile() {
  HostCallBlock& block = m_editor.Block();
  if (block.iccProfileHandle == nullptr) return;
  if (const std::vector<uint8_t>* bytes =
          m_editor.HandleBytes(block.iccProfileHandle)) {
    m_image.iccProfile = *bytes;
  }
  m_editor.DisposeHandle(block.iccProfileHandle);
  block.iccProfileHandle = nullptr;
}

const uint8_t* OpenRun::StreamedPixels(const HostCallBlock& exchanged) {
  const int32_t width = m_image.width;
  const int32_t height = m_image.height;
  if (IsKeptLayout(m_editor, exchanged, width, height)) {
    return static_cast<const uint8_t*>(exchanged.pixelData);
  }
  const std::optional<size_t> bytes = ImageBytes(width, height, 4);
  if (!bytes) return nullptr;
  if (m_scratch.size() != *bytes) {
    m_scratch = HeldCanvas<uint8_t>();
    m_scratch = HeldCanvas<uint8_t>(*bytes);
  }
  TakeExchangedPixels(m_editor, exchanged, width, height, m_scratch.data());
  return m_scratch.data();
}

bool OpenRun::OpenLayer(int32_t index) {
  HostCallBlock& block = m_editor.Block();
  block.layerIndex = index;
  block.layerName = nullptr;
  if (!Call(ReadLayerStart)) return false;
  OpenedLayer layer;
  layer.name = Utf8FromUtf16(block.layerName);
  layer.visible = block.layerVisible != 0;
  layer.opacity = block.layerOpacity;
  layer.blendKey = block.layerBlendKey;
  bool wanted = true;
  if (m_stream != nullptr && m_stream->wantPixels) {
    wanted = Asked([&] { return m_stream->wantPixels(index, layer); });
    if (m_stopped) wanted = false;
  }

  bool exchanged = true;
  if (wanted) {
    // pixelExchange takes the pixels, then lets a test's hook decide the
    // status.
    std::function<int16_t(HostCallBlock&)> hook = m_editor.onPixelExchange;
    m_editor.onPixelExchange = [&](HostCallBlock& given) -> int16_t {
      // An image the editor cannot hold: out of memory, as a real one
      // answers.
      if (m_stream == nullptr) {
        const int32_t width = m_image.width, height = m_image.height;
        const std::optional<size_t> bytes = ImageBytes(width, height, 4);
        if (!bytes) return OutOfMemory;
        layer.pixels.resize(*bytes);
        TakeExchangedPixels(m_editor, given, width, height,
                            layer.pixels.data());
      } else if (m_stream->pixels) {
        const uint8_t* pixels = StreamedPixels(given);
        if (pixels == nullptr) return OutOfMemory;
        if (!m_stream->pixels(index, layer, pixels)) m_stopped = true;
      }
      return hook ? hook(given) : int16_t(0);
    };
    block.pixelData = nullptr;
    exchanged = Call(ReadLayerContinue);
    m_editor.onPixelExchange = std::move(hook);
  }
  // The canvas is released also after a failed exchange.
  const bool finished = Call(ReadLayerFinish);
  if (!exchanged || !finished) return false;
  m_image.layers.push_back(std::move(layer));
  return !m_stopped;
}

OpenedImage OpenRun::Run(EditorHandle file) {
  HostCallBlock& block = m_editor.Block();
  block.fileHandle = file;
  block.iccProfileWanted = m_options.wantProfile ? 1 : 0;
  block.iccProfileHandle = nullptr;
  block.iccProfileSize = 0;
  block.keepImageSize = m_options.keepImageSize ? 1 : 0;
  block.pixelData = nullptr;

  // A file that fails the check is not opened at all.
  if (m_options.checkFirst && !Call(CheckFile)) return std::move(m_image);

  if (Call(ReadPrepare)) {
    const bool started = Call(ReadStart);
    TakeProfile();
    if (started) {
      m_image.width = block.imageWidth;
      m_image.height = block.imageHeight;
      m_image.mode = block.imageMode;
      m_image.depth = block.depth;
      m_image.planes = block.planes;
      m_image.transparencyPlane = block.transparencyPlane;
      const int32_t count = block.layerIndex;
      if (m_stream != nullptr && m_stream->started &&
          !Asked([&] { return m_stream->started(m_image, count); })) {
        m_stopped = true;
      }
      for (int32_t index = 0; index < count && !m_stopped; ++index) {
        if (!OpenLayer(index)) break;
      }
      if (m_image.result == 0) Call(ReadContinue);
    }
  }
  Call(ReadFinish);  // also after a failure: the module releases everything
  return std::move(m_image);
}

}  // namespace

OpenedImage OpenImage(Editor& editor, EditorHandle file,
                      const OpenOptions& options) {
  OpenedImage image = OpenRun(editor, options, nullptr).Run(file);
  editor.RethrowCallbackException();
  return image;
}

OpenedImage StreamImage(Editor& editor, EditorHandle file,
                        const OpenStream& stream, const OpenOptions& options) {
  OpenedImage image = OpenRun(editor, options, &stream).Run(file);
  editor.RethrowCallbackException();
  return image;
}

OpenedImage StreamImageFile(Editor& editor, const std::string& path,
                            const OpenStream& stream,
                            const OpenOptions& options) {
  EditorFile file = EditorFile::OpenForReading(path);
  if (!file.IsOpen()) {
    OpenedImage image;
    image.result = FileNotFound;
    image.message = "cannot open " + path;
    return image;
  }
  return StreamImage(editor, file.Handle(), stream, options);
}

OpenedImage OpenImageFile(Editor& editor, const std::string& path,
                          const OpenOptions& options) {
  EditorFile file = EditorFile::OpenForReading(path);
  if (!file.IsOpen()) {
    OpenedImage image;
    image.result = FileNotFound;
    image.message = "cannot open " + path;
    return image;
  }
  return OpenImage(editor, file.Handle(), options);
}

OpenedImage OpenImageBytes(Editor& editor, const std::vector<uint8_t>& bytes,
                           const OpenOptions& options) {
  EditorFile file = EditorFile::FromBytes(bytes);
  return OpenImage(editor, file.Handle(), options);
}

}  // namespace mirelle::editor
