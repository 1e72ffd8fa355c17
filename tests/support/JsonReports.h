// Every JSON report a test makes is checked against the published schema
// (docs/report.schema.json) with Debian's python3-jsonschema, by
// tests/json/validate_reports.py. Natively only: the Windows build prints
// the same reports, and its tests cannot start the validator.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace mirelle::testing {

// `jsonLines`: what a --json run printed, one report per line.
inline void ExpectReportsMatchTheSchema(const std::string& jsonLines) {
#ifndef _WIN32
  if (jsonLines.empty()) return;
  static int counter = 0;
  const std::string file =
      (std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR")
                                                    : "/tmp") +
       "/mirelle-reports-" + std::to_string(getpid()) + "-" +
       std::to_string(counter++) + ".jsonl");
  std::ofstream(file, std::ios::binary) << jsonLines;
  const std::string command =
      "python3 " MIRELLE_SOURCE_DIR "/tests/json/validate_reports.py " +
      std::string(MIRELLE_SOURCE_DIR "/docs/report.schema.json ") + file;
  const int status = std::system(command.c_str());
  std::remove(file.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "a report does not match the schema:\n"
      << jsonLines;
#else
  (void)jsonLines;
#endif
}

}  // namespace mirelle::testing
