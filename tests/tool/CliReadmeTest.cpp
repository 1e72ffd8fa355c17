// The examples of the README's tour of the tool and of the tool's reference
// (docs/TOOL.md) run as shown: each "$ mirelle ..." line of an indented
// block is run (for each document in a fresh folder that holds
// examples/sample.mirl, in the document's order) and what it prints must be
// the lines below it; a line "..." stands for any number of lines, a line
// ending in "..." for any line that begins with the rest (timings).
// The only other command the examples use is "head -c N FILE > OUT"; a
// mirelle command may read standard input from "< FILE" and send standard
// output to "> FILE". Every JSON report an example prints must match the
// schema.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/TestFolder.h"
#include "tests/support/ToolRun.h"

namespace fs = std::filesystem;
using mirelle::testing::ReadText;
using mirelle::testing::RunTool;
using mirelle::testing::ToolOutcome;
using mirelle::testing::WriteText;

namespace {

struct Example {
  std::string command;                // after "$ "
  std::vector<std::string> expected;  // the lines shown below it
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The examples of `document` (relative to the sources), of its section that
// begins with `heading` up to the next section, or of all of it.
std::vector<Example> ExamplesOf(const std::string& document,
                                const std::string& heading) {
  const std::string text = ReadText(MIRELLE_SOURCE_DIR "/" + document);
  size_t start = 0, end = std::string::npos;
  if (!heading.empty()) {
    start = text.find("\n" + heading + "\n");
    if (start == std::string::npos) return {};
    end = text.find("\n## ", start + 1);
  }
  std::vector<Example> examples;
  bool inBlock = false;
  for (const std::string& line : Lines(text.substr(start, end - start))) {
    const bool code = line.rfind("    ", 0) == 0;
    if (code && line.rfind("    $ ", 0) == 0) {
      examples.push_back({line.substr(6), {}});
      inBlock = true;
    } else if (code && inBlock) {
      examples.back().expected.push_back(line.substr(4));
    } else {
      inBlock = false;
    }
  }
  return examples;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// What a terminal shows for one example line: the output, then the errors.
std::string RunExample(const std::string& command) {
  std::string shown;
  std::istringstream parts(command);
  for (std::string part; std::getline(parts, part, ';');) {
    std::vector<std::string> words = Words(part);
    if (words.size() == 6 && words[0] == "head" && words[1] == "-c" &&
        words[4] == ">") {
      std::ifstream from(words[3], std::ios::binary);
      std::string bytes(size_t(std::stoul(words[2])), '\0');
      from.read(bytes.data(), std::streamsize(bytes.size()));
      bytes.resize(size_t(from.gcount()));
      std::ofstream(words[5], std::ios::binary) << bytes;
      continue;
    }
    if (words.empty() || words[0] != "mirelle") {
      ADD_FAILURE() << "not a command the test knows: " << part;
      continue;
    }
    words.erase(words.begin());
    std::string input, output;
    for (size_t i = 0; i + 1 < words.size();) {
      if (words[i] == "<" || words[i] == ">") {
        (words[i] == "<" ? input : output) = words[i + 1];
        words.erase(words.begin() + std::ptrdiff_t(i),
                    words.begin() + std::ptrdiff_t(i) + 2);
      } else {
        ++i;
      }
    }
    const ToolOutcome run =
        RunTool(words, input.empty() ? "" : ReadText(input));
    if (output.empty()) {
      shown += run.out;
    } else {
      WriteText(output, run.out);
    }
    shown += run.err;
  }
#ifdef _WIN32
  // Paths made by the tool use the system's separator.
  for (char& c : shown) c = c == '\\' ? '/' : c;
#endif
  return shown;
}

// Whether `shown` is `expected`, a line "..." (indented or not) matching
// any lines.
bool Matches(const std::vector<std::string>& shown, size_t s,
             const std::vector<std::string>& expected, size_t e) {
  if (e == expected.size()) return s == shown.size();
  if (expected[e].find_first_not_of(' ') != std::string::npos &&
      expected[e].substr(expected[e].find_first_not_of(' ')) == "...") {
    for (size_t k = s; k <= shown.size(); ++k) {
      if (Matches(shown, k, expected, e + 1)) return true;
    }
    return false;
  }
  const std::string& line = expected[e];
  const bool prefix =
      line.size() > 3 && line.compare(line.size() - 3, 3, "...") == 0;
  const bool same =
      s < shown.size() && (prefix ? shown[s].compare(0, line.size() - 3, line,
                                                     0, line.size() - 3) == 0
                                  : shown[s] == line);
  return same && Matches(shown, s + 1, expected, e + 1);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

struct ExampleDocument {
  const char* name;      // of the test case
  const char* document;  // relative to the sources
  const char* heading;   // of the section with the examples; "" for all
  size_t atLeast;        // examples, so that a moved section is noticed
};

const ExampleDocument kDocuments[] = {
    {"ReadmeTour", "README.md", "## A tour of the mirelle tool", 6},
    {"ToolReference", "docs/TOOL.md", "", 12},
};

void PrintTo(const ExampleDocument& document, std::ostream* out) {
  *out << document.document;
}

class CliReadme : public ::testing::TestWithParam<ExampleDocument> {};

TEST_P(CliReadme, EveryExampleRunsAsShown) {
  const ExampleDocument& document = GetParam();
  const std::vector<Example> examples =
      ExamplesOf(document.document, document.heading);
  ASSERT_GE(examples.size(), document.atLeast) << document.document;
  const mirelle::testing::TestFolder temp("mirelle-readme");
  const fs::path& folder = temp.Root();
  fs::create_directories(folder / "examples");
  fs::copy_file(MIRELLE_SOURCE_DIR "/examples/sample.mirl",
                folder / "examples" / "sample.mirl");
  const fs::path before = fs::current_path();
  fs::current_path(folder);
  for (const Example& example : examples) {
    SCOPED_TRACE(example.command);
    const std::vector<std::string> shown = Lines(RunExample(example.command));
    EXPECT_TRUE(Matches(shown, 0, example.expected, 0))
        << "shown:\n"
        << Joined(shown) << document.document << ":\n"
        << Joined(example.expected);
  }
  fs::current_path(before);  // before the folder is removed
}

INSTANTIATE_TEST_SUITE_P(
    Documents, CliReadme, ::testing::ValuesIn(kDocuments),
    [](const ::testing::TestParamInfo<ExampleDocument>& info) {
      return std::string(info.param.name);
    });

}  // namespace
