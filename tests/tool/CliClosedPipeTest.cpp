// A reader that goes away: like cat and grep, the tool ends by SIGPIPE
// without a word when standard output is a pipe nobody reads any more.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TestFolder.h"

#ifndef _WIN32
#include <sys/wait.h>

namespace mirelle::tool {
namespace {

TEST(CliClosedPipe, EndsTheToolBySigpipeWithoutAWord) {
  mirelle::testing::TestFolder folder("closed-pipe");
  const std::string sample = MIRELLE_SOURCE_DIR "/examples/sample.mirl";
  // Far more report than a pipe holds, so that the tool writes after the
  // reader has gone.
  std::string files;
  for (int i = 0; i < 400; ++i) files += " '" + sample + "'";
  const std::string err = folder.Path("err");
  const std::string script = folder.Path("run.sh");
  mirelle::testing::WriteText(
      script, "set -o pipefail\n'" MIRELLE_TOOL_PATH "' info" + files + " 2>'" +
                  err + "' | head -c 1 >/dev/null\nexit ${PIPESTATUS[0]}\n");
  const int status = std::system(("bash '" + script + "'").c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGPIPE);
  EXPECT_EQ(mirelle::testing::ReadText(err), "");
}

}  // namespace
}  // namespace mirelle::tool
#endif
