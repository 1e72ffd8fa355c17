// Every subcommand and option of the tool, defined once: the parser
// (Arguments.cpp), the help, the man page (ManPage.cpp) and the bash
// completion (Completion.cpp) are all made from this table.
#pragma once

#include <string>
#include <vector>

#include "tools/mirelle/commands/CommandLine.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace mirelle::tool {

// What a value is, for the completion: file names, folder names, one of a
// list, or something of the user's own (nothing offered).
enum class ValueKind { None, File, Folder, Choice, Own };

struct OptionEntry {
  std::string name;       // "--force"
  std::string shortName;  // "-q", or ""
  std::string value;      // "PIXELS"; "" for a flag
  ValueKind kind = ValueKind::None;
  std::vector<std::string> choices;  // ValueKind::Choice
  std::string summary;               // one line of --help
  std::string details;               // the man page's paragraph
  // Adds the option to `app`, with `help`, bound to its field of `line`.
  CLI::Option* (*bind)(CLI::App& app, const std::string& names,
                       const std::string& help, CommandLine& line) = nullptr;
};

struct PositionalEntry {
  std::string name;  // "FILE"
  std::string summary;
  ValueKind kind = ValueKind::File;
  bool many = false;  // FILE...
  CLI::Option* (*bind)(CLI::App& app, const std::string& name,
                       const std::string& help, CommandLine& line) = nullptr;
};

// An option as one subcommand takes it: its own line of help where the
// option means something particular there.
struct OptionUse {
  std::string name;     // of an OptionEntry
  std::string summary;  // "" for the option's own
};

struct Example {
  std::string command;  // "mirelle info sample.mirl"
  std::string meaning;
};

struct SubcommandEntry {
  std::string name;
  Subcommand subcommand = Subcommand::None;
  std::string summary;      // one line of the tool's --help
  std::string description;  // paragraphs (blank lines between them)
  std::vector<PositionalEntry> positionals;
  std::vector<OptionUse> options;  // besides the tool's own
  std::string footer;              // after the options in SUB --help
  std::vector<Example> examples;
};

struct ToolTable {
  std::string summary;
  std::string description;
  std::vector<OptionEntry> options;        // every option, once
  std::vector<std::string> globalOptions;  // the tool's own, on every level
  std::vector<SubcommandEntry> subcommands;
  std::string exitStatus;  // paragraphs
  std::string outputs;     // what every output promises
  std::string environment;
  std::string files;
  std::string seeAlso;
};

const ToolTable& Tool();
const OptionEntry& FindOption(const std::string& name);
// nullptr when `name` is no subcommand.
const SubcommandEntry* FindSubcommand(const std::string& name);
// The subcommand nearest to `word` by edit distance, "" when none is close.
std::string NearestSubcommand(const std::string& word);

}  // namespace mirelle::tool
