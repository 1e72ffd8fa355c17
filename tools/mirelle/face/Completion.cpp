/*
 * Writes a bash script by filling text fragments with words from the option table, so its lists
 * follow the table. The script finds the subcommand on the line, then tries its cases in a fixed
 * order: the value of the option just before, the subcommand's name, the word after `help`,
 * options for a word that begins with a dash, and last folders or files. A case that applies
 * returns, so the later ones can assume that it did not.
 */
#include "tools/mirelle/face/Completion.h"

#include "tools/mirelle/face/OptionTable.h"

namespace mirelle::tool {
namespace {

std::string Joined(const std::vector<std::string>& words,
                   const std::string& separator = " ") {
  // The separator goes in only once `text` holds something, so none leads or trails: "-a" and
  // "--all" with " | " give "-a | --all".
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : separator) + word;
  return text;
}

std::vector<std::string> Spellings(const OptionEntry& option) {
  std::vector<std::string> words{option.name};
  if (!option.shortName.empty()) words.push_back(option.shortName);
  return words;
}

std::vector<std::string> GlobalWords() {
  std::vector<std::string> words;
  for (const std::string& name : Tool().globalOptions) {
    for (const std::string& word : Spellings(FindOption(name))) {
      words.push_back(word);
    }
  }
  return words;
}

}  // namespace

std::string BashCompletion() {
  const ToolTable& tool = Tool();
  // `help` is put by hand ahead of the table's names. The list offered after `help` itself relies
  // on that place: it leaves the first entry out.
  std::vector<std::string> subcommands{"help"};
  for (const SubcommandEntry& sub : tool.subcommands) {
    subcommands.push_back(sub.name);
  }
  const std::string globals = Joined(GlobalWords());

  // "help | info | ..." for a case pattern
  const std::string pattern = Joined(subcommands, " | ");
  std::vector<std::string> valueOptions;  // their next word is a value
  for (const OptionEntry& option : tool.options) {
    if (option.value.empty()) continue;
    for (const std::string& word : Spellings(option)) {
      valueOptions.push_back(word);
    }
  }

  // Goes into the script's count of arguments, where the word after one of these options has to be
  // skipped.
  const std::string valuePattern = Joined(valueOptions, " | ");

  std::string script =
      "# bash completion for mirelle, made from the tool's option table:\n"
      "# subcommands, each one's options, the choices of an option that has\n"
      "# them, folders or files where the argument is one, and nothing where\n"
      "# a value is the user's own.\n"
      "_mirelle() {\n"
      "  local cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
      "  local prev=\"${COMP_WORDS[COMP_CWORD - 1]}\"\n"
      "  local subcommand=\"\" i\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case \"${COMP_WORDS[i]}\" in\n"
      "      " +
      pattern + ")\n";
  // The loop stops at the first word that names a subcommand, so a later argument spelled like
  // another one does not replace it.
  script +=
      "        subcommand=\"${COMP_WORDS[i]}\"\n"
      "        break\n"
      "        ;;\n"
      "    esac\n"
      "  done\n"
      "  COMPREPLY=()\n";

  // Values: the choices of an option, nothing for one of the user's own,
  // folders or files.
  script += "  case \"$prev\" in\n";
  for (const OptionEntry& option : tool.options) {
    // An option without a value says nothing about the next word, so it gets no case and
    // completion goes on below.
    if (option.value.empty()) continue;
    script += "    " + Joined(Spellings(option), " | ") + ")\n";
    switch (option.kind) {
      case ValueKind::Choice:
        script += "      mapfile -t COMPREPLY < <(compgen -W \"" +
                  Joined(option.choices) + "\" -- \"$cur\")\n";
        break;
      case ValueKind::Folder:
        script +=
            "      compopt -o filenames 2>/dev/null\n"
            "      mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n";
        break;
      case ValueKind::File:
        // mapfile keeps each line from compgen as one entry, so a file name with spaces is not
        // split.
        script +=
            "      compopt -o filenames 2>/dev/null\n"
            "      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n";
        break;
      case ValueKind::None:
      case ValueKind::Own:
        break;
    }
    // The return is needed for a value of the user's own too: it leaves COMPREPLY empty, where
    // going on would offer names that have nothing to do with the value.
    script += "      return 0\n      ;;\n";
  }
  script += "  esac\n";

  script +=
      "  if [[ -z \"$subcommand\" ]]; then\n"
      "    if [[ \"$cur\" == -* ]]; then\n"
      "      mapfile -t COMPREPLY < <(compgen -W \"" +
      globals +
      "\" -- \"$cur\")\n"
      "    else\n"
      "      mapfile -t COMPREPLY < <(compgen -W \"" +
      Joined(subcommands) +
      "\" -- \"$cur\")\n"
      "    fi\n"
      "    return 0\n"
      "  fi\n";

  script +=
      "  if [[ \"$subcommand\" == help ]]; then\n"
      "    mapfile -t COMPREPLY < <(compgen -W \"" +
      Joined(std::vector<std::string>(subcommands.begin() + 1,
                                      subcommands.end())) +
      "\" -- \"$cur\")\n"
      "    return 0\n"
      "  fi\n";

  script +=
      "  if [[ \"$cur\" == -* ]]; then\n"
      "    local options=\"" +
      globals +
      "\"\n"
      "    case \"$subcommand\" in\n";
  for (const SubcommandEntry& sub : tool.subcommands) {
    std::vector<std::string> words;
    for (const OptionUse& use : sub.options) {
      for (const std::string& word : Spellings(FindOption(use.name))) {
        words.push_back(word);
      }
    }
    // A subcommand with no options of its own needs no case; `options` then stays at the tool's
    // own ones.
    if (words.empty()) continue;
    script +=
        "      " + sub.name + ") options+=\" " + Joined(words) + "\" ;;\n";
  }
  script +=
      "    esac\n"
      "    mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
      "    return 0\n"
      "  fi\n";

  // Positionals: a folder where the subcommand's argument is one (export's
  // DIR), files elsewhere.
  script +=
      "  local folder=\"\"\n"
      "  case \"$subcommand\" in\n";
  for (const SubcommandEntry& sub : tool.subcommands) {
    for (size_t i = 0; i < sub.positionals.size(); ++i) {
      if (sub.positionals[i].kind == ValueKind::Folder) {
        // The index among the positionals is what the script compares with its count `n`. For a
        // folder at index 1, the subcommand sets n to 0 and one finished argument makes it 1, so
        // the word being typed is completed as a folder.
        script += "    " + sub.name + ") folder=" + std::to_string(i) + " ;;\n";
      }
    }
  }
  // In the counting loop the options with values stand before "-*", which would match them as
  // well: the other way round, their values would be counted as arguments. Nothing is counted
  // until the subcommand itself is met.
  script +=
      "  esac\n"
      "  compopt -o filenames 2>/dev/null\n"
      "  if [[ -n \"$folder\" ]]; then\n"
      "    # Count the arguments after the subcommand that are no options\n"
      "    # and no option's value.\n"
      "    local n=-1 word skip=0\n"
      "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "      word=\"${COMP_WORDS[i]}\"\n"
      "      if ((skip)); then skip=0; continue; fi\n"
      "      case \"$word\" in\n"
      "        " +
      valuePattern +
      ") skip=1; continue ;;\n"
      "        -*) continue ;;\n"
      "      esac\n"
      "      if ((n < 0)); then\n"
      "        [[ \"$word\" == \"$subcommand\" ]] && n=0\n"
      "        continue\n"
      "      fi\n"
      "      n=$((n + 1))\n"
      "    done\n"
      "    if ((n == folder)); then\n"
      "      mapfile -t COMPREPLY < <(compgen -d -- \"$cur\")\n"
      "      return 0\n"
      "    fi\n"
      "  fi\n"
      "  mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
      "  return 0\n"
      "}\n"
      "complete -F _mirelle mirelle\n";
  return script;
}

}  // namespace mirelle::tool
