// The option table against what is made from it: --help, SUB --help, the
// man page and the bash completion must all name every subcommand and
// option of the table, so that they cannot drift apart; and the face's
// answers to a mistyped command line.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestFolder.h"
#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/face/Arguments.h"
#include "tools/mirelle/face/Completion.h"
#include "tools/mirelle/face/ManPage.h"
#include "tools/mirelle/face/OptionTable.h"

namespace mirelle::tool {
namespace {

// Checks the texts made from the table that Tool() returns, and the answers of ParseArguments.
// HelpOf gets a help text by running the parser with string streams for both outputs, and expects
// it to stop there with ExitSuccess. The first test walks the table and searches help, man page
// and completion script for its names, as substrings, whole words or roff markup. The completion
// test runs the script in a real bash through a pipe and is compiled only off Windows. The last
// test gives whole command lines to the parser and compares exit code and message.
std::string HelpOf(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const ParsedArguments parsed = ParseArguments(args, out, err);
  EXPECT_FALSE(parsed.proceed);
  EXPECT_EQ(parsed.exitCode, ExitSuccess) << err.str();
  return out.str();
}

// A plain substring search: "info" is also found in "infos". Callers that need an exact name put
// the surrounding markup into `word` or use ContainsWord.
bool Contains(const std::string& text, const std::string& word) {
  return text.find(word) != std::string::npos;
}

// `word` with no letter, digit or hyphen on either side.
bool ContainsWord(const std::string& text, const std::string& word) {
  // The hyphen counts as part of a word, so "-v" is not found in "--verbose". The cast matters
  // because isalnum is undefined for a negative char.
  const auto part = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
  };
  // A hit inside a longer word does not end the search. For "-v" in "--verbose -v", the hit at 1
  // follows a hyphen and is passed over, and the one at 10 follows a space and ends the text, so
  // it counts.
  for (size_t at = text.find(word); at != std::string::npos;
       at = text.find(word, at + 1)) {
    const size_t end = at + word.size();
    if ((at == 0 || !part(text[at - 1])) &&
        (end == text.size() || !part(text[end]))) {
      return true;
    }
  }
  return false;
}

// "--max-pixels" as roff writes it.
std::string InRoff(const std::string& word) {
  std::string roff;
  // Each hyphen gets a backslash, so "-v" turns into "\-v"; other characters pass unchanged.
  for (char c : word) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  return roff;
}

// The line of the completion that lists a subcommand's options.
std::string CompletionOptionsOf(const std::string& script,
                                const std::string& subcommand) {
  // Must match the branch in the generated script to the letter, its six leading spaces included.
  // If the script's layout changes, nothing is found and the option checks fail on an empty line.
  const std::string start = "      " + subcommand + ") options+=\"";
  const size_t at = script.find(start);
  if (at == std::string::npos) return "";
  // Stops before the newline. On a last line without one, the count is larger than what is left
  // and substr cuts it to the end of the script.
  return script.substr(at, script.find('\n', at) - at);
}

// The check goes from the table to the texts, so a new table entry is covered without a change
// here.
TEST(OptionTable, EveryOptionIsInTheHelpTheManPageAndTheCompletion) {
  const ToolTable& tool = Tool();
  const std::string help = HelpOf({"--help"});
  const std::string man = ManPageText("1.0");
  const std::string completion = BashCompletion();
  // Only the text between the two headings is kept, so that an option described under OPTIONS
  // cannot pass for one shown in the synopsis. Without a SYNOPSIS heading substr throws, which
  // also fails the test.
  const size_t synopsisAt = man.find(".SH SYNOPSIS");
  const std::string synopsis =
      man.substr(synopsisAt, man.find(".SH DESCRIPTION") - synopsisAt);
  for (const std::string& name : tool.globalOptions) {
    const OptionEntry& option = FindOption(name);
    EXPECT_TRUE(Contains(help, option.name)) << name;
    EXPECT_TRUE(Contains(man, "\\fB" + InRoff(option.name) + "\\fR")) << name;
    EXPECT_TRUE(ContainsWord(completion, option.name)) << name;
    // Not every option has a short name. Where there is one, the help must show both joined by a
    // comma without a space.
    if (!option.shortName.empty()) {
      EXPECT_TRUE(Contains(help, option.shortName + "," + option.name));
      EXPECT_TRUE(ContainsWord(completion, option.shortName)) << name;
    }
  }
  // With an empty table the loop below would check nothing and the test would pass.
  ASSERT_FALSE(tool.subcommands.empty());
  for (const SubcommandEntry& sub : tool.subcommands) {
    const std::string subHelp = HelpOf({sub.name, "--help"});
    EXPECT_TRUE(Contains(help, "  " + sub.name)) << sub.name;
    EXPECT_TRUE(Contains(man, ".SS \"mirelle " + sub.name + "\"")) << sub.name;
    EXPECT_TRUE(ContainsWord(completion, sub.name)) << sub.name;
    // The search is limited to this subcommand's own line, since the same option listed for
    // another subcommand would otherwise satisfy it.
    const std::string listed = CompletionOptionsOf(completion, sub.name);
    for (const PositionalEntry& positional : sub.positionals) {
      EXPECT_TRUE(Contains(subHelp, positional.name)) << sub.name;
      EXPECT_TRUE(Contains(man, "\\fI" + positional.name + "\\fR")) << sub.name;
    }
    for (const OptionUse& use : sub.options) {
      const OptionEntry& option = FindOption(use.name);
      EXPECT_TRUE(Contains(subHelp, option.name))
          << sub.name << " " << use.name;
      EXPECT_TRUE(ContainsWord(listed, option.name))
          << sub.name << " " << use.name << ": " << listed;
      // The synopsis of the subcommand shows it.
      EXPECT_TRUE(Contains(synopsis, "\\fB" + InRoff(option.name) + "\\fR"))
          << sub.name << " " << use.name;
    }
    // Every subcommand's own help still says how it ends.
    EXPECT_TRUE(Contains(subHelp, "Exit status: ")) << sub.name;
  }
  // Each option is described once, under OPTIONS.
  for (const OptionEntry& option : tool.options) {
    // In roff, .TP starts a paragraph whose next line is its tag. An option -x, --xyz must
    // therefore appear as ".TP", a newline and "\fB\-x\fR, \fB\-\-xyz\fR"; a mention in running
    // text does not count.
    EXPECT_TRUE(Contains(
        man,
        ".TP\n" +
            std::string(option.shortName.empty()
                            ? ""
                            : "\\fB" + InRoff(option.shortName) + "\\fR, ") +
            "\\fB" + InRoff(option.name) + "\\fR"))
        << option.name;
  }
}

TEST(OptionTable, ManPageIsForPeople) {
  const std::string man = ManPageText("1.0");
  // The sections, in their usual order.
  size_t last = 0;
  for (const char* section :
       {".SH NAME", ".SH SYNOPSIS", ".SH DESCRIPTION", ".SH OPTIONS",
        ".SH \"EXIT STATUS\"", ".SH ENVIRONMENT", ".SH FILES", ".SH EXAMPLES",
        ".SH \"SEE ALSO\""}) {
    const size_t at = man.find(section);
    // Has to stop the test: npos is the largest value of its type and would pass the order check
    // below.
    ASSERT_NE(at, std::string::npos) << section;
    // Since `last` starts at 0, the first heading may not open the page; something, such as a
    // title line, has to stand before it.
    EXPECT_GT(at, last) << section;
    last = at;
  }
  // Lines of at most 80 columns, and no paragraph said twice.
  std::istringstream lines(man);
  std::string line, paragraph;
  std::map<std::string, int> paragraphs;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    // size() counts bytes of the source, so roff markup counts towards the 80 and a non-ASCII
    // character counts more than once.
    EXPECT_LE(line.size(), 80u) << "line " << number << ": " << line;
    // A line that starts with a dot is a roff request and ends the paragraph collected so far;
    // other lines are joined with spaces, so the same text broken at other places still compares
    // equal.
    if (!line.empty() && line[0] == '.') {
      // Short pieces, such as an option's tag, may well repeat; only those above 60 characters are
      // counted.
      if (paragraph.size() > 60) ++paragraphs[paragraph];
      paragraph.clear();
    } else {
      paragraph += line + " ";
    }
  }
  for (const auto& [text, count] : paragraphs) {
    EXPECT_EQ(count, 1) << text;
  }
}

#ifndef _WIN32
// What bash offers for the words of a command line, the last one being
// completed, from the generated script.
std::set<std::string> Offered(const std::string& script,
                              const std::vector<std::string>& words,
                              const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "completion.bash";
  mirelle::testing::WriteText(file, script);
  std::string array;
  for (const std::string& word : words) array += " '" + word + "'";
  // compopt is replaced by an empty function because the builtin fails when no completion is
  // running. The cd makes file names come from `folder`. The words end up inside a single-quoted
  // command, so they must hold no spaces or quotes. COMP_CWORD comes from the word count, so it
  // points at the last word even when that is empty.
  const std::string command =
      "cd '" + folder.string() + "' && bash -c 'compopt() { :; }; source " +
      file.string() + "; COMP_WORDS=(" + array +
      "); COMP_CWORD=" + std::to_string(words.size() - 1) +
      "; _mirelle; printf \"%s\\n\" \"${COMPREPLY[@]}\"'";
  std::set<std::string> offered;
  FILE* pipe = popen(command.c_str(), "r");
  // The empty set then shows up in the caller as expected words that were not offered.
  if (pipe == nullptr) return offered;
  char buffer[512];
  // Reads at most 511 characters at a time, so an answer must be shorter than that to arrive in
  // one piece.
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string word(buffer);
    if (!word.empty() && word.back() == '\n') word.pop_back();
    // With no answers printf still prints one empty line, which must not count as an offer.
    if (!word.empty()) offered.insert(word);
  }
  pclose(pipe);
  return offered;
}

// `words` starts with the program name and ends with the word being completed, which may be empty.
struct CompletionCase {
  std::vector<std::string> words;
  std::vector<std::string> offered;  // each of these among the answers
  std::vector<std::string> notOffered;
};

TEST(OptionTable, BashCompletesFromTheTable) {
  mirelle::testing::TestFolder folder("completion");
  // One directory and one .mirl file are enough to tell whether files, directories or neither are
  // offered.
  std::filesystem::create_directory(folder.Root() / "layers");
  mirelle::testing::WriteText(folder.Root() / "a.mirl", "x");
  const std::string script = BashCompletion();
  // After an option that takes a value, its values are offered or nothing, but no files. The
  // second argument of export is a directory, so "layers" is offered and "a.mirl" is not. With
  // "--layer 2" in front this must stay so: the 2 belongs to the option and may not be counted as
  // an argument.
  const std::vector<CompletionCase> cases = {
      {{"mirelle", "fl"}, {"flatten"}, {"info"}},
      {{"mirelle", "-"}, {"--verbose", "-v", "--version", "--quiet"}, {}},
      {{"mirelle", "open", "--"}, {"--json", "--max-pixels", "--verbose"}, {}},
      {{"mirelle", "pack", "o.mirl", "--b"}, {"--blend"}, {"--force"}},
      {{"mirelle", "pack", "o.mirl", "--blend", ""},
       {"normal", "linear-dodge", "subtract"},
       {"a.mirl"}},
      {{"mirelle", "thumbnail", "a.mirl", "--size", ""}, {}, {"a.mirl"}},
      {{"mirelle", "export", "a.mirl", ""}, {"layers"}, {"a.mirl"}},
      {{"mirelle", "export", "--layer", "2", "a.mirl", ""},
       {"layers"},
       {"a.mirl"}},
      {{"mirelle", "flatten", ""}, {"a.mirl", "layers"}, {}},
      {{"mirelle", "help", "th"}, {"thumbnail"}, {}},
  };
  for (const CompletionCase& c : cases) {
    const std::set<std::string> offered =
        Offered(script, c.words, folder.Root());
    std::string shown;
    for (const std::string& word : c.words) shown += word + " ";
    // Answers beyond the listed ones are accepted, so a new option does not break these cases.
    for (const std::string& word : c.offered) {
      EXPECT_EQ(offered.count(word), 1u) << shown << "-> " << word;
    }
    for (const std::string& word : c.notOffered) {
      EXPECT_EQ(offered.count(word), 0u) << shown << "-> " << word;
    }
  }
}
#endif

struct MistakeCase {
  std::vector<std::string> args;
  int exitCode;
  std::string said;  // on standard error (exit 2) or standard output
};

TEST(OptionTable, MistakesAreNamedAndHelpAndVersionWorkEverywhere) {
  // Near misses get a suggestion, be it a letter too many, two swapped or a bare beginning such as
  // "exp"; "zzzzzz" is close to nothing and gets the whole list. An option that asks for help or
  // the version wins over the arguments before it.
  const std::vector<MistakeCase> cases = {
      {{"infos", "x"},
       ExitUsage,
       "unknown subcommand \"infos\"; did you mean \"info\"?"},
      {{"thumbnial", "a", "b"}, ExitUsage, "did you mean \"thumbnail\"?"},
      {{"exp", "a", "b"}, ExitUsage, "did you mean \"export\"?"},
      {{"zzzzzz"}, ExitUsage, "the subcommands are info, open,"},
      {{"--bogus"}, ExitUsage, "unknown option --bogus"},
      {{"-q", "--bogus", "info", "a"}, ExitUsage, "unknown option --bogus"},
      {{}, ExitUsage, "a subcommand is required: info, open"},
      {{"help"}, ExitSuccess, "Subcommands:"},
      {{"help", "flatten"}, ExitSuccess, "Usage: mirelle flatten"},
      {{"-q", "help", "pack"}, ExitSuccess, "Usage: mirelle pack"},
      {{"help", "flaten"}, ExitUsage, "did you mean \"flatten\"?"},
      {{"info", "--version"}, ExitSuccess, "mirelle "},
      {{"flatten", "a.mirl", "b.png", "--version"}, ExitSuccess, "mirelle "},
      // A wrong option after a known subcommand is CLI11's own message.
      {{"info", "a.mirl", "--colour"}, ExitUsage, "--colour"},
  };
  for (const MistakeCase& c : cases) {
    std::ostringstream out, err;
    const ParsedArguments parsed = ParseArguments(c.args, out, err);
    std::string shown;
    for (const std::string& word : c.args) shown += word + " ";
    // Holds for the successful cases too: once help or version is printed there is nothing left to
    // run.
    EXPECT_FALSE(parsed.proceed) << shown;
    EXPECT_EQ(parsed.exitCode, c.exitCode) << shown << err.str();
    const std::string said = c.exitCode == ExitUsage ? err.str() : out.str();
    EXPECT_TRUE(Contains(said, c.said)) << shown << ": " << said;
    if (c.exitCode == ExitUsage) {
      // rfind with position 0 can only match at the start, so this asks for the prefix and not for
      // a mention further on.
      EXPECT_EQ(err.str().rfind("mirelle: ", 0), 0u) << shown << err.str();
    }
  }
}

}  // namespace
}  // namespace mirelle::tool
