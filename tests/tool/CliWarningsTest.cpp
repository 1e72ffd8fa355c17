// Warnings are counted by kind: the first few of each are shown, one line
// says how many more were left out, and --quiet shows none. A file of
// 70,000 layers gives a few lines, and its archive is a valid zip64 one.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/MirelleFileBuilder.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolRun.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/base/Warnings.h"
#include "tools/mirelle/openraster/ZipReader.h"

using namespace mirelle::tool;
using mirelle::testing::Bytes;
using mirelle::testing::RunTool;
using mirelle::testing::ToolOutcome;

namespace {

// Layers without a blend mode reach the editor with key 0: none of the
// nine modes, a warning each.
Bytes UnknownBlendLayers(int layers) {
  return mirelle::testing::TinyLayersFile(4, 4, layers);
}

size_t Lines(const std::string& text, const std::string& part) {
  size_t count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    count += line.find(part) != std::string::npos ? 1 : 0;
  }
  return count;
}

TEST(Warnings, TheFirstFewOfEachKindAndHowManyMore) {
  std::ostringstream err;
  {
    Warnings warnings(err, false);
    for (int i = 0; i < 12; ++i)
      warnings.Warn("odd", "odd " + std::to_string(i));
    warnings.Warn("rare", "rare 0");
    EXPECT_EQ(warnings.Count("odd"), 12);
    EXPECT_EQ(warnings.Total(), 13);
  }  // the summary comes when the sink ends
  EXPECT_EQ(err.str(),
            "mirelle: warning: odd 0\nmirelle: warning: odd 1\n"
            "mirelle: warning: odd 2\nmirelle: warning: odd 3\n"
            "mirelle: warning: odd 4\nmirelle: warning: rare 0\n"
            "mirelle: warning: 7 more warnings of this kind (odd) left out\n");
  std::ostringstream quiet;
  {
    Warnings warnings(quiet, true);
    for (int i = 0; i < 12; ++i) warnings.Warn("odd", "odd");
    warnings.Finish();
    EXPECT_EQ(warnings.Total(), 12);
  }
  EXPECT_EQ(quiet.str(), "");
  std::ostringstream one;
  {
    Warnings warnings(one, false);
    for (int i = 0; i < 6; ++i) warnings.Warn("odd", "odd");
  }
  EXPECT_EQ(Lines(one.str(), "1 more warning of this kind (odd) left out"), 1u);
}

class CliWarningsTest : public mirelle::testing::FolderTest {
 protected:
  CliWarningsTest() : FolderTest("mirelle-warnings") {}
};

TEST_F(CliWarningsTest, ManyWarningsOfOneKindAreCountedAndQuietSilencesThem) {
  mirelle::testing::WriteBytes(folder_ / "odd.mirl", UnknownBlendLayers(12));
  const std::string file = Path("odd.mirl");
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"flatten", file, Path("f.png"), "--force"},
           {"convert", file, Path("c.ora"), "--force"}}) {
    SCOPED_TRACE(args[0]);
    const ToolOutcome shown = RunTool(args);
    ASSERT_EQ(shown.status, ExitSuccess) << shown.err;
    EXPECT_EQ(Lines(shown.err, "mirelle: warning: layer "), 5u) << shown.err;
    EXPECT_EQ(Lines(shown.err,
                    "mirelle: warning: 7 more warnings of this "
                    "kind (layers of an unknown blend mode) left "
                    "out"),
              1u)
        << shown.err;
    std::vector<std::string> quiet = args;
    quiet.push_back("-q");
    const ToolOutcome silent = RunTool(quiet);
    ASSERT_EQ(silent.status, ExitSuccess) << silent.err;
    EXPECT_EQ(silent.err, "");
  }
}

TEST_F(CliWarningsTest, SeventyThousandLayersMakeAValidArchiveAndAFewLines) {
  constexpr int Layers = 70000;
  mirelle::testing::WriteBytes(folder_ / "many.mirl",
                               UnknownBlendLayers(Layers));
  const ToolOutcome run =
      RunTool({"convert", Path("many.mirl"), Path("many.ora")});
  ASSERT_EQ(run.status, ExitSuccess) << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 7) << run.err;
  EXPECT_EQ(Lines(run.err, std::to_string(Layers - 5) + " more warnings"), 1u);
  // The layers, the stack, the mimetype, the flattened image and its
  // thumbnail: past what the classic end record counts.
  {  // closed before the archive is replaced (Windows keeps open files)
    ZipReader zip;
    std::string error;
    ASSERT_TRUE(zip.Open(Path("many.ora"), error, Layers + 4)) << error;
    EXPECT_EQ(zip.Entries().size(), size_t(Layers + 4));
    EXPECT_NE(zip.Find("stack.xml"), nullptr);
  }
  const ToolOutcome quiet = RunTool(
      {"convert", "-q", Path("many.mirl"), Path("many.ora"), "--force"});
  ASSERT_EQ(quiet.status, ExitSuccess) << quiet.err;
  EXPECT_EQ(quiet.err, "");
}

}  // namespace
