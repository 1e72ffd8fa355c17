// The tool's reading of a file with the module's own reader: its verdict is
// the one the open sequence gives the editor, no pixel block is expanded,
// and nothing stays held or current in the module afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "editor/Editor.h"
#include "editor/EditorFile.h"
#include "editor/OpenSession.h"
#include "entry/ModuleState.h"
#include "tests/support/MirelleFileBuilder.h"
#include "tests/support/SamplePath.h"
#include "tests/support/TestFolder.h"
#include "tools/mirelle/sequences/ChunkList.h"
#include "tools/mirelle/sequences/DocumentReading.h"

using namespace mirelle::tool;
using mirelle::testing::Bytes;
using mirelle::testing::ImageXml;
using mirelle::testing::MirelleFileBuilder;
using mirelle::testing::SolidPixels;
namespace editor = mirelle::editor;

namespace {

using mirelle::testing::SamplePath;
// FailSuite takes these names to pick the suite it refuses. A spelling that matches no suite would
// leave the failure untested, since both readings could still agree.
const char* const ActionControlSuite = "3eb7c480-8797-11d1-8da7-00c04fd5f7ee";
const char* const BufferSuite = "Velder Buffer Suite for Plug-ins";

Bytes SampleBytes() { return mirelle::testing::ReadBytes(SamplePath); }

// What either path is reduced to before comparing. The defaults, 0 at 0 with an empty message, are
// those of a success.
struct Verdict {
  int16_t result = 0;
  int16_t selector = 0;
  std::string message;
};

// gtest prints a failed comparison through this operator; a default verdict reads as 0 at 0 "".
std::ostream& operator<<(std::ostream& out, const Verdict& v) {
  return out << v.result << " at " << v.selector << " \"" << v.message << "\"";
}

// The message is compared word for word, so both paths must fail with the same text and not just
// the same code.
bool operator==(const Verdict& a, const Verdict& b) {
  return a.result == b.result && a.selector == b.selector &&
         a.message == b.message;
}

using EditorSetup = std::function<void(editor::Editor&)>;

// What the editor gets from the open sequence, through PluginMain (the
// module is linked in).
Verdict OpenSequenceVerdict(const Bytes& file, const EditorSetup& setup) {
  // A new editor for each call keeps counted refusals independent between cases. The setup runs
  // before the file is opened so that even the first request can be refused. An empty
  // std::function throws when called, hence the test for it.
  editor::Editor editor(editor::LoadModule());
  if (setup) setup(editor);
  const editor::OpenedImage image = editor::OpenImageBytes(editor, file);
  EXPECT_EQ(editor.LiveBuffers(), 0);
  return {image.result, image.failedSelector, image.message};
}

// The tool's direct reading; afterwards nothing may be held by the module,
// and its state is as before (PluginMain leaves its latest call block).
DocumentReading Read(const Bytes& file, const EditorSetup& setup = nullptr) {
  // A reference, so the checks after the reading see the module's live state and not a copy taken
  // before it.
  const mirelle::ModuleState& state = mirelle::LoadedModule();
  // An earlier open through PluginMain may have left a pointer here, so the later check compares
  // with this value instead of with null.
  const mirelle::HostCallBlock* callBlockBefore = state.callBlock;
  // No module is given to this editor, because the reader is called directly.
  editor::Editor editor(nullptr);
  if (setup) setup(editor);
  editor::EditorFile handle = editor::EditorFile::FromBytes(file);
  DocumentReading reading = ReadDocumentWith(editor, handle.Handle());
  // These checks also run when the reading failed, so the refusal cases prove that buffers and
  // suites taken before the failure are given back.
  EXPECT_EQ(editor.LiveBuffers(), 0);
  EXPECT_EQ(editor.SuitesHeld(), 0);
  EXPECT_EQ(editor.SeenFaults().foreignDisposals, 0);
  EXPECT_EQ(editor.SeenFaults().releasesUnheld, 0);
  EXPECT_EQ(state.document, nullptr);
  EXPECT_EQ(state.callBlock, callBlockBefore);
  EXPECT_TRUE(state.host.messages.Empty());
  return reading;
}

Verdict VerdictOf(const DocumentReading& reading) {
  return {reading.result, reading.failedSelector, reading.message};
}

// A size beyond the end gives the whole input, so a cut only shortens when the input is longer
// than the size.
Bytes Cut(const Bytes& bytes, size_t size) {
  return Bytes(bytes.begin(), bytes.begin() + std::min(size, bytes.size()));
}

// The xml goes in as it is, even when malformed. Header and layer stay a matching 4 x 2 image, so
// the description is the one part that varies.
Bytes WithInfo(const std::string& xml) {
  MirelleFileBuilder file;
  file.Header(1, 16, 4, 2).Info(xml).Layer(SolidPixels(4, 2, 255, 1, 2, 3));
  return file.Build();
}

// One file with the editor behaviour it meets; a null setup leaves the editor as constructed.
struct VerdictCase {
  const char* what;
  Bytes file;
  EditorSetup setup;
};

TEST(CliDocumentReading, GivesTheVerdictOfTheOpenSequence) {
  const Bytes sample = SampleBytes();
  // The cuts at 200 and 600 bytes must really shorten the sample. With a smaller one, Cut would
  // return it whole and those cases would test a plain success.
  ASSERT_GT(sample.size(), 700u);
  MirelleFileBuilder newer;
  newer.Header(2, 16, 1, 1);
  MirelleFileBuilder negativeInfo;
  negativeInfo.Header().ChunkClaiming("INFO", -5);
  MirelleFileBuilder hugeInfo;
  hugeInfo.Header().ChunkClaiming("INFO", INT32_MAX);
  Bytes unknownChunks = sample;
  MirelleFileBuilder extra;
  extra.Chunk("SELE", Bytes{1, 2}).ChunkClaiming("ABCD", INT32_MAX);
  unknownChunks.insert(unknownChunks.end(), extra.Build().begin(),
                       extra.Build().end());
  const Bytes linearDodge =
      WithInfo(ImageXml(4, 2, {R"(name="d" blendmode="5")"}));

  // The last five cases change what the editor grants; those before them change only the file.
  const std::vector<VerdictCase> cases = {
      {"the example", sample, nullptr},
      {"unknown chunks, one claiming 2 GB", unknownChunks, nullptr},
      {"empty", Bytes{}, nullptr},
      {"wrong magic", Bytes{'K', 'N', 'V', 'X', 0, 0, 0, 16, 0, 0, 0, 1},
       nullptr},
      {"newer version", newer.Build(), nullptr},
      {"cut inside the description", Cut(sample, 200), nullptr},
      {"cut inside a layer block", Cut(sample, 600), nullptr},
      {"negative description length", negativeInfo.Build(), nullptr},
      {"description of 2 GB", hugeInfo.Build(), nullptr},
      {"description no XML", WithInfo("<image width="), nullptr},
      {"description root", WithInfo("<picture/>"), nullptr},
      {"zero width", WithInfo(ImageXml(0, 2, {})), nullptr},
      {"every buffer refused", sample,
       [](editor::Editor& e) { e.RefuseBuffersFrom(1); }},
      {"the third buffer refused", sample,
       [](editor::Editor& e) { e.RefuseBufferRequest(3); }},
      {"no suite access", sample,
       [](editor::Editor& e) { e.WithoutSuiteAccess(true); }},
      {"no buffer suite", sample,
       [](editor::Editor& e) { e.FailSuite(BufferSuite, -7); }},
      {"linear dodge without action control", linearDodge,
       [](editor::Editor& e) { e.FailSuite(ActionControlSuite, -9); }},
  };
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected verdict is computed, not written down, so a reworded message needs no edit here
    // while both paths give it. The setup is applied to two separate editors, so the third buffer
    // request is counted from one in each.
    const Verdict expected = OpenSequenceVerdict(c.file, c.setup);
    EXPECT_EQ(VerdictOf(Read(c.file, c.setup)), expected);
  }
}

TEST(CliDocumentReading, TheExampleLayersAsTheEditorReceivesThem) {
  const Bytes sample = SampleBytes();
  editor::Editor opener(editor::LoadModule());
  const editor::OpenedImage opened = editor::OpenImageBytes(opener, sample);
  // Fatal, because comparing layers with a failed open would say nothing.
  ASSERT_EQ(opened.result, 0) << opened.message;

  const DocumentReading reading = Read(sample);
  ASSERT_EQ(reading.result, 0) << reading.message;
  EXPECT_EQ(reading.width, opened.width);
  EXPECT_EQ(reading.height, opened.height);
  // The loop below indexes both lists with one counter, so unequal sizes must stop the test first.
  ASSERT_EQ(reading.layers.size(), opened.layers.size());
  // Each block as long as its LAYR chunk, in file order.
  std::vector<int32_t> blockLengths;
  // ListChunks supplies the lengths apart from the document reading, which makes them a second
  // source for compressedBytes.
  for (const ChunkEntry& chunk : ListChunks(sample).chunks) {
    if (TagText(chunk.tag) == "LAYR") blockLengths.push_back(chunk.length);
  }
  ASSERT_EQ(blockLengths.size(), reading.layers.size());
  for (size_t i = 0; i < reading.layers.size(); ++i) {
    SCOPED_TRACE(i);
    const ReadLayer& layer = reading.layers[i];
    EXPECT_EQ(layer.name, opened.layers[i].name);
    EXPECT_EQ(layer.visible, opened.layers[i].visible);
    EXPECT_EQ(layer.opacity, opened.layers[i].opacity);
    EXPECT_EQ(layer.blendKey, opened.layers[i].blendKey);
    EXPECT_EQ(layer.compressedBytes, blockLengths[i]);
  }
  // Position and size are checked against fixed numbers of the sample: its second layer covers
  // columns 40 to 55 and rows 4 to 19.
  EXPECT_EQ(reading.layers[1].left, 40);
  EXPECT_EQ(reading.layers[1].top, 4);
  EXPECT_EQ(reading.layers[1].width, 16);
  EXPECT_EQ(reading.layers[1].height, 16);
}

TEST(CliDocumentReading, ExpandsNoPixelBlock) {
  // A 1000 x 1000 layer whose block is small: reading it must take far less
  // than the 4 MB of its expanded pixels, and a block that cannot be
  // expanded is no concern of the reader.
  MirelleFileBuilder file;
  // The description names two layers, so it needs two LAYR chunks: one real block and one of six
  // bytes.
  file.Header(1, 16, 1000, 1000)
      .Info(ImageXml(1000, 1000, {R"(name="big")", R"(name="broken")"}))
      .Layer(SolidPixels(1000, 1000, 255, 9, 9, 9))
      .Chunk("LAYR", Bytes{0x78, 0x9C, 1, 2, 3, 4});
  // Read() is not used here, since its editor is gone on return and the peak is needed afterwards.
  editor::Editor editor(nullptr);
  editor::EditorFile handle = editor::EditorFile::FromBytes(file.Build());
  const DocumentReading reading = ReadDocumentWith(editor, handle.Handle());
  EXPECT_EQ(reading.result, 0) << reading.message;
  ASSERT_EQ(reading.layers.size(), 2u);
  EXPECT_EQ(reading.layers[1].compressedBytes, 6);
  // Expanded pixels would take 1000 x 1000 x 4 = 4,000,000 bytes, forty times this limit.
  EXPECT_LT(editor.PeakBufferBytes(), 100000);
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

TEST(CliDocumentReading, AFileThatCannotBeOpenedAndTheModuleStateKept) {
  const DocumentReading missing =
      ReadDocumentFile(MIRELLE_SOURCE_DIR "/no/such/file.mirl");
  EXPECT_EQ(missing.result, mirelle::FileNotFound);
  EXPECT_NE(missing.message.find("cannot open"), std::string::npos);

  // A reading in between leaves the module's current call block alone.
  mirelle::ModuleState& state = mirelle::LoadedModule();
  // Only the address of this block is compared, so its contents stay zeroed.
  mirelle::HostCallBlock other{};
  state.callBlock = &other;
  const DocumentReading sample = ReadDocumentFile(SamplePath);
  EXPECT_EQ(sample.result, 0) << sample.message;
  EXPECT_EQ(sample.layers.size(), 3u);
  EXPECT_EQ(state.callBlock, &other);
  // The block is a local, so the module must not keep its address past this test. The checks above
  // are EXPECT, not ASSERT, so that this line is reached even when they fail.
  state.callBlock = nullptr;
}

}  // namespace
