// The layered document: record defaults, the layer list, buffer ownership
// and the layer-name conversions, with our editor's buffer suite.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/Document.h"
#include "editor/Editor.h"
#include "host/Host.h"
#include "tests/support/DirectModuleScope.h"

namespace mirelle {
namespace {

// Exercises the layered document against the project's own editor. Each test starts with an empty
// document, an editor with the module loaded, and a scope whose Suites() reach that same editor.
// Tests append layer records or convert names, then read the results back. The editor's counts of
// live buffers, requests and faulty disposals show whether each buffer was released, and by whom.
class DocumentTest : public ::testing::Test {
 protected:
  // Before :: only namespaces and types are looked up, so the member named editor does not hide
  // the namespace here.
  DocumentTest() : editor(editor::LoadModule()), scope(editor) {}

  // A record whose rectangle is width x height.
  static LayerRecord Sized(int32_t width, int32_t height) {
    LayerRecord record;
    record.width = width;
    record.height = height;
    return record;
  }

  // The order of these members matters: scope is built from editor, so editor comes first, and
  // since destruction runs in reverse, scope goes while editor still exists.
  editor::Editor editor;
  testing::DirectModuleScope scope;
  Document document;
};

TEST_F(DocumentTest, NewRecordAndDocument) {
  const LayerRecord record;
  EXPECT_EQ(record.name, "Layer");
  EXPECT_EQ(record.wideName, nullptr);
  EXPECT_TRUE(record.visible);
  EXPECT_EQ(record.alpha, 1.0f);
  EXPECT_EQ(record.blendMode, 0);
  EXPECT_EQ(record.block, nullptr);
  EXPECT_EQ(record.blockSize, 0);
  EXPECT_EQ(record.x, 0);
  EXPECT_EQ(record.y, 0);
  EXPECT_EQ(record.width, 0);
  EXPECT_EQ(record.height, 0);
  EXPECT_EQ(document.width, 0);
  EXPECT_EQ(document.height, 0);
  EXPECT_EQ(LayerCount(document), 0);
}

TEST_F(DocumentTest, LayersKeepTheOrderOfAppending) {
  for (const char* name : {"a", "b", "c"}) {
    LayerRecord record;
    record.name = name;
    AppendLayer(document, record);
  }
  ASSERT_EQ(LayerCount(document), 3);
  EXPECT_EQ(LayerAt(document, 0)->name, "a");
  EXPECT_EQ(LayerAt(document, 2)->name, "c");
  const Document& constant = document;
  EXPECT_EQ(LayerAt(constant, 1)->name, "b");
  EXPECT_EQ(LayerAt(document, -1), nullptr);
  EXPECT_EQ(LayerAt(document, 3), nullptr);
  EXPECT_EQ(LayerAt(constant, 3), nullptr);
  // The lowest index makes sure the range check holds for extreme values and not just for -1.
  EXPECT_EQ(LayerAt(document, INT32_MIN), nullptr);
}

TEST_F(DocumentTest, NextFilledLayerSkipsEmptyRectangles) {
  for (const LayerRecord& record :
       {Sized(0, 0), Sized(10, 10), Sized(0, 5), Sized(3, 3)}) {
    AppendLayer(document, record);
  }
  // Only layers 1 and 3 have two sides above zero. After 1 the search passes layer 2 (0 x 5) and
  // gives 3; after 3 nothing is left and the layer count, 4, comes back. A start at or past the
  // count returns unchanged, and one below -1 searches from the first layer.
  const struct {
    int32_t after;
    int32_t next;
  } cases[] = {{-1, 1}, {0, 1}, {1, 3}, {2, 3},
               {3, 4},  {4, 4}, {9, 9}, {-7, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(NextFilledLayer(document, c.after), c.next) << c.after;
  }

  // One negative side is enough to make a rectangle empty, even if the other is positive, so layer
  // 2 is the first found.
  Document negative;
  for (const LayerRecord& record : {Sized(-3, 5), Sized(5, -3), Sized(1, 1)}) {
    AppendLayer(negative, record);
  }
  EXPECT_EQ(NextFilledLayer(negative, -1), 2);
  EXPECT_EQ(NextFilledLayer(Document(), -1), 0);
}

// A record and its appended copy share one block: the document releases it
// once, and the name once.
TEST_F(DocumentTest, SharedBuffersAreReleasedOnceByTheDocument) {
  LayerRecord record;
  record.block = scope.Suites().AllocateBuffer(100);
  record.blockSize = 100;
  record.wideName = Utf8ToUtf16(scope.Suites(), "Sky");
  ASSERT_NE(record.block, nullptr);
  ASSERT_NE(record.wideName, nullptr);
  AppendLayer(document, record);
  EXPECT_EQ(LayerAt(document, 0)->block, record.block);
  EXPECT_EQ(LayerAt(document, 0)->wideName, record.wideName);
  AppendLayer(document, LayerRecord());  // a layer without buffers
  // The block and the name: appending copied the two pointers and allocated nothing.
  EXPECT_EQ(editor.LiveBuffers(), 2);

  DestroyDocument(document, scope.Suites());
  EXPECT_EQ(editor.LiveBuffers(), 0);
  EXPECT_EQ(editor.SeenFaults().foreignDisposals, 0);
  // The layer without buffers must not lead to a disposal of null, which the editor would count
  // here.
  EXPECT_EQ(editor.SeenFaults().nullDisposals, 0);
  EXPECT_EQ(LayerCount(document), 0);
  DestroyDocument(document, scope.Suites());  // nothing left to release
  EXPECT_EQ(editor.SeenFaults().foreignDisposals, 0);
}

TEST_F(DocumentTest, DocumentWithoutBuffersUsesNoBufferService) {
  AppendLayer(document, LayerRecord());
  // This rectangle is filled but has no block: what gets released depends on the pointer, not on
  // the size.
  AppendLayer(document, Sized(4, 4));
  DestroyDocument(document, scope.Suites());
  EXPECT_EQ(LayerCount(document), 0);
  EXPECT_EQ(editor.SuitesHeld(), 0);
  EXPECT_EQ(editor.BufferRequests(), 0);
}

// Shows null as readable text, so a failed conversion ends in a failed comparison and not in a
// read through null.
std::u16string Wide(const char16_t* text) {
  return text == nullptr ? u"<none>" : std::u16string(text);
}

TEST_F(DocumentTest, Utf8ToUtf16MakesATerminatedBuffer) {
  // Six ASCII characters and a two-byte ü: seven units and a zero.
  char16_t* wide = Utf8ToUtf16(scope.Suites(), "Layer1\xC3\xBC");
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(Wide(wide), u"Layer1\u00FC");
  // Eight units of two bytes each. The count is exact because no other buffer is alive at this
  // point.
  EXPECT_EQ(editor.LiveBufferBytes(), 16);
  scope.Suites().DisposeBuffer(wide);

  char16_t* empty = Utf8ToUtf16(scope.Suites(), "");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], 0);
  // An empty text still gets a buffer, holding just the terminating zero; null is kept for
  // failure.
  EXPECT_EQ(editor.LiveBufferBytes(), 2);
  scope.Suites().DisposeBuffer(empty);

  // U+1F600 lies above U+FFFF, so its four UTF-8 bytes become two units, a surrogate pair.
  char16_t* emoji = Utf8ToUtf16(scope.Suites(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Wide(emoji), u"\U0001F600");
  scope.Suites().DisposeBuffer(emoji);

  // 0xFF cannot occur in UTF-8 and turns into U+FFFD, while the text after it is kept. The literal
  // is split because b is a hex digit and would otherwise join the escape.
  char16_t* broken = Utf8ToUtf16(scope.Suites(),
                                 "a\xFF"
                                 "b");  // taken as the conversion gives
  EXPECT_EQ(Wide(broken), u"a\uFFFDb");
  scope.Suites().DisposeBuffer(broken);
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

TEST_F(DocumentTest, Utf8ToUtf16WithoutItsBufferGivesNone) {
  editor.RefuseBufferRequest(1);
  EXPECT_EQ(Utf8ToUtf16(scope.Suites(), "Sky"), nullptr);
  editor.ShrinkBufferRequest(1);  // a smaller grant counts as none
  EXPECT_EQ(Utf8ToUtf16(scope.Suites(), "Sky"), nullptr);
  // The smaller buffer was really granted, so the conversion has to give it back before it returns
  // null.
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

TEST_F(DocumentTest, Utf16ToUtf8) {
  EXPECT_EQ(Utf16ToUtf8(scope.Suites(), u"\u00FC"), "\xC3\xBC");
  EXPECT_EQ(Utf16ToUtf8(scope.Suites(), u"Sky & Sea"), "Sky & Sea");
  EXPECT_EQ(Utf16ToUtf8(scope.Suites(), u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(scope.Suites(),
                        u"a\xD800"
                        "b"),
            "a\xEF\xBF\xBD"
            "b");                      // lone surrogate
  EXPECT_EQ(editor.LiveBuffers(), 0);  // the scratch buffer went back

  // Empty and null texts need no scratch buffer, so the number of requests must stay as it is
  // here.
  const int64_t requests = editor.BufferRequests();
  EXPECT_EQ(Utf16ToUtf8(scope.Suites(), u""), "");
  EXPECT_EQ(Utf16ToUtf8(scope.Suites(), nullptr), "");
  EXPECT_EQ(editor.BufferRequests(), requests);
}

TEST_F(DocumentTest, Utf16ToUtf8WithoutItsScratchBufferGivesEmpty) {
  editor.RefuseBufferRequest(1);
  EXPECT_EQ(Utf16ToUtf8(scope.Suites(), u"Sky"), "");
  editor.ShrinkBufferRequest(1);
  EXPECT_EQ(Utf16ToUtf8(scope.Suites(), u"Sky"), "");
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

TEST_F(DocumentTest, MissingBufferSuiteRaisesTheSuiteFailure) {
  // Without the access table the buffer suite cannot be acquired. That raises an exception, unlike
  // a refused buffer, which gives null or an empty text.
  scope.Suites().access = nullptr;
  EXPECT_THROW(Utf8ToUtf16(scope.Suites(), "Sky"), SuiteFailure);
  EXPECT_THROW(Utf16ToUtf8(scope.Suites(), u"Sky"), SuiteFailure);
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

}  // namespace
}  // namespace mirelle
