/*
 * Decides by a linear search whether a text is one of a fixed list of messages.
 */
#include "fuzz/support/ModuleMessages.h"

namespace mirelle::fuzz {

bool IsModuleMessage(const std::string& text) {
  static const char* const messages[] = {
      "wrong file format",
      "problem with advanceState",
      "cannot convert color space",
      "cannot set file pos",
      "cannot save file",
      "not enough memory for layer data",
      "file is a newer version",
      "width or height is zero",
      "XML root not correct",
      "cannot parse XML",
      "not enough memory for compressed layer data",
      "not enough memory for xml data",
      "cannot convert to 8Bit",
      "not enough memory for 8Bit data",
      "cannot convert layer data",
      "cannot downscale layer data",
      "cannot compress layer data",
  };
  for (const char* message : messages) {
    // The whole text must match, case included; a message with anything added, such as a number,
    // is not accepted, and neither is an empty text.
    if (text == message) return true;
  }
  return false;
}

}  // namespace mirelle::fuzz
