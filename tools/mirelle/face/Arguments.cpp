/*
 * Turns the words after the program name into a filled CommandLine, or prints help, the version or
 * a usage error. ParseArguments first rewrites the `help` word, then builds the CLI11 app from the
 * option table, whose entries bind themselves to the one CommandLine that the result carries.
 * After the parse it notes which subcommand ran and checks what the parser was not told, such as
 * counts across options. The checking helpers return a problem as text, empty for none, and the
 * first problem found is the one reported.
 */
#include "tools/mirelle/face/Arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>
#include <ostream>

#include "tools/mirelle/base/ExitCodes.h"
#include "tools/mirelle/face/OptionTable.h"
#include "tools/mirelle/face/Version.h"

namespace mirelle::tool {
namespace {

// Usage errors begin like every other message of the tool.
std::string PrefixedFailure(const CLI::App* app, const CLI::Error& error) {
  return "mirelle: " + CLI::FailureMessage::simple(app, error);
}

std::string Footer(const std::string& own) {
  const ToolTable& tool = Tool();
  return (own.empty() ? "" : own + "\n") + "Exit status: " + tool.exitStatus +
         "\n" + tool.outputs + "\n";
}

std::string Names(const OptionEntry& option) {
  return option.shortName.empty() ? option.name
                                  : option.shortName + "," + option.name;
}

// The tool's own options, on the tool and on each subcommand, before or
// after the others.
void AddGlobalOptions(CLI::App& app, CommandLine& line) {
  for (const std::string& name : Tool().globalOptions) {
    const OptionEntry& option = FindOption(name);
    if (name == "--version") {
      // Made only when asked for: on Windows it reads the DLL's version.
      app.set_version_flag(
          name, [] { return VersionText(); }, option.summary);
    } else if (option.bind != nullptr) {
      // An entry without a bind is passed over here; CLI11 adds --help by itself.
      option.bind(app, Names(option), option.summary, line);
    }
  }
}

// Standard input can be read once: at most one "-" among the inputs.
std::string CheckStandardInput(const CommandLine& line) {
  std::vector<std::string> inputs = line.files;
  inputs.insert(inputs.end(), line.inputs.begin(), line.inputs.end());
  // With a list of files, `input` is already a copy of the first of them, so counting it too would
  // make a single "-" look like two.
  if (line.files.empty()) inputs.push_back(line.input);
  if (std::count(inputs.begin(), inputs.end(), "-") > 1) {
    return "- (standard input) can be read only once";
  }
  return "";
}

// Usage errors found after parsing; "" when there are none.
std::string CheckPack(const CommandLine& line) {
  const size_t inputs = line.inputs.size();
  // Fewer values than inputs are accepted; only a surplus, which has no input to go to, is an
  // error.
  if (line.names.size() > inputs) return "more --name options than inputs";
  if (line.opacities.size() > inputs) {
    return "more --opacity options than inputs";
  }
  if (line.blends.size() > inputs) return "more --blend options than inputs";
  for (int index : line.hidden) {
    // A negative index becomes a huge size_t and is refused here too. With 3 inputs, 2 is the last
    // index accepted and 3 is refused.
    if (size_t(index) >= inputs) {
      return "--hidden " + std::to_string(index) + ": there are only " +
             std::to_string(inputs) + " inputs (counted from 0)";
    }
  }
  return "";
}

std::string SubcommandList() {
  std::string list;
  for (const SubcommandEntry& subcommand : Tool().subcommands) {
    list += (list.empty() ? "" : ", ") + subcommand.name;
  }
  return list;
}

bool IsGlobalWord(const std::string& word) {
  for (const std::string& name : Tool().globalOptions) {
    const OptionEntry& option = FindOption(name);
    if (word == option.name || word == option.shortName) return true;
  }
  return false;
}

// What CLI11 would say too vaguely ("A subcommand is required") when the
// first word after the tool's own options is no subcommand; "" otherwise.
std::string CheckFirstWord(const std::vector<std::string>& args) {
  for (const std::string& word : args) {
    if (IsGlobalWord(word)) continue;
    // A lone "-" is not taken for an option: it goes on to be tested as a subcommand name.
    if (word.size() > 1 && word[0] == '-') {
      return "unknown option " + word + " before the subcommand (one of " +
             SubcommandList() + ")";
    }
    if (word == "help" || FindSubcommand(word) != nullptr) return "";
    const std::string nearest = NearestSubcommand(word);
    return "unknown subcommand \"" + word + "\"" +
           (nearest.empty() ? "; the subcommands are " + SubcommandList()
                            : "; did you mean \"" + nearest + "\"?");
  }
  // Reached when there was no word besides the tool's own options. With --help among them the
  // result is empty, so that the caller leaves the answer to CLI11.
  return args.empty() ||
                 std::find(args.begin(), args.end(), "--help") == args.end()
             ? "a subcommand is required: " + SubcommandList()
             : "";
}

// "help" and "help SUB" as "--help" and "SUB --help".
bool RewriteHelp(std::vector<std::string>& args, std::ostream& err) {
  auto word = std::find_if(args.begin(), args.end(), [](const std::string& a) {
    return !IsGlobalWord(a);
  });
  if (word == args.end() || *word != "help") return true;
  // Copied out before `args` is replaced, since `word` points into it. Words before `help`, and
  // those after the first one behind it, are dropped: "help info x" becomes "info --help".
  std::vector<std::string> rest(word + 1, args.end());
  if (rest.empty()) {
    args = {"--help"};
    return true;
  }
  if (FindSubcommand(rest.front()) == nullptr) {
    const std::string nearest = NearestSubcommand(rest.front());
    err << "mirelle: help: unknown subcommand \"" << rest.front() << "\""
        << (nearest.empty() ? "; the subcommands are " + SubcommandList()
                            : "; did you mean \"" + nearest + "\"?")
        << "\n";
    return false;
  }
  args = {rest.front(), "--help"};
  return true;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& given,
                               std::ostream& out, std::ostream& err) {
  ParsedArguments parsed;
  CommandLine& line = parsed.commandLine;
  std::vector<std::string> args = given;
  std::string problem;
  if (!RewriteHelp(args, err)) {
    parsed.exitCode = ExitUsage;
    return parsed;
  }

  const ToolTable& tool = Tool();
  CLI::App app{tool.summary, "mirelle"};
  // Paths may begin with '/' on every system (Wine passes Unix paths), so
  // "/x" is never an option; set before the subcommands, which inherit it.
  app.allow_windows_style_options(false);
  // Exactly one subcommand is required, so after a good parse one entry of `chosen` is marked as
  // parsed.
  app.require_subcommand(1);
  app.footer(Footer(""));
  app.failure_message(PrefixedFailure);
  AddGlobalOptions(app, line);

  // CLI11 tells which subcommand ran through its App object, so each object is mapped back to its
  // enum value.
  std::map<const CLI::App*, Subcommand> chosen;
  for (const SubcommandEntry& entry : tool.subcommands) {
    CLI::App* sub = app.add_subcommand(entry.name, entry.summary);
    chosen[sub] = entry.subcommand;
    for (const PositionalEntry& positional : entry.positionals) {
      positional.bind(*sub, positional.name, positional.summary, line);
    }
    for (const OptionUse& use : entry.options) {
      const OptionEntry& option = FindOption(use.name);
      option.bind(*sub, Names(option),
                  use.summary.empty() ? option.summary : use.summary, line);
    }
    AddGlobalOptions(*sub, line);
    sub->footer(Footer(entry.footer));
  }

  try {
    // CLI11 consumes a vector from its back.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    // CLI11 throws for help and the version as well, with exit code 0; these must not be searched
    // for a usage error.
    const bool helpOrVersion = error.get_exit_code() == 0;
    parsed.versionShown =
        dynamic_cast<const CLI::CallForVersion*>(&error) != nullptr;
    problem = helpOrVersion ? "" : CheckFirstWord(args);
    // Empty text means that the first word was in order, so CLI11's own message is the more exact
    // one; app.exit prints it. CLI11's various error codes are all reduced to ExitUsage.
    if (problem.empty()) {
      const int code = app.exit(error, out, err);
      parsed.exitCode = code == 0 ? ExitSuccess : ExitUsage;
      return parsed;
    }
  }

  for (const auto& [sub, subcommand] : chosen) {
    if (sub->parsed()) line.subcommand = subcommand;
  }
  // Code that works on one input reads `input`, so the first of a list is put there as well;
  // CheckStandardInput allows for the copy.
  if (!line.files.empty()) line.input = line.files.front();
  // The tests for an empty `problem` keep a complaint from the failed parse: the later checks
  // would look at a CommandLine that may be only partly filled.
  if (problem.empty()) problem = CheckStandardInput(line);
  if (problem.empty() && line.subcommand == Subcommand::Pack) {
    problem = CheckPack(line);
  }
  if (!problem.empty()) {
    err << "mirelle: " << problem
        << "\nRun with --help for more information.\n";
    parsed.exitCode = ExitUsage;
    return parsed;
  }
  parsed.proceed = true;
  return parsed;
}

}  // namespace mirelle::tool
