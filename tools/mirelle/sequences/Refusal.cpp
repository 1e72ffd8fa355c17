/*
 * Puts the module's numeric selectors and results into words and joins them with its message, or
 * the tool's own diagnosis, into one line of text. The longer RefusalText wraps the shorter, which
 * gets its names from ResultName and SelectorName. Messages, diagnoses and damage texts are
 * escaped before they are joined in, and layer names are quoted.
 */
#include "tools/mirelle/sequences/Refusal.h"

#include "host/Protocol.h"
#include "tools/mirelle/files/TextSafety.h"

namespace mirelle::tool {

std::string SelectorName(int16_t selector) {
  // The qualifier is needed: inside this namespace the bare name finds this function, which hides
  // the outer one.
  const char* name = mirelle::SelectorName(selector);
  const std::string number = std::to_string(selector);
  return name != nullptr ? std::string(name) + " (" + number + ")"
                         : "selector " + number;
}

std::string ResultName(int16_t result) {
  switch (result) {
    case NoError:
      return "NoError";
    case ReadFailed:
      return "ReadFailed";
    case WriteFailed:
      return "WriteFailed";
    case IoFailed:
      return "IoFailed";
    case OutOfMemory:
      return "OutOfMemory";
    case BadFile:
      return "BadFile";
    case ErrorTextSet:
      return "ErrorTextSet";
    case SuiteUnavailable:
      return "SuiteUnavailable";
  }
  // RefusalText takes the empty name as a sign to show the number alone.
  return "";
}

std::string RefusalText(int16_t result, int16_t selector,
                        const std::string& message) {
  std::string text = message.empty() ? std::string("the module gave no message")
                                     : EscapedText(message);
  text += " (result " + std::to_string(result);
  const std::string name = ResultName(result);
  if (!name.empty()) text += " " + name;
  // Selector 0 counts as none, so an empty message with an unnamed result 900 reads "the module
  // gave no message (result 900)".
  if (selector != 0) text += " at " + SelectorName(selector);
  return text + ")";
}

std::string RefusalText(const std::string& diagnosis, int16_t result,
                        int16_t selector, const std::string& message) {
  const std::string verdict = RefusalText(result, selector, message);
  // Only the diagnosis is escaped here, because the verdict already holds its message in escaped
  // form.
  return diagnosis.empty()
             ? verdict
             : EscapedText(diagnosis) + "; the module: " + verdict;
}

std::string LayerDamageText(size_t index, const std::string& name,
                            const std::string& damage) {
  return "layer " + std::to_string(index) + " " + QuotedText(name) + ": " +
         EscapedText(damage);
}

}  // namespace mirelle::tool
