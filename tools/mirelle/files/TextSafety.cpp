/*
 * Walks text one UTF-8 sequence at a time and replaces what should not reach a terminal with
 * visible escapes. Escaping and the validity check share DecodeUtf8: a length of 0 means
 * malformed, any other length moves the loop to the next sequence. No state is kept between calls.
 */
#include "tools/mirelle/files/TextSafety.h"

#include <cstdint>
#include <cstdio>

#include "tools/mirelle/files/InputFile.h"

namespace mirelle::tool {
namespace {

// The length of the well-formed UTF-8 sequence at `at` and its code point,
// or 0 when the bytes there are not one.
size_t DecodeUtf8(const std::string& text, size_t at, uint32_t& code) {
  const uint8_t lead = uint8_t(text[at]);
  size_t length = 0;
  uint32_t minimum = 0;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is malformed; this must be known before its
  // missing bytes are read.
  if (at + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const uint8_t next = uint8_t(text[at + k]);
    if ((next & 0xC0u) != 0x80u) return 0;
    code = (code << 6) | (next & 0x3Fu);
  }
  // The minimum refuses overlong forms: E0 80 AF decodes to 0x2F, below the 0x800 that three bytes
  // must reach. F4 90 80 80 gives 0x110000 and fails the upper limit.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return 0;
  }
  return length;
}

bool NeedsEscape(uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x061C ||
         code == 0x200E || code == 0x200F ||
         (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

std::string Escape(uint32_t code) {
  switch (code) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
  }
  // Four hex digits are enough, since the highest code NeedsEscape picks is U+2069; the escape and
  // its null take seven of the eight bytes.
  char text[8];
  std::snprintf(text, sizeof text, "\\u%04x", unsigned(code));
  return text;
}

std::string EscapeText(const std::string& text, bool quoted) {
  std::string shown;
  shown.reserve(text.size() + (quoted ? 2 : 0));
  if (quoted) shown += '"';
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    const size_t length = DecodeUtf8(text, i, code);
    if (length == 0) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "\\x%02x", unsigned(uint8_t(text[i])));
      shown += byte;
      // Just the one bad byte is skipped, so decoding resumes right after it: FF 41 shows as \xff
      // followed by A.
      ++i;
      continue;
    }
    if (NeedsEscape(code)) {
      shown += Escape(code);
    } else if (quoted && (code == '"' || code == '\\')) {
      shown += '\\';
      shown += char(code);
    } else {
      shown.append(text, i, length);
    }
    i += length;
  }
  if (quoted) shown += '"';
  return shown;
}

}  // namespace

std::string EscapedText(const std::string& text) {
  return EscapeText(text, false);
}

std::string QuotedText(const std::string& text) {
  return EscapeText(text, true);
}

std::string ShownPath(const std::string& path) {
  return EscapedText(ArgumentName(path));
}

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    const size_t length = DecodeUtf8(text, i, code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace mirelle::tool
