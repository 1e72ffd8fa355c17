// Text from files and command lines shown safely on a terminal: every
// control character (C0, DEL, C1), every bidirectional control (U+061C,
// U+200E, U+200F, U+202A-U+202E, U+2066-U+2069), the line and paragraph
// separators and every byte that is not UTF-8 become visible escapes
// ("\n", "\u202e", "\xff"), so that a name can neither move the cursor, send
// a terminal command nor reorder what is shown. JSON output carries the
// exact text instead.
#pragma once

#include <string>

namespace mirelle::tool {

// The text with those characters escaped; backslashes are kept as they are
// (paths on Windows).
std::string EscapedText(const std::string& text);
// The text in double quotes, with '"' and '\' escaped as well.
std::string QuotedText(const std::string& text);
// A path as the text output shows it: the argument it came from (standard
// input shows as "-"), escaped.
std::string ShownPath(const std::string& path);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(const std::string& text);

}  // namespace mirelle::tool
