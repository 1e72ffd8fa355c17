/*
 * Builds the man page as roff source from the option table, section by section in one string.
 * Plain text passes two steps: Roff escapes it, then FilledRoff breaks it into source lines and
 * guards their beginnings. Bold and Italic escape their own text and add font changes, so their
 * results go to FilledRoff or straight into the page; a second escape would print the font codes
 * as text.
 */
#include "tools/mirelle/face/ManPage.h"

#include <sstream>
#include <vector>

#include "tools/mirelle/face/OptionTable.h"

namespace mirelle::tool {
namespace {

// roff's own characters: a backslash is \e, a hyphen in a word \-, a line
// that would begin with . or ' is preceded by \&.
std::string Roff(const std::string& text) {
  // A leading . or ' is left alone here, since FilledRoff decides where lines begin. "--json"
  // becomes "\-\-json".
  std::string escaped;
  for (char c : text) {
    if (c == '\\') {
      escaped += "\\e";
    } else if (c == '-') {
      escaped += "\\-";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

// Text already in roff as source lines of at most `width` columns (roff
// fills them again for the reader's terminal).
std::string FilledRoff(const std::string& roff, size_t width = 78) {
  std::istringstream words(roff);
  std::string word, text, current;
  while (words >> word) {
    // The 1 is the space between words. At width 78 a line of 70 still takes a word of 7 (70 + 1 +
    // 7 = 78) but not one of 8. Escapes count towards the width, and a word longer than it gets a
    // line to itself.
    if (!current.empty() && current.size() + 1 + word.size() > width) {
      text += current + "\n";
      current.clear();
    }
    // The mark stands in place of the space, because it must touch the word it protects.
    if (current.empty() && (word[0] == '.' || word[0] == '\'')) {
      current = "\\&";
    } else if (!current.empty()) {
      current += " ";
    }
    current += word;
  }
  if (!current.empty()) text += current + "\n";
  return text;
}

std::string Filled(const std::string& paragraph) {
  return FilledRoff(Roff(paragraph));
}

// Paragraphs apart by blank lines, each filled.
std::string Paragraphs(const std::string& text) {
  std::string result;
  size_t start = 0;
  // For the last paragraph `end` is the size of the text, so `start` lands two past it and the
  // loop ends. Text that ends in a blank line yields one more paragraph, an empty one, which is
  // skipped.
  while (start <= text.size()) {
    size_t end = text.find("\n\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string paragraph = text.substr(start, end - start);
    if (!paragraph.empty()) {
      result += (result.empty() ? "" : ".PP\n") + Filled(paragraph);
    }
    start = end + 2;
  }
  return result;
}

std::string Bold(const std::string& text) {
  // The closing code goes back to roman, not to the font before, so Bold and Italic are not to be
  // nested.
  return "\\fB" + Roff(text) + "\\fR";
}
std::string Italic(const std::string& text) {
  return "\\fI" + Roff(text) + "\\fR";
}

std::string OptionTerm(const OptionEntry& option) {
  std::string term = option.shortName.empty()
                         ? Bold(option.name)
                         : Bold(option.shortName) + ", " + Bold(option.name);
  if (!option.value.empty()) term += " " + Italic(option.value);
  return term;
}

std::string Usage(const SubcommandEntry& sub) {
  std::string usage = Bold("mirelle") + " " + Bold(sub.name);
  for (const OptionUse& use : sub.options) {
    const OptionEntry& option = FindOption(use.name);
    // Only the long name is shown in a synopsis; OptionTerm gives the short one as well.
    usage += " [" + Bold(option.name) +
             (option.value.empty() ? "" : " " + Italic(option.value)) + "]";
  }
  for (const PositionalEntry& positional : sub.positionals) {
    usage += " " + Italic(positional.name) + (positional.many ? "..." : "");
  }
  return usage;
}

// Which subcommands take an option, in words.
std::string TakenBy(const OptionEntry& option) {
  std::vector<std::string> names;
  for (const SubcommandEntry& sub : Tool().subcommands) {
    for (const OptionUse& use : sub.options) {
      if (use.name == option.name) names.push_back(sub.name);
    }
  }
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    // The last of several names is joined with "and": three names give "a, b and c", a single one
    // gives "a". With no names the text is empty and ManPageText leaves the sentence out.
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

}  // namespace

std::string ManPageText(const std::string& version) {
  const ToolTable& tool = Tool();
  std::string page;
  page += ".TH MIRELLE 1 \"\" \"mirelle " + version + "\" \"User Commands\"\n";
  page += ".nh\n";  // no words broken at the ends of lines
  page +=
      ".SH NAME\nmirelle \\- inspect, export, flatten and build Mirelle "
      "(.mirl) files\n";

  page += ".SH SYNOPSIS\n";
  for (const SubcommandEntry& sub : tool.subcommands) {
    // Long synopses break after the subcommand's name, as man does.
    page += ".HP\n" + FilledRoff(Usage(sub));
  }
  page += ".HP\n" + Bold("mirelle") + " " + Bold("help") + " [" +
          Italic("SUBCOMMAND") + "]\n";
  page += ".HP\n" + Bold("mirelle") + " " + Bold("--version") + "\n";

  page += ".SH DESCRIPTION\n" + Paragraphs(tool.description);
  for (const SubcommandEntry& sub : tool.subcommands) {
    page += ".SS \"" + Roff("mirelle " + sub.name) + "\"\n";
    page += Paragraphs(sub.description);
    for (const PositionalEntry& positional : sub.positionals) {
      page += ".TP\n" + Italic(positional.name) +
              (positional.many ? "..." : "") + "\n" +
              Filled(positional.summary + ".");
    }
  }

  page += ".SH OPTIONS\n";
  page += Filled(
      "The tool's own options go before or after the "
      "subcommand; the others after it.");
  for (const OptionEntry& option : tool.options) {
    page += ".TP\n" + OptionTerm(option) + "\n" + Filled(option.details);
    const std::string takenBy = TakenBy(option);
    // .br starts a new line but stays within the indented .TP entry, which .PP would end.
    if (!takenBy.empty()) page += ".br\n" + Filled("With " + takenBy + ".");
  }

  page += ".SH \"EXIT STATUS\"\n" + Paragraphs(tool.exitStatus) + ".PP\n" +
          Paragraphs(tool.outputs);
  page += ".SH ENVIRONMENT\n" + Paragraphs(tool.environment);
  page += ".SH FILES\n" + Paragraphs(tool.files);
  page += ".SH EXAMPLES\n";
  for (const SubcommandEntry& sub : tool.subcommands) {
    for (const Example& example : sub.examples) {
      // The command is escaped but not filled: .TP takes just the next source line as its term, so
      // a break in it would push the rest into the meaning.
      page += ".TP\n" + Roff(example.command) + "\n" + Filled(example.meaning);
    }
  }
  page += ".SH \"SEE ALSO\"\n" + Paragraphs(tool.seeAlso);
  return page;
}

}  // namespace mirelle::tool
