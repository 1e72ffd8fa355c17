#include "tools/mirelle/DocumentReading.h"

#include <new>
#include <stdexcept>

#include "document/Description.h"
#include "document/Document.h"
#include "document/FileIo.h"
#include "document/Reader.h"
#include "editor/EditorFile.h"
#include "entry/ModuleState.h"
#include "entry/ResultCodes.h"
#include "host/SuiteHolder.h"

namespace mirelle::tool {
namespace {

constexpr int16_t CheckFileSelector = 17;
constexpr int16_t ReadStartSelector = 2;

// Makes our editor's call block, suites and a fresh document the module's
// current ones for the time of one reading, as PluginMain and ReadStart do;
// at the end releases the document and every suite acquired meanwhile, as
// ReadFinish and PluginMain do, and gives the module back its earlier state.
class DirectReadingScope {
 public:
  DirectReadingScope(editor::Editor& editor, Document& document)
      : m_document(document) {
    ModuleState& state = State();
    m_callBlock = state.callBlock;
    m_suiteAccess = state.suiteAccess;
    m_previousDocument = state.document;
    state.callBlock = &editor.Block();
    state.suiteAccess = editor.Block().suiteAccess;
    state.document = &document;
    state.errorText.clear();
  }
  ~DirectReadingScope() {
    // Releasing gives blocks back through the buffer suite, which is held
    // by now; should it not be, nothing more can be given back.
    try {
      DestroyDocument(m_document);
    } catch (...) {
    }
    try {
      ReleaseAllSuites();
    } catch (...) {
    }
    ModuleState& state = State();
    state.callBlock = m_callBlock;
    state.suiteAccess = m_suiteAccess;
    state.document = m_previousDocument;
    state.errorText.clear();
  }
  DirectReadingScope(const DirectReadingScope&) = delete;
  DirectReadingScope& operator=(const DirectReadingScope&) = delete;

 private:
  Document& m_document;
  HostCallBlock* m_callBlock = nullptr;
  SuiteAccessTable* m_suiteAccess = nullptr;
  Document* m_previousDocument = nullptr;
};

// One request as PluginMain answers it: the error text cleared first, a
// missing suite or an exhausted heap turned into a result code, a recorded
// message delivered (at most 255 bytes) with ErrorTextSet.
int16_t Request(Result (*handler)(), std::string& message) {
  ModuleState& state = State();
  state.errorText.clear();
  Result result = NoError;
  try {
    result = handler();
    if (!state.errorText.empty()) {
      message = state.errorText.substr(0, 255);
      result = ErrorTextSet;
    }
  } catch (const SuiteFailure&) {
    result = SuiteUnavailable;
  } catch (const std::bad_alloc&) {
    result = OutOfMemory;
  }
  state.errorText.clear();
  return result;
}

Result CheckFile() { return CheckFileHeader() ? NoError : BadFile; }

// ReadStart without what only the open sequence needs (the colour profile
// for the editor, the image description written into the call block).
Result ReadStartDocument() {
  if (!CheckFileHeader()) {
    RecordError("wrong file format");
    return BadFile;
  }
  return ReadDocument();
}

// The editor's layer properties, as ReadLayerStart computes them.
ReadLayer LayerOf(const LayerRecord& record) {
  ReadLayer layer;
  layer.name = Utf16ToUtf8(record.wideName);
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
  return {editor.StringToId("linearDodge"),
          editor.StringToId("blendSubtraction")};
}

DocumentReading ReadDocumentWith(editor::Editor& editor, EditorHandle file) {
  if (editor::Editor::Current() != &editor) {
    throw std::logic_error("the reading editor is not the current one");
  }
  DocumentReading reading;
  reading.keys = EditorBlendKeys(editor);
  editor.Block().fileHandle = file;

  Document document;
  DirectReadingScope scope(editor, document);
  struct Step {
    int16_t selector;
    Result (*handler)();
  };
  for (const Step step : {Step{CheckFileSelector, CheckFile},
                          Step{ReadStartSelector, ReadStartDocument}}) {
    const int16_t result = Request(step.handler, reading.message);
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
      reading.layers.push_back(LayerOf(record));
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
