#include "tools/mirelle/sequences/DocumentReading.h"

#include <new>
#include <stdexcept>

#include "document/Description.h"
#include "document/Document.h"
#include "document/FileIo.h"
#include "document/Reader.h"
#include "editor/EditorFile.h"
#include "entry/Handlers.h"
#include "entry/ModuleState.h"
#include "host/Protocol.h"

namespace mirelle::tool {
namespace {

// A ModuleState of the reading's own (never the loaded module's): our
// editor's call block and suites, and the reading's document, for the time
// of one reading, as PluginMain and ReadStart set them; at the end the
// document is released and then every suite acquired meanwhile, as
// ReadFinish and PluginMain do.
class ReadingScope {
 public:
  ReadingScope(editor::Editor& editor, Document& document)
      : m_document(document) {
    state.callBlock = &editor.Block();
    state.host.suites.access = editor.Block().suiteAccess;
    state.document = &document;
  }
  ~ReadingScope() {
    // Releasing gives blocks back through the buffer suite, which is held
    // by now; should it not be, nothing more can be given back.
    try {
      DestroyDocument(m_document, state.host.suites);
    } catch (...) {
    }
    try {
      state.host.suites.ReleaseAll();
    } catch (...) {
    }
    state.document = nullptr;
  }
  ReadingScope(const ReadingScope&) = delete;
  ReadingScope& operator=(const ReadingScope&) = delete;

  ModuleState state;

 private:
  Document& m_document;
};

// One request through the module's own request boundary (the one PluginMain
// uses): the module's message, at most 255 bytes, comes with ErrorTextSet.
int16_t Request(ModuleState& state, Handler handler, std::string& message) {
  int16_t result = NoError;
  AnswerRequest(state, handler, &result);
  MessageRecorder& messages = state.host.messages;
  if (result == ErrorTextSet && !messages.Empty()) {
    message = messages.text.substr(0, 255);
  }
  messages.Clear();
  return result;
}

// ReadStart without what only the open sequence needs (the colour profile
// for the editor, the image description written into the call block).
Result ReadStartDocument(ModuleState& state) {
  const CallFile file = CallFile::Of(*state.callBlock);
  if (!CheckFileHeader(file, state.host.messages)) {
    state.host.messages.Record("wrong file format");
    return BadFile;
  }
  return ReadDocument(file, *state.document, state.host);
}

// The editor's layer properties, as ReadLayerStart computes them.
ReadLayer LayerOf(SuiteRegistry& suites, const LayerRecord& record) {
  ReadLayer layer;
  layer.name = Utf16ToUtf8(suites, record.wideName);
  layer.visible = record.visible;
  layer.opacity = OpacityFromAlpha(record.alpha);
  layer.blendKey = uint32_t(record.blendMode);
  layer.left = record.x;
  layer.top = record.y;
  layer.width = record.width;
  layer.height = record.height;
  layer.compressedBytes = record.block != nullptr ? record.blockSize : 0;
  return layer;
}

}  // namespace

BlendKeys EditorBlendKeys(editor::Editor& editor) {
  return {editor.StringToId(LinearDodgeName),
          editor.StringToId(SubtractionName)};
}

DocumentReading ReadDocumentWith(editor::Editor& editor, EditorHandle file) {
  if (editor::Editor::Current() != &editor) {
    throw std::logic_error("the reading editor is not the current one");
  }
  DocumentReading reading;
  reading.keys = EditorBlendKeys(editor);
  editor.Block().fileHandle = file;

  Document document;
  ReadingScope reader(editor, document);
  struct Step {
    Selector selector;
    Handler handler;
  };
  for (const Step step : {Step{CheckFile, CheckFileHandler},
                          Step{ReadStart, ReadStartDocument}}) {
    const int16_t result = Request(reader.state, step.handler, reading.message);
    if (result != NoError) {
      reading.result = result;
      reading.failedSelector = step.selector;
      break;
    }
  }
  // Also after a failure: whatever the reader had taken.
  reading.width = document.width;
  reading.height = document.height;
  try {
    for (const LayerRecord& record : document.layers) {
      reading.layers.push_back(LayerOf(reader.state.host.suites, record));
    }
  } catch (const SuiteFailure&) {
    // A name conversion without the buffer suite: the names stay empty.
  }
  return reading;
}

DocumentReading ReadDocumentFile(const std::string& path) {
  editor::EditorFile file = editor::EditorFile::OpenForReading(path);
  if (!file.IsOpen()) {
    DocumentReading reading;
    reading.result = FileNotFound;
    reading.message = "cannot open " + path;
    return reading;
  }
  // The entry point is never called: the reading goes to the module's
  // reader directly, on Windows too (the module's code is linked in).
  editor::Editor editor(nullptr);
  return ReadDocumentWith(editor, file.Handle());
}

}  // namespace mirelle::tool
