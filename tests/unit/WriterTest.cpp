// The document writer: the exact bytes of header, INFO and LAYR chunks, the
// failures, and a read back through the reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "document/Document.h"
#include "document/FileIo.h"
#include "document/Reader.h"
#include "document/Writer.h"
#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "tests/support/DirectModuleScope.h"
#include "tests/support/MirelleFileBuilder.h"
#include "tests/support/WorkedExample.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace mirelle {
namespace {

using testing::Bytes;
using testing::DirectModuleScope;
using testing::MirelleFileBuilder;

const std::string& WorkedExample = testing::WorkedExampleDescription;
const std::string& EmptyDescription = testing::WorkedExampleWithoutLayers;

// Each test gets its own editor, scope, temporary file and 800 by 600 document without layers. The
// members are built in the order they are declared, so `editor` must stay before `scope`, which
// takes it, and `path` before `file`, which opens it.
class WriterTest : public ::testing::Test {
 protected:
  WriterTest()
      : editor(editor::LoadModule()),
        scope(editor),
        path(editor::TemporaryPath(".mirl")),
        file(editor::EditorFile::CreateForWriting(path)) {
    // The writer finds its target through this field of the editor's block, so a test redirects
    // the output by putting another handle here.
    editor.Block().fileHandle = file.Handle();
    document.width = 800;
    document.height = 600;
  }
  // The document goes first because its blocks are returned through the suites; only then can the
  // count of live buffers be zero. The file is closed before it is removed, since Windows does not
  // delete an open file.
  ~WriterTest() override {
    DestroyDocument(document, scope.Suites());
    file.Close();
    std::remove(path.c_str());
    EXPECT_EQ(editor.LiveBuffers(), 0);
  }

  // A layer holding a copy of `block` in a buffer-suite block.
  void AddLayer(const std::string& name, bool visible, float alpha,
                int32_t blendCode, const Bytes& block) {
    LayerRecord record;
    record.name = name;
    record.visible = visible;
    record.alpha = alpha;
    record.blendMode = blendCode;
    record.block = scope.Suites().AllocateBuffer(int32_t(block.size()));
    // A failed ASSERT here leaves only AddLayer, not the test that called it.
    ASSERT_NE(record.block, nullptr);
    // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!block.empty()) std::memcpy(record.block, block.data(), block.size());
    record.blockSize = int32_t(block.size());
    // From here on the document answers for the block; DestroyDocument in the destructor releases
    // it.
    AppendLayer(document, record);
  }

  // The bytes written so far (the file is closed first, so that Windows
  // lets the reading open it).
  Bytes Written() {
    // After this the handle in the editor's block is stale. A test that writes again has to set a
    // new one first.
    file.Close();
    return editor::ReadWholeFile(path);
  }

  editor::Editor editor;
  DirectModuleScope scope;
  std::string path;
  editor::EditorFile file;
  Document document;
};

TEST_F(WriterTest, WritesTheWorkedExampleByteForByte) {
  ASSERT_EQ(WorkedExample.size(), 253u);
  const Bytes first(1000, 0xA5);
  const Bytes second = {1, 2, 3};
  AddLayer("Background", true, 1.0f, 0, first);
  AddLayer("Sky & Sea", false, 128.0f / 255.0f, 2, second);
  ASSERT_EQ(WriteDocument(scope.File(), document), NoError);
  const Bytes expected = MirelleFileBuilder()
                             .Header(1, 16, 800, 600)
                             .Info(WorkedExample)
                             .Chunk("LAYR", first)
                             .Chunk("LAYR", second)
                             .Build();
  const Bytes written = Written();
  EXPECT_EQ(written, expected);
  // 32 bytes up to the end of INFO's length, 253 of description, then 8 bytes of tag and length
  // before each block: 8 + 1000 and 8 + 3, in all 1304.
  EXPECT_EQ(written.size(), 32u + 253u + 1008u + 11u);
  // The header, spelled out: KNVS, 16, 1, 800, 600, 1, then INFO and 253.
  const Bytes header = {'K', 'N', 'V', 'S', 0,    0,   0, 16, 0,    0,  0,
                        1,   0,   0,   3,   0x20, 0,   0, 2,  0x58, 0,  0,
                        0,   1,   'I', 'N', 'F',  'O', 0, 0,  0,    253};
  EXPECT_EQ(Bytes(written.begin(), written.begin() + 32), header);
  // The first LAYR chunk follows the description directly, without padding, at offset 285. Its
  // length is big-endian and counts the block alone: 0x03E8 is 1000.
  const size_t layr = 32 + 253;
  EXPECT_EQ(Bytes(written.begin() + layr, written.begin() + layr + 8),
            (Bytes{'L', 'A', 'Y', 'R', 0, 0, 0x03, 0xE8}));
}

// No layers means no LAYR chunk at all, not an empty one: the file is 32 + 80 = 112 bytes long.
TEST_F(WriterTest, ADocumentWithoutLayersEndsAfterItsDescription) {
  ASSERT_EQ(EmptyDescription.size(), 80u);
  ASSERT_EQ(WriteDocument(scope.File(), document), NoError);
  EXPECT_EQ(Written(), MirelleFileBuilder()
                           .Header(1, 16, 800, 600)
                           .Info(EmptyDescription)
                           .Build());
}

TEST_F(WriterTest, TheDescriptionEndsWithALineFeedAndHoldsNoZero) {
  // The tab has to come out as a character reference, while the two UTF-8 bytes of the third
  // letter pass through unchanged.
  AddLayer("a\tb \xC3\xBC", true, 0.25f, 7, {9});
  ASSERT_EQ(WriteDocument(scope.File(), document), NoError);
  const Bytes written = Written();
  // The description's length sits in bytes 28 to 31, highest byte first. Each byte is widened to
  // unsigned before the shift, so that a top byte of 0x80 or more does not run into the sign bit.
  const int32_t n =
      int32_t(uint32_t(written[28]) << 24 | uint32_t(written[29]) << 16 |
              uint32_t(written[30]) << 8 | written[31]);
  // The 9 bytes after the description are the LAYR tag and length (8) and the block's single byte.
  // The closing line feed is therefore counted in n.
  ASSERT_EQ(written.size(), size_t(32 + n + 9));
  const std::string text(written.begin() + 32, written.begin() + 32 + n);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_NE(text.find("name=\"a&#x09;b \xC3\xBC\""), std::string::npos) << text;
}

TEST_F(WriterTest, ABlockOfSeveralMegabytesIsWrittenWhole) {
  Bytes big(5 * 1024 * 1024 + 3);
  // i * 31 alone repeats every 256 bytes. The second term shifts the pattern every 4096 bytes
  // (byte 0 is 0, byte 4096 is 1), so neighbouring pieces of that size differ and swapping them
  // would show.
  for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 31 + (i >> 12));
  AddLayer("big", true, 1.0f, 0, big);
  ASSERT_EQ(WriteDocument(scope.File(), document), NoError);
  const Bytes written = Written();
  // The description's length is worked out from the total, so this test does not depend on its
  // wording. The length checked below, 0x00500003, is 5 * 1024 * 1024 + 3.
  const size_t n = written.size() - big.size() - 8 - 32;
  const size_t layr = 32 + n;
  EXPECT_EQ(Bytes(written.begin() + layr, written.begin() + layr + 8),
            (Bytes{'L', 'A', 'Y', 'R', 0, 0x50, 0x00, 0x03}));
  EXPECT_TRUE(std::equal(big.begin(), big.end(), written.begin() + layr + 8));
}

TEST_F(WriterTest, ALayerWithoutABlockFailsAfterItsTagAndLengthZero) {
  AddLayer("first", true, 1.0f, 0, {1, 2});
  LayerRecord empty;
  // The record is appended as it was constructed, without a block. The destructor still passes it
  // to DestroyDocument, which has to cope with that.
  AppendLayer(document, empty);
  EXPECT_EQ(WriteDocument(scope.File(), document), WriteFailed);
  const Bytes written = Written();
  // Nothing is rolled back on failure: the chunk's first 8 bytes are already in the file when the
  // writer gives up.
  const Bytes tail(written.end() - 8, written.end());
  EXPECT_EQ(tail, (Bytes{'L', 'A', 'Y', 'R', 0, 0, 0, 0}));
}

TEST_F(WriterTest, AFileThatCannotBeWrittenFails) {
  AddLayer("x", true, 1.0f, 0, {1});
  const Bytes before = {'o', 'l', 'd'};
  editor::EditorFile readOnly = editor::EditorFile::FromBytes(before);
  editor.Block().fileHandle = readOnly.Handle();
  EXPECT_EQ(WriteDocument(scope.File(), document), WriteFailed);
  EXPECT_EQ(scope.TakeMessage(), "");  // the writer records none
}

#ifndef _WIN32
// A pipe has no position to set. The read end stays open and the 112 bytes of a document without
// layers would fit into the pipe, so a writer that ignored the failed positioning would succeed
// here.
TEST_F(WriterTest, AFileThatCannotBePositionedFails) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // Outside Windows the editor's handle is the file descriptor itself, carried in a pointer.
  editor.Block().fileHandle = reinterpret_cast<EditorHandle>(intptr_t(ends[1]));
  EXPECT_EQ(WriteDocument(scope.File(), document), WriteFailed);
  close(ends[0]);
  close(ends[1]);
}
#endif

#ifndef _WIN32
TEST_F(WriterTest, WritesFromOffsetZeroWithoutTruncating) {
  AddLayer("x", true, 1.0f, 0, {1, 2, 3});
  ASSERT_EQ(WriteDocument(scope.File(), document), NoError);
  const Bytes once = Written();
  // Again, over a longer file: the same bytes first, the old tail stays.
  Bytes longer = once;
  longer.insert(longer.end(), {7, 7, 7});
  ASSERT_TRUE(editor::WriteWholeFile(path, longer));
  const int fd = ::open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Written() closed the first file, so the second write needs this new handle. O_RDWR without
  // O_TRUNC leaves the longer content in place.
  editor.Block().fileHandle = reinterpret_cast<EditorHandle>(intptr_t(fd));
  ASSERT_EQ(WriteDocument(scope.File(), document), NoError);
  close(fd);
  // Equality with `longer` covers both halves: the document's bytes are the same as the first
  // time, and the three sevens after them survive.
  EXPECT_EQ(editor::ReadWholeFile(path), longer);
}
#endif

TEST_F(WriterTest, TheReaderGetsBackSizeLayersAndBlocks) {
  const Bytes first = testing::Zlib(testing::PatternPixels(800, 600, 1));
  const Bytes second =
      testing::Zlib(testing::SolidPixels(800, 600, 9, 8, 7, 6));
  AddLayer("one", true, 1.0f, 0, first);
  AddLayer("two", false, 0.5f, 4, second);
  ASSERT_EQ(WriteDocument(scope.File(), document), NoError);
  const Bytes written = Written();

  // `input` must live until the reading is done, because the editor's block holds just its handle.
  editor::EditorFile input = editor::EditorFile::FromBytes(written);
  editor.Block().fileHandle = input.Handle();
  Document read;
  EXPECT_TRUE(CheckFileHeader(scope.File(), scope.Messages()));
  EXPECT_EQ(ReadDocument(scope.File(), read, scope.host), NoError);
  EXPECT_EQ(read.width, 800);
  EXPECT_EQ(read.height, 600);
  ASSERT_EQ(read.layers.size(), 2u);
  const Bytes* blocks[] = {&first, &second};
  for (size_t i = 0; i < 2; ++i) {
    const LayerRecord& layer = read.layers[i];
    // The sizes must agree before the contents are compared, or std::equal could run past the end
    // of the layer's block. The blocks are compared as stored, still compressed.
    ASSERT_EQ(layer.blockSize, int32_t(blocks[i]->size()));
    const auto* bytes = static_cast<const uint8_t*>(layer.block);
    EXPECT_TRUE(std::equal(blocks[i]->begin(), blocks[i]->end(), bytes));
  }
  EXPECT_EQ(read.layers[0].name, "one");
  EXPECT_EQ(read.layers[1].name, "two");
  EXPECT_FALSE(read.layers[1].visible);
  // The second document holds buffers of its own from the same suites. Without this call the
  // destructor's count of live buffers would not be zero.
  DestroyDocument(read, scope.Suites());
}

}  // namespace
}  // namespace mirelle
