// The chunk walk: which chunk goes where, and every failure with its code
// and message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/Document.h"
#include "document/Reader.h"
#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "tests/support/DirectModuleScope.h"
#include "tests/support/MirelleFileBuilder.h"

namespace mirelle {
namespace {

using testing::Bytes;
using testing::DirectModuleScope;
using testing::ImageXml;
using testing::MirelleFileBuilder;

// Builds small files in memory, lets ReadDocument walk them, and checks the result code, the
// message, the document and the editor's live buffers. A chunk builder makes the bytes, and Read
// passes them to the walk through the file handle in the editor's block. All walks of one test
// share one editor and one document, so the tests that loop give the document's buffers back and
// start from a fresh Document before the next file. Later tests look at the edges of the read
// window, the final file position, refused buffers and a handle that cannot be positioned.
const std::string TwoLayers = ImageXml(8, 4, {R"(name="a")", R"(name="b")"});
// The middle layer has width 0. With blocks 1 and 2 in the file, the expected layout is {1, 0, 2}:
// the second block must go past this layer to the third.
const std::string ThreeLayersSecondEmpty =
    ImageXml(8, 4, {R"(name="a")", R"(name="b" width="0")", R"(name="c")"});

// A LAYR body that tells which chunk it came from (not a real stream: the
// reader never looks inside).
Bytes Body(uint8_t id, size_t size = 5) { return Bytes(size, id); }

// One row of the table: the bytes to walk and the whole state expected afterwards. A failing row
// lists width, height and layers too, because what was read before the failure stays in the
// document.
struct ReaderCase {
  const char* what;
  Bytes file;
  Result result;
  // Empty for success, and also for ReadFailed and WriteFailed; in this table only BadFile comes
  // with a text.
  const char* message;
  int32_t width;
  int32_t height;
  // One entry per layer: the id of the block it holds (0 = none).
  std::vector<uint8_t> blocks;
};

// Every case that needs an ordinary header starts here. The temporary builder lives until the
// return value has been made, so its contents can be moved out instead of copied.
MirelleFileBuilder Start() { return std::move(MirelleFileBuilder().Header()); }

// Body(n) fills a block with the byte n, and the last member of a row lists those bytes by layer.
// So {0, 2} means that the first layer holds no block and the second holds the one built with
// Body(2). Block ids start at 1 because 0 stands for no block.
std::vector<ReaderCase> Cases() {
  // Well-formed XML, 10000 elements deep with every tag closed, so the depth is the only reason
  // left for the parser to refuse it.
  const std::string deep = [] {
    std::string xml = "<image width=\"8\" height=\"4\">";
    for (int i = 0; i < 10000; ++i) xml += "<a>";
    for (int i = 0; i < 10000; ++i) xml += "</a>";
    return xml + "</image>";
  }();
  // The names a0 to a39999 all differ. A repeated name would be refused with the same message and
  // would hide whether the number of attributes was the cause.
  const std::string manyAttributes = [] {
    std::string xml = "<image width=\"8\" height=\"4\"><layers><layer";
    for (int i = 0; i < 40000; ++i) xml += " a" + std::to_string(i) + "=\"1\"";
    return xml + " /></layers></image>";
  }();
  // Some rows depend on exact sizes. The cut header has 12 bytes: a tag and two 32-bit values. The
  // LAYR claiming 9 bytes has 5, so the walk fails, yet its layer keeps the block. The INFO
  // claiming 3 bytes more than its text fails before any layer exists. A SELE length of 0x7FFFFFFF
  // added to any offset above zero exceeds the signed 32-bit range, which gives WriteFailed,
  // whereas a length of 1000 past the end still gives NoError. A later description overwrites only
  // what it states: width 8 becomes 9, height stays 4.
  return {
      {"only the header chunk", Start().Build(), NoError, "", 0, 0, {}},
      {"header cut after the version",
       MirelleFileBuilder().Tag("KNVS").Int32(16).Int32(1).Build(),
       ReadFailed,
       "",
       0,
       0,
       {}},
      {"header length 100 is still 24 bytes",
       MirelleFileBuilder()
           .Header(1, 100)
           .Info(TwoLayers)
           .Chunk("LAYR", Body(1))
           .Build(),
       NoError,
       "",
       8,
       4,
       {1, 0}},
      {"two layers, two blocks",
       Start()
           .Info(TwoLayers)
           .Chunk("LAYR", Body(1))
           .Chunk("LAYR", Body(2))
           .Build(),
       NoError,
       "",
       8,
       4,
       {1, 2}},
      {"a layer with an empty rectangle gets no block",
       Start()
           .Info(ThreeLayersSecondEmpty)
           .Chunk("LAYR", Body(1))
           .Chunk("LAYR", Body(2))
           .Build(),
       NoError,
       "",
       8,
       4,
       {1, 0, 2}},
      {"an empty LAYR uses up no layer",
       Start()
           .Info(TwoLayers)
           .Chunk("LAYR", Body(1))
           .Chunk("LAYR", {})
           .Chunk("LAYR", Body(2))
           .Build(),
       NoError,
       "",
       8,
       4,
       {1, 2}},
      {"a negative LAYR length uses up no layer",
       Start()
           .Info(TwoLayers)
           .ChunkClaiming("LAYR", -7)
           .Chunk("LAYR", Body(2))
           .Build(),
       NoError,
       "",
       8,
       4,
       {2, 0}},
      {"surplus blocks are released",
       Start()
           .Info(TwoLayers)
           .Chunk("LAYR", Body(1))
           .Chunk("LAYR", Body(2))
           .Chunk("LAYR", Body(3))
           .Chunk("LAYR", Body(4))
           .Build(),
       NoError,
       "",
       8,
       4,
       {1, 2}},
      {"a block before the description finds no layer",
       Start()
           .Chunk("LAYR", Body(1))
           .Info(TwoLayers)
           .Chunk("LAYR", Body(2))
           .Build(),
       NoError,
       "",
       8,
       4,
       {0, 2}},
      {"a second description adds its layers",
       Start()
           .Info(TwoLayers)
           .Info(ImageXml(8, 4, {R"(name="c")"}))
           .Chunk("LAYR", Body(1))
           .Chunk("LAYR", Body(2))
           .Chunk("LAYR", Body(3))
           .Build(),
       NoError,
       "",
       8,
       4,
       {1, 2, 3}},
      {"a later description without height keeps the earlier height",
       Start()
           .Info(ImageXml(8, 4, {}))
           .Info(R"(<image width="9"><layers><l/></layers></image>)")
           .Build(),
       NoError,
       "",
       9,
       4,
       {0}},
      {"other chunks are passed over",
       Start()
           .Chunk("THMB", Body(9, 40))
           .Info(TwoLayers)
           .Chunk("SELE", Body(9, 3))
           .Chunk("ABCD", Body(9, 1))
           .ChunkClaiming("SELE", 0)
           .ChunkClaiming("XYZW", -5)
           .Chunk("LAYR", Body(1))
           .Build(),
       NoError,
       "",
       8,
       4,
       {1, 0}},
      {"a skipped chunk reaching past the end ends the walk",
       Start()
           .Info(TwoLayers)
           .Chunk("LAYR", Body(1))
           .ChunkClaiming("SELE", 1000, Body(9, 3))
           .Build(),
       NoError,
       "",
       8,
       4,
       {1, 0}},
      {"a skip beyond the 32-bit offsets cannot be positioned",
       Start()
           .Info(TwoLayers)
           .ChunkClaiming("SELE", 0x7FFFFFFF, Body(9, 3))
           .Build(),
       WriteFailed,
       "",
       8,
       4,
       {0, 0}},
      {"a tag cut short",
       Start().Info(TwoLayers).Raw(Bytes{'L', 'A'}).Build(),
       ReadFailed,
       "",
       8,
       4,
       {0, 0}},
      {"a length cut short",
       Start().Info(TwoLayers).Tag("LAYR").Raw(Bytes{0, 0}).Build(),
       ReadFailed,
       "",
       8,
       4,
       {0, 0}},
      {"a skipped chunk's length cut short",
       Start().Tag("SELE").Raw(Bytes{0}).Build(),
       ReadFailed,
       "",
       0,
       0,
       {}},
      {"a block reaching past the end is kept by its layer",
       Start().Info(TwoLayers).ChunkClaiming("LAYR", 9, Body(1, 5)).Build(),
       ReadFailed,
       "",
       8,
       4,
       {1, 0}},
      {"a description reaching past the end",
       Start()
           .ChunkClaiming("INFO", int32_t(TwoLayers.size() + 3))
           .Raw(TwoLayers)
           .Build(),
       ReadFailed,
       "",
       0,
       0,
       {}},
      {"an empty description",
       Start().Info("").Build(),
       BadFile,
       "cannot parse XML",
       0,
       0,
       {}},
      {"white space only",
       Start().Info(" \n\t ").Build(),
       BadFile,
       "cannot parse XML",
       0,
       0,
       {}},
      {"a missing end tag",
       Start().Info(R"(<image width="8" height="4"><layers>)").Build(),
       BadFile,
       "cannot parse XML",
       0,
       0,
       {}},
      {"an attribute given twice",
       Start().Info(R"(<image width="8" width="9" height="4"/>)").Build(),
       BadFile,
       "cannot parse XML",
       0,
       0,
       {}},
      {"a negative description length reads nothing",
       Start().ChunkClaiming("INFO", -1).Raw(TwoLayers).Build(),
       BadFile,
       "cannot parse XML",
       0,
       0,
       {}},
      {"nesting too deep for the parser",
       Start().Info(deep).Build(),
       BadFile,
       "cannot parse XML",
       0,
       0,
       {}},
      {"too many attributes for the parser",
       Start().Info(manyAttributes).Build(),
       BadFile,
       "cannot parse XML",
       0,
       0,
       {}},
      {"a description ending inside a character after a byte-order mark",
       Start()
           .Info("\xEF\xBB\xBF<image width=\"8\" height=\"4\" x=\"\xE2\x80")
           .Build(),
       BadFile,
       "cannot parse XML",
       0,
       0,
       {}},
      {"a declaration ending inside a character after a byte-order mark",
       Start().Info("\xEF\xBB\xBF<?xml version=\"\xE2\x80").Build(),
       BadFile,
       "cannot parse XML",
       0,
       0,
       {}},
      {"only a comment",
       Start().Info("<!-- nothing -->").Build(),
       BadFile,
       "XML root not correct",
       0,
       0,
       {}},
      {"root in other letter case",
       Start().Info(R"(<Image width="8" height="4"/>)").Build(),
       BadFile,
       "XML root not correct",
       0,
       0,
       {}},
      {"root with letters added",
       Start().Info(R"(<images width="8" height="4"/>)").Build(),
       BadFile,
       "XML root not correct",
       0,
       0,
       {}},
      {"declaration and comment before the root",
       Start()
           .Info("<?xml version=\"1.0\"?>\n<!-- c -->\n" + TwoLayers)
           .Build(),
       NoError,
       "",
       8,
       4,
       {0, 0}},
      {"no usable size",
       Start().Info(R"(<image width="0" height="4"/>)").Build(),
       BadFile,
       "width or height is zero",
       0,
       4,
       {}},
      {"the walk stops at the first failure",
       Start().Info(TwoLayers).Info("<x/>").Chunk("LAYR", Body(1)).Build(),
       BadFile,
       "XML root not correct",
       8,
       4,
       {0, 0}},
  };
}

// Holds the editor, the module scope and the document for a test. Its destructor turns each test
// into a leak check as well.
class ReaderTest : public ::testing::Test {
 protected:
  ReaderTest() : editor(editor::LoadModule()), scope(editor) {}
  // The document goes first because its blocks and names count as live buffers. This body runs
  // before the members are destroyed, so the editor and the suites are still there to take the
  // buffers back and to be asked for their counts.
  ~ReaderTest() override {
    DestroyDocument(document, scope.Suites());
    EXPECT_EQ(editor.LiveBuffers(), 0);
    EXPECT_EQ(editor.SeenFaults().foreignDisposals, 0);
  }

  // Walks one file into the shared document, without emptying the document first; that is left to
  // the caller. The file object is local, so its position has to be noted before the return.
  Result Read(const Bytes& bytes) {
    editor::EditorFile file = editor::EditorFile::FromBytes(bytes);
    editor.Block().fileHandle = file.Handle();
    const Result result = ReadDocument(scope.File(), document, scope.host);
    positionAfterWalk = file.Position();
    return result;
  }

  // The buffers are given back before the assignment, since the old document holds the pointers
  // needed to do so.
  void Reset() {
    DestroyDocument(document, scope.Suites());
    document = Document();
  }

  // Declared before the scope, which is built on it: members are constructed in this order and
  // destroyed in reverse, so the editor outlives the scope.
  editor::Editor editor;
  DirectModuleScope scope;
  Document document;
  // Where the last Read left its file; -1 until there has been one.
  int64_t positionAfterWalk = -1;
};

// Runs every row through the same checks. Buffers are counted as well as compared, so a block that
// reached no layer but was not given back shows up even though the document looks right.
TEST_F(ReaderTest, Cases) {
  for (const ReaderCase& c : Cases()) {
    const Result result = Read(c.file);
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(scope.TakeMessage(), c.message) << c.what;
    EXPECT_EQ(document.width, c.width) << c.what;
    EXPECT_EQ(document.height, c.height) << c.what;
    // Has to stop the test on a mismatch, because the loop below indexes both lists with the same
    // i. The fixture's destructor still cleans up.
    ASSERT_EQ(document.layers.size(), c.blocks.size()) << c.what;
    // Counts the buffers the document may own: one for each wide name and one for each block. Two
    // named layers with a single block between them make three.
    int64_t liveExpected = 0;
    for (size_t i = 0; i < c.blocks.size(); ++i) {
      const LayerRecord& layer = document.layers[i];
      if (layer.wideName != nullptr) ++liveExpected;
      if (c.blocks[i] == 0) {
        EXPECT_EQ(layer.block, nullptr) << c.what << ", layer " << i;
        continue;
      }
      ++liveExpected;
      ASSERT_NE(layer.block, nullptr) << c.what << ", layer " << i;
      // Compares the size the editor has on record with the one in the layer, so a block stored
      // with a wrong length is found even if its first byte is right.
      ASSERT_EQ(editor.BufferSize(layer.block), layer.blockSize) << c.what;
      EXPECT_EQ(static_cast<const uint8_t*>(layer.block)[0], c.blocks[i])
          << c.what << ", layer " << i;
    }
    // No description text and no surplus block is left.
    EXPECT_EQ(editor.LiveBuffers(), liveExpected) << c.what;
    // Done in each round, or this row's buffers and layers would be counted in the next one.
    DestroyDocument(document, scope.Suites());
    document = Document();
  }
}

// The table looks only at the first byte of a block; here the whole body is compared. It is a
// compressed stream, and it must come back still compressed, with nothing decoded or trimmed.
TEST_F(ReaderTest, BlockIsKeptByteForByte) {
  const Bytes body = testing::Zlib(testing::PatternPixels(8, 4, 7));
  ASSERT_EQ(Read(Start().Info(TwoLayers).Chunk("LAYR", body).Build()), NoError);
  const LayerRecord& layer = document.layers[0];
  // Checked before the comparison, which uses blockSize as the length of the range it reads.
  ASSERT_EQ(layer.blockSize, int32_t(body.size()));
  EXPECT_EQ(Bytes(static_cast<const uint8_t*>(layer.block),
                  static_cast<const uint8_t*>(layer.block) + layer.blockSize),
            body);
}

// A block whose bytes tell their place, so that a block read from the wrong
// offset shows.
Bytes Counting(uint8_t id, size_t size) {
  Bytes body(size);
  // The sum is cut to a byte. With i * 7 alone the pattern would repeat every 256 bytes; i / 251
  // shifts it. For id 1, byte 0 is 1, while byte 256 is 1 + 1792 + 1 = 1794, which leaves 2, so
  // data taken 256 bytes too early or too late does not match.
  for (size_t i = 0; i < size; ++i) body[i] = uint8_t(id + i * 7 + i / 251);
  return body;
}

// Chunk heads and bodies are read through a window ahead of the walk: a
// skipped chunk of every length in the range moves the description and the
// blocks behind it across the window's edges, a tag or length cut by an edge
// included. The long block spans more than one window.
TEST_F(ReaderTest, ChunksAcrossTheReadWindowArriveWhole) {
  const Bytes shortBlock = Counting(1, 37);
  const Bytes longBlock = Counting(2, 20000);
  // Each start value is tried with 12 consecutive lengths, more than the 8 bytes of a chunk head,
  // so an edge can fall at every place within a head. The middle ranges overlap and cover 8140 to
  // 8181 without a gap. That makes 72 files in all.
  for (const int32_t skipped : {8100, 8140, 8150, 8160, 8170, 16330}) {
    for (int32_t shift = 0; shift < 12; ++shift) {
      const int32_t length = skipped + shift;
      const Bytes file = Start()
                             .Chunk("SELE", Bytes(size_t(length), 0xEE))
                             .Info(TwoLayers)
                             .Chunk("LAYR", shortBlock)
                             .Chunk("LAYR", longBlock)
                             .Build();
      ASSERT_EQ(Read(file), NoError) << "skipped " << length;
      ASSERT_EQ(document.layers.size(), 2u) << "skipped " << length;
      // Copies a layer's block by its recorded size, so a wrong size fails the comparison just as
      // wrong bytes do. It reads the document at the time of the call and must run before Reset.
      const auto blockOf = [this](size_t i) {
        const auto* bytes =
            static_cast<const uint8_t*>(document.layers[i].block);
        return Bytes(bytes, bytes + document.layers[i].blockSize);
      };
      EXPECT_EQ(blockOf(0), shortBlock) << "skipped " << length;
      EXPECT_EQ(blockOf(1), longBlock) << "skipped " << length;
      // The last block ends the file, so the walk has to stop exactly there, however much was read
      // ahead.
      EXPECT_EQ(positionAfterWalk, int64_t(file.size()));
      Reset();
    }
  }
}

// However far the reading ran ahead, the walk leaves the file where reading
// field by field leaves it: after the last chunk it used.
TEST_F(ReaderTest, FileIsLeftWhereTheWalkStopped) {
  // These two build the same prefix again for each use, so that Size() gives the offset at which
  // the chunk under test begins or the failing one ends.
  const auto head = [] { return Start().Info(TwoLayers); };
  const auto badInfo = [] { return Start().Info(TwoLayers).Info("<x/>"); };
  struct Case {
    const char* what;
    Bytes file;
    Result result;
    // Expected offset from the start of the file, or -1 for its end.
    int64_t position;
  };
  // The SELE row writes only a chunk head and claims 5000 bytes, so the expected position is 8 +
  // 5000 after the prefix and lies beyond the end of the file. In the row after it, 3000 bytes of
  // LAYR follow the bad description, and the position must still be the end of that description.
  const Case cases[] = {
      {"a whole file", Start().Info(TwoLayers).Chunk("LAYR", Body(1)).Build(),
       NoError, -1},
      {"a skipped chunk reaching past the end",
       head().ChunkClaiming("SELE", 5000).Build(), NoError,
       int64_t(head().Size()) + 8 + 5000},
      {"a failure before more chunks",
       badInfo().Chunk("LAYR", Body(1, 3000)).Build(), BadFile,
       int64_t(badInfo().Size())},
      {"a tag cut by the end", head().Raw(Bytes(2, 0)).Build(), ReadFailed, -1},
      {"a block cut by the end",
       head().ChunkClaiming("LAYR", 900, Body(3, 100)).Build(), ReadFailed, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.file), c.result) << c.what;
    // Taken without a comparison; the texts are the concern of the table test.
    scope.TakeMessage();
    // -1: the end of the file.
    EXPECT_EQ(positionAfterWalk,
              c.position < 0 ? int64_t(c.file.size()) : c.position)
        << c.what;
    Reset();
  }
}

// Makes one chosen buffer request of the walk fail, by refusal or by a grant of the wrong size;
// both must end in the same OutOfMemory and the same text. With two layers the requests are 1 for
// the text, 2 and 3 for the names and 4 for the block.
TEST_F(ReaderTest, BuffersThatCannotBeHad) {
  const Bytes file = Start().Info(TwoLayers).Chunk("LAYR", Body(1)).Build();
  struct Case {
    const char* what;
    int64_t refuse;  // the k-th request of the walk
    bool shrink;
    const char* message;
  };
  // Requests of the walk: the text, one name per layer, then the block.
  const Case cases[] = {
      {"description text refused", 1, false, "not enough memory for xml data"},
      {"description text granted smaller", 1, true,
       "not enough memory for xml data"},
      {"block refused", 4, false,
       "not enough memory for compressed layer data"},
      {"block granted smaller", 4, true,
       "not enough memory for compressed layer data"},
  };
  for (const Case& c : cases) {
    if (c.shrink) {
      editor.ShrinkBufferRequest(c.refuse);
    } else {
      editor.RefuseBufferRequest(c.refuse);
    }
    EXPECT_EQ(Read(file), OutOfMemory) << c.what;
    EXPECT_EQ(scope.TakeMessage(), c.message) << c.what;
    // Zero disarms. Both are cleared whichever was set, so nothing carries over into the next row.
    editor.RefuseBufferRequest(0);
    editor.ShrinkBufferRequest(0);
    // When request 4 fails, the layers and their names already exist, so they have to be given
    // back before the count can be zero.
    DestroyDocument(document, scope.Suites());
    document = Document();
    EXPECT_EQ(editor.LiveBuffers(), 0) << c.what;
  }
}

TEST_F(ReaderTest, DescriptionLengthOutsideTheBufferRangeIsRefused) {
  // n + 1 bytes do not fit the signed 32-bit range: refused without asking.
  const Bytes file =
      Start().ChunkClaiming("INFO", 0x7FFFFFFF).Raw(TwoLayers).Build();
  // Noted before the walk, because the result and message would be the same if the editor had been
  // asked and had refused. Only an unchanged count shows that 0x7FFFFFFF + 1 was turned down
  // beforehand.
  const int64_t requests = editor.BufferRequests();
  EXPECT_EQ(Read(file), OutOfMemory);
  EXPECT_EQ(scope.TakeMessage(), "not enough memory for xml data");
  EXPECT_EQ(editor.BufferRequests(), requests);
}

TEST_F(ReaderTest, FileThatCannotBePositionedIsWriteFailed) {
  // Set by hand and followed by a direct call, as Read would put a valid handle in its place.
  editor.Block().fileHandle = editor::EditorFile::Invalid();
  EXPECT_EQ(ReadDocument(scope.File(), document, scope.host), WriteFailed);
  EXPECT_EQ(scope.TakeMessage(), "");
}

}  // namespace
}  // namespace mirelle
