// The seeds of fuzz_expansion replayed through its check in every build,
// so that the expansion meets the restart rule also where libFuzzer does
// not run (the Windows build under Wine, with its 32-bit heap).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/EditorFile.h"
#include "fuzz/support/ExpansionCheck.h"

namespace mirelle {
namespace {

TEST(ExpansionSeedsTest, EverySeedAgreesWithTheRestartRule) {
  const std::filesystem::path seeds =
      std::filesystem::path(MIRELLE_SOURCE_DIR) / "fuzz/corpus/fuzz_expansion";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    const std::vector<uint8_t> input =
        editor::ReadWholeFile(entry.path().string());
    ASSERT_FALSE(input.empty()) << entry.path();
    EXPECT_EQ(fuzz::CheckExpansionInput(input.data(), input.size()), "")
        << entry.path().filename();
    ++replayed;
  }
  EXPECT_GE(replayed, 10);
}

}  // namespace
}  // namespace mirelle
