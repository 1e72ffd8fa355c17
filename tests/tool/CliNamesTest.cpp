// File and folder names in every script reach the system as they were
// typed (on Windows the arguments come as UTF-16, and every file is opened
// by its UTF-16 name, whatever the ANSI code page), and come back in the
// messages and in the JSON reports unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/SamplePath.h"
#include "tests/support/TestFolder.h"
#include "tests/support/ToolRun.h"
#include "tools/mirelle/base/ExitCodes.h"

namespace fs = std::filesystem;
using namespace mirelle::tool;
using mirelle::testing::RunTool;
using mirelle::testing::ToolOutcome;

namespace {

using mirelle::testing::SamplePath;

struct Script {
  const char* what;
  std::string stem;  // UTF-8
};

const std::vector<Script>& Scripts() {
  static const std::vector<Script> scripts = {
      {"Latin",
       "\xC3\x9C"
       "ber \xC3\xA9t\xC3\xA9"},                        // Über été
      {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},  // 日本語
      {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"Greek", "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1"},  // Ωμέγα
      {"Arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"},
      {"Hangul", "\xED\x95\x9C\xEA\xB8\x80"},  // 한글
      // Beyond the first plane: a surrogate pair in UTF-16.
      {"emoji", "\xF0\x9F\x8E\xA8 art"},
  };
  return scripts;
}

bool Exists(const std::string& utf8) { return fs::exists(fs::u8path(utf8)); }

class CliNamesTest : public mirelle::testing::FolderTest {
 protected:
  CliNamesTest() : FolderTest("mirelle-names") {}
};

TEST_F(CliNamesTest, EverySubcommandTakesNamesInEveryScript) {
  for (const Script& script : Scripts()) {
    SCOPED_TRACE(script.what);
    // A folder of such a name too: outputs go into it.
    const std::string folder = Path("Ordner \xC3\xA9 " + script.stem);
    fs::create_directories(fs::u8path(folder));
    const std::string mirl = folder + "/" + script.stem + ".mirl";
    fs::copy_file(SamplePath, fs::u8path(mirl),
                  fs::copy_options::overwrite_existing);

    const ToolOutcome info = RunTool({"info", mirl});
    EXPECT_EQ(info.status, ExitSuccess) << info.err;
    EXPECT_EQ(info.out.rfind(mirl + " (2748 bytes)\n", 0), 0u) << info.out;
    const ToolOutcome json = RunTool({"info", "--json", mirl});
    EXPECT_EQ(nlohmann::json::parse(json.out)["file"], mirl);
    EXPECT_TRUE(nlohmann::json::parse(json.out)["fileRaw"].is_null());
    const ToolOutcome open = RunTool({"open", "--json", mirl});
    EXPECT_EQ(open.status, ExitSuccess) << open.err;
    EXPECT_EQ(nlohmann::json::parse(open.out)["file"], mirl);

    const std::string png = folder + "/" + script.stem + ".png";
    const ToolOutcome flat = RunTool({"flatten", mirl, png});
    EXPECT_EQ(flat.status, ExitSuccess) << flat.err;
    EXPECT_TRUE(Exists(png));
    EXPECT_NE(flat.err.find("wrote " + png), std::string::npos) << flat.err;

    const std::string layers = folder + "/" + script.stem + " layers";
    const ToolOutcome exported = RunTool({"export", mirl, layers});
    EXPECT_EQ(exported.status, ExitSuccess) << exported.err;
    EXPECT_EQ(Names(fs::u8path(layers)).size(), 3u);

    const std::string thumb = folder + "/" + script.stem + " thumb.png";
    EXPECT_EQ(RunTool({"thumbnail", mirl, thumb}).status, ExitSuccess);
    EXPECT_TRUE(Exists(thumb));

    const std::string ora = folder + "/" + script.stem + ".ora";
    const std::string back = folder + "/" + script.stem + " back.mirl";
    EXPECT_EQ(RunTool({"convert", mirl, ora}).status, ExitSuccess);
    const ToolOutcome converted = RunTool({"convert", ora, back});
    EXPECT_EQ(converted.status, ExitSuccess) << converted.err;
    EXPECT_TRUE(Exists(back));

    // pack names each layer after its file.
    const std::string packed = folder + "/" + script.stem + " packed.mirl";
    const ToolOutcome pack = RunTool({"pack", packed, png});
    EXPECT_EQ(pack.status, ExitSuccess) << pack.err;
    const nlohmann::json report =
        nlohmann::json::parse(RunTool({"info", "--json", packed}).out);
    ASSERT_EQ(report["layers"].size(), 1u);
    EXPECT_EQ(report["layers"][0]["name"], script.stem);

    // A missing name is named as typed.
    const std::string missing = folder + "/" + script.stem + " missing.mirl";
    EXPECT_NE(RunTool({"info", missing}).err.find("cannot read " + missing),
              std::string::npos);
  }
}

}  // namespace
