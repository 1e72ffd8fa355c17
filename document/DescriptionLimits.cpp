#include "document/DescriptionLimits.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace mirelle {
namespace {

// A position where TinyXML's parser has a null pointer: the parse ends.
constexpr size_t Null = SIZE_MAX;

enum class Encoding { Unknown, Utf8, Legacy };
enum class Node { None, Declaration, Comment, Cdata, Unknown, Element };

// Bytes of a character by its first byte, as TinyXML's UTF-8 table has it.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

const char* const NamedEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;",
                                     "&apos;"};

// Walks a text the way TiXmlDocument::Parse of TinyXML 2.6.2 (with Debian's
// patches) reads it, function by function, with an explicit stack where the
// parser recurses. Every step that makes the parser return a null pointer
// ends the walk, so that the walk sees exactly the elements and attributes
// the parser would create. The character classes are the C library's, in the
// process's locale, as the parser calls them.
class Walker {
 public:
  Walker(const char* text, size_t length, int32_t stopDepth,
         int32_t stopAttributes)
      : text_(text),
        length_(length),
        stopDepth_(stopDepth),
        stopAttributes_(stopAttributes) {}

  DescriptionShape Walk() {
    if (At(0) == 0) return shape_;  // an empty document
    if (At(0) == 0xEF && At(1) == 0xBB && At(2) == 0xBF) {
      encoding_ = Encoding::Utf8;
    }
    size_t p = SkipWhiteSpace(0);
    while (p != Null && At(p) != 0) {
      const Node node = Identify(p);
      if (node == Node::None) break;
      if (node == Node::Declaration) {
        // The first declaration's encoding decides how the rest is read.
        std::string declared;
        p = ParseDeclaration(p, &declared);
        if (encoding_ == Encoding::Unknown)
          encoding_ = DeclaredEncoding(declared);
      } else {
        p = ParseNode(node, p);
      }
      p = SkipWhiteSpace(p);
    }
    return shape_;
  }

 private:
  // The byte at p; the parser sees a zero byte at the end of the text.
  unsigned char At(size_t p) const {
    return p < length_ ? static_cast<unsigned char>(text_[p]) : 0;
  }

  static bool IsWhiteSpace(unsigned char c) {
    return std::isspace(c) || c == '\n' || c == '\r';
  }
  static bool IsAlpha(unsigned char c) { return c < 127 ? std::isalpha(c) : 1; }
  static bool IsAlphaNum(unsigned char c) {
    return c < 127 ? std::isalnum(c) : 1;
  }
  // The parser lowers the plain (signed) char, so the same is done here.
  static int ToLower(unsigned char c, Encoding encoding) {
    const int v = static_cast<char>(c);
    if (encoding == Encoding::Utf8) return v < 128 ? std::tolower(v) : v;
    return std::tolower(v);
  }
  int ToLower(unsigned char c) const { return ToLower(c, encoding_); }

  // TiXmlDocument::Parse's reading of the declared encoding, a text up to
  // its first zero byte compared with the parser's case-blind prefix test.
  static Encoding DeclaredEncoding(const std::string& declared) {
    const char* text = declared.c_str();
    if (*text == 0) return Encoding::Utf8;
    for (const char* name : {"UTF-8", "UTF8"}) {
      const char* q = text;
      const char* tag = name;
      while (*q != 0 && *tag != 0 &&
             ToLower(static_cast<unsigned char>(*q), Encoding::Unknown) ==
                 ToLower(static_cast<unsigned char>(*tag), Encoding::Unknown)) {
        ++q, ++tag;
      }
      if (*tag == 0) return Encoding::Utf8;
    }
    return Encoding::Legacy;
  }

  bool StringEqual(size_t p, const char* tag, bool ignoreCase) const {
    size_t q = p;
    if (ignoreCase) {
      while (At(q) != 0 && *tag != 0 &&
             ToLower(At(q)) == ToLower(static_cast<unsigned char>(*tag))) {
        ++q, ++tag;
      }
    } else {
      while (At(q) != 0 && *tag != 0 &&
             At(q) == static_cast<unsigned char>(*tag)) {
        ++q, ++tag;
      }
    }
    return *tag == 0;
  }

  size_t SkipWhiteSpace(size_t p) const {
    if (p == Null || At(p) == 0) return Null;
    if (encoding_ == Encoding::Utf8) {
      while (At(p) != 0) {
        // Byte-order marks and the two non-characters EF BF BE / EF BF BF.
        if (At(p) == 0xEF &&
            ((At(p + 1) == 0xBB && At(p + 2) == 0xBF) ||
             (At(p + 1) == 0xBF && (At(p + 2) == 0xBE || At(p + 2) == 0xBF)))) {
          p += 3;
          continue;
        }
        if (!IsWhiteSpace(At(p))) break;
        ++p;
      }
    } else {
      while (At(p) != 0 && IsWhiteSpace(At(p))) ++p;
    }
    return p;
  }

  size_t ReadName(size_t p) const {
    if (p == Null || At(p) == 0 || !(IsAlpha(At(p)) || At(p) == '_')) {
      return Null;
    }
    while (At(p) != 0 && (IsAlphaNum(At(p)) || At(p) == '_' || At(p) == '-' ||
                          At(p) == '.' || At(p) == ':')) {
      ++p;
    }
    return p;
  }

  // `decoded`, when given, receives the characters read (byte-wise reading
  // only: it serves the declaration, which is read before any encoding).
  size_t GetEntity(size_t p, std::string* decoded) const {
    if (At(p + 1) == '#' && At(p + 2) != 0) {
      const bool hex = At(p + 2) == 'x';
      if (hex && At(p + 3) == 0) return Null;
      size_t end = p + (hex ? 3 : 2);
      while (At(end) != 0 && At(end) != ';') ++end;
      if (At(end) == 0) return Null;
      // Back from the ';' to the 'x' or '#': digits only. The parser keeps
      // the low byte of the number, which wrapping does not change.
      uint32_t value = 0;
      uint32_t weight = 1;
      for (size_t q = end - 1; At(q) != (hex ? 'x' : '#'); --q) {
        const unsigned char c = At(q);
        uint32_t digit;
        if (c >= '0' && c <= '9') {
          digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
          digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
          digit = c - 'A' + 10;
        } else {
          return Null;
        }
        value += weight * digit;
        weight *= hex ? 16 : 10;
      }
      if (decoded != nullptr) decoded->push_back(char(value & 0xFF));
      return end + 1;
    }
    static const char replacements[] = {'&', '<', '>', '"', '\''};
    for (size_t i = 0; i < 5; ++i) {
      if (StringEqual(p, NamedEntities[i], false)) {
        if (decoded != nullptr) decoded->push_back(replacements[i]);
        return p + std::strlen(NamedEntities[i]);
      }
    }
    return p + 1;  // an '&' of no reference: the parser drops it
  }

  size_t GetChar(size_t p, std::string* decoded) {
    const size_t length = encoding_ == Encoding::Utf8 ? Utf8Length(At(p)) : 1;
    if (length == 1) {
      if (At(p) == '&') return GetEntity(p, decoded);
      if (decoded != nullptr) decoded->push_back(char(At(p)));
      return p + 1;
    }
    // The parser steps over the whole character even when the text ends
    // inside it, and then reads beyond the terminating zero.
    if (p + length > length_) {
      shape_.overrun = true;
      return Null;
    }
    return p + length;
  }

  size_t ReadText(size_t p, bool trimWhiteSpace, const char* endTag,
                  std::string* decoded = nullptr) {
    if (!trimWhiteSpace || !TiXmlBase::IsWhiteSpaceCondensed()) {
      while (p != Null && At(p) != 0 && !StringEqual(p, endTag, false)) {
        p = GetChar(p, decoded);
      }
    } else {
      p = SkipWhiteSpace(p);
      while (p != Null && At(p) != 0 && !StringEqual(p, endTag, false)) {
        p = IsWhiteSpace(At(p)) ? p + 1 : GetChar(p, decoded);
      }
    }
    if (p != Null && At(p) != 0) p += std::strlen(endTag);
    return p != Null && At(p) != 0 ? p : Null;
  }

  Node Identify(size_t p) const {
    p = SkipWhiteSpace(p);
    if (p == Null || At(p) != '<') return Node::None;
    if (StringEqual(p, "<?xml", true)) return Node::Declaration;
    if (StringEqual(p, "<!--", false)) return Node::Comment;
    if (StringEqual(p, "<![CDATA[", false)) return Node::Cdata;
    if (StringEqual(p, "<!", false)) return Node::Unknown;
    if (IsAlpha(At(p + 1)) || At(p + 1) == '_') return Node::Element;
    return Node::Unknown;
  }

  size_t ParseNode(Node node, size_t p) {
    switch (node) {
      case Node::Declaration: {
        std::string encoding;
        return ParseDeclaration(p, &encoding);
      }
      case Node::Comment:
        return ParseComment(p);
      case Node::Cdata:
        return ParseCdata(p);
      case Node::Unknown:
        return ParseUnknown(p);
      case Node::Element:
        return ParseElement(p);
      case Node::None:
        break;
    }
    return Null;
  }

  // TiXmlAttribute::Parse; `name` receives the attribute's name and
  // `value`, when given, its quoted value.
  size_t ParseAttribute(size_t p, std::pair<size_t, size_t>* name,
                        std::string* value = nullptr) {
    p = SkipWhiteSpace(p);
    if (p == Null || At(p) == 0) return Null;
    const size_t start = p;
    p = ReadName(p);
    if (p == Null || At(p) == 0) return Null;
    *name = {start, p - start};
    p = SkipWhiteSpace(p);
    if (p == Null || At(p) != '=') return Null;
    p = SkipWhiteSpace(p + 1);
    if (p == Null || At(p) == 0) return Null;
    if (At(p) == '\'') return ReadText(p + 1, false, "'", value);
    if (At(p) == '"') return ReadText(p + 1, false, "\"", value);
    while (At(p) != 0 && !IsWhiteSpace(At(p)) && At(p) != '/' && At(p) != '>') {
      if (At(p) == '\'' || At(p) == '"') return Null;
      if (value != nullptr) value->push_back(char(At(p)));
      ++p;
    }
    return p;
  }

  // TiXmlDeclaration::Parse; `encoding` receives the declared encoding.
  size_t ParseDeclaration(size_t p, std::string* encoding) {
    p = SkipWhiteSpace(p);
    if (p == Null || !StringEqual(p, "<?xml", true)) return Null;
    p += 5;
    while (p != Null && At(p) != 0) {
      if (At(p) == '>') return p + 1;
      p = SkipWhiteSpace(p);
      if (p == Null || At(p) == 0) break;
      std::pair<size_t, size_t> name;
      if (StringEqual(p, "version", true) ||
          StringEqual(p, "standalone", true)) {
        p = ParseAttribute(p, &name);
      } else if (StringEqual(p, "encoding", true)) {
        encoding->clear();
        p = ParseAttribute(p, &name, encoding);
      } else {
        while (At(p) != 0 && At(p) != '>' && !IsWhiteSpace(At(p))) ++p;
      }
    }
    return Null;
  }

  size_t ParseComment(size_t p) const {
    p = SkipWhiteSpace(p);
    if (p == Null || !StringEqual(p, "<!--", false)) return Null;
    p += 4;
    while (At(p) != 0 && !StringEqual(p, "-->", false)) ++p;
    return At(p) != 0 ? p + 3 : p;
  }

  size_t ParseCdata(size_t p) {
    p += 9;  // "<![CDATA["
    while (At(p) != 0 && !StringEqual(p, "]]>", false)) ++p;
    return ReadText(p, false, "]]>");
  }

  size_t ParseUnknown(size_t p) const {
    p = SkipWhiteSpace(p);
    if (p == Null || At(p) != '<') return Null;
    ++p;
    while (At(p) != 0 && At(p) != '>') ++p;
    return At(p) == '>' ? p + 1 : p;
  }

  // Text inside an element, up to the next '<'.
  size_t ParseText(size_t p) {
    p = ReadText(p, true, "<");
    return p == Null ? Null : p - 1;
  }

  // An element's start tag at nesting level `level` (0 at the top); tells
  // whether content and an end tag follow.
  size_t StartTag(size_t p, size_t level, std::pair<size_t, size_t>* name,
                  bool* opened) {
    const int32_t depth = int32_t(std::min<size_t>(level + 1, INT32_MAX));
    shape_.depth = std::max(shape_.depth, depth);
    if (depth > stopDepth_) return Null;
    p = SkipWhiteSpace(p);
    if (p == Null || At(p) != '<') return Null;
    const size_t start = SkipWhiteSpace(p + 1);
    p = ReadName(start);
    if (p == Null || At(p) == 0) return Null;
    *name = {start, p - start};
    attributeNames_.clear();
    for (;;) {
      p = SkipWhiteSpace(p);
      if (p == Null || At(p) == 0) return Null;
      if (At(p) == '/') {
        if (At(p + 1) != '>') return Null;
        *opened = false;
        return p + 2;
      }
      if (At(p) == '>') {
        *opened = true;
        return p + 1;
      }
      std::pair<size_t, size_t> attribute;
      p = ParseAttribute(p, &attribute);
      if (p == Null || At(p) == 0 || IsDuplicate(attribute)) return Null;
      attributeNames_.push_back(attribute);
      const int32_t count = int32_t(attributeNames_.size());
      shape_.attributes = std::max(shape_.attributes, count);
      if (count > stopAttributes_) return Null;
    }
  }

  bool IsDuplicate(std::pair<size_t, size_t> name) const {
    for (const auto& other : attributeNames_) {
      if (SameBytes(other, name)) return true;
    }
    return false;
  }

  bool SameBytes(std::pair<size_t, size_t> a,
                 std::pair<size_t, size_t> b) const {
    if (a.second != b.second) return false;
    for (size_t i = 0; i < a.second; ++i) {
      if (At(a.first + i) != At(b.first + i)) return false;
    }
    return true;
  }

  // TiXmlElement::Parse with its ReadValue, the recursion into child
  // elements replaced by a stack of the open elements' names.
  size_t ParseElement(size_t p) {
    std::vector<std::pair<size_t, size_t>> open;
    std::pair<size_t, size_t> name;
    bool opened = false;
    p = StartTag(p, 0, &name, &opened);
    if (p == Null || !opened) return p;
    open.push_back(name);
    size_t withWhiteSpace = p;
    p = SkipWhiteSpace(p);
    for (;;) {
      // The content of the innermost open element.
      while (p != Null && At(p) != 0) {
        if (At(p) != '<') {
          p = ParseText(TiXmlBase::IsWhiteSpaceCondensed() ? p
                                                           : withWhiteSpace);
        } else if (StringEqual(p, "</", false)) {
          break;
        } else {
          const Node node = Identify(p);
          if (node == Node::Element) {
            p = StartTag(p, open.size(), &name, &opened);
            if (p != Null && opened) open.push_back(name);
          } else {
            p = ParseNode(node, p);
          }
        }
        withWhiteSpace = p;
        p = SkipWhiteSpace(p);
      }
      if (p == Null || At(p) == 0) return Null;
      // "</", the innermost element's name, white space, ">".
      const std::pair<size_t, size_t> expected = open.back();
      if (!SameBytes({p + 2, expected.second}, expected)) return Null;
      p = SkipWhiteSpace(p + 2 + expected.second);
      if (p == Null || At(p) != '>') return Null;
      ++p;
      open.pop_back();
      if (open.empty()) return p;
      withWhiteSpace = p;
      p = SkipWhiteSpace(p);
    }
  }

  const char* text_;
  size_t length_;
  int32_t stopDepth_;
  int32_t stopAttributes_;
  Encoding encoding_ = Encoding::Unknown;
  DescriptionShape shape_;
  std::vector<std::pair<size_t, size_t>> attributeNames_;
};

}  // namespace

DescriptionShape MeasureDescription(const char* text, size_t length,
                                    int32_t stopDepth, int32_t stopAttributes) {
  if (text == nullptr) return DescriptionShape();
  return Walker(text, length, stopDepth, stopAttributes).Walk();
}

bool DescriptionWithinLimits(const char* text, size_t length) {
  const DescriptionShape shape = MeasureDescription(text, length);
  return !shape.overrun && shape.depth <= MaxDescriptionDepth &&
         shape.attributes <= MaxDescriptionAttributes;
}

}  // namespace mirelle
