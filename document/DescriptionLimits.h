// A check of a description text before TinyXML parses it. TinyXML 2.6
// parses nested elements by recursion (some thousands of levels overflow the
// editor's stack), compares each attribute with all earlier ones of its
// element (tens of thousands take seconds) and, in UTF-8 mode, steps over a
// multi-byte character whole even when the text ends inside it (reading past
// the buffer). A description this module writes is 3 elements deep with at
// most 4 attributes an element; the limits leave ample room above that.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirelle {

constexpr int32_t MaxDescriptionDepth = 64;
constexpr int32_t MaxDescriptionAttributes = 256;

// What TinyXML's parser would meet in a text, found by walking it with the
// parser's own rules (without building anything).
struct DescriptionShape {
  int32_t depth = 0;       // deepest element nesting; the root is at 1
  int32_t attributes = 0;  // most attributes on one element
  bool overrun = false;    // the parser would read past the text's end
};

// Walks the `length` bytes of `text` (the parser sees a zero byte after
// them) as TinyXML parses it without an imposed encoding (a byte-order mark
// or the first declaration picks UTF-8), up to where the parser would stop,
// or until the depth or the attribute count is above its `stop` value.
DescriptionShape MeasureDescription(
    const char* text, size_t length, int32_t stopDepth = MaxDescriptionDepth,
    int32_t stopAttributes = MaxDescriptionAttributes);

// Whether TinyXML may parse the text: within both limits and no overrun.
bool DescriptionWithinLimits(const char* text, size_t length);

}  // namespace mirelle
