// The limits TinyXML applies while it parses a description (nesting depth,
// attributes on one element, a text cut off inside a character): where the
// parser stops, the tree it built and that hostile shapes are refused.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/Description.h"

namespace mirelle {
namespace {

// What the parser met in a text.
struct DescriptionShape {
  int32_t depth = 0;       // deepest element nesting; the root is at 1
  int32_t attributes = 0;  // most attributes on one element
  bool overrun = false;    // the text ends inside a character
};

// The parser's error for a text, parsed (as the reader does, no encoding
// imposed) from a buffer of exactly its bytes and the terminating zero, so
// that the sanitizers see any read past the end.
int ParseError(const std::string& text, TiXmlDocument* xml) {
  std::unique_ptr<char[]> exact(new char[text.size() + 1]);
  std::memcpy(exact.get(), text.c_str(), text.size() + 1);
  xml->Parse(exact.get());
  return xml->ErrorId();
}

bool RefusedByLimit(int error) {
  return error == TiXmlBase::TIXML_ERROR_NESTING_TOO_DEEP ||
         error == TiXmlBase::TIXML_ERROR_TOO_MANY_ATTRIBUTES ||
         error == TiXmlBase::TIXML_ERROR_TEXT_ENDS_INSIDE_CHARACTER;
}

// Whether the parser takes the text in (it may still fail for other reasons).
bool Within(const std::string& text) {
  TiXmlDocument xml;
  return !RefusedByLimit(ParseError(text, &xml));
}

void MeasureTree(const TiXmlNode* parent, int32_t level,
                 DescriptionShape* shape) {
  for (const TiXmlNode* child = parent->FirstChild(); child != nullptr;
       child = child->NextSibling()) {
    const TiXmlElement* element = child->ToElement();
    if (element == nullptr) continue;
    shape->depth = std::max(shape->depth, level + 1);
    int32_t count = 0;
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr;
         a = a->Next()) {
      ++count;
    }
    shape->attributes = std::max(shape->attributes, count);
    MeasureTree(element, level + 1, shape);
  }
}

// The tree TinyXML builds from the text, as far as it gets (a failed parse
// keeps the nodes it made, the one it stopped at included).
DescriptionShape TreeShape(const std::string& text, bool* parsed) {
  TiXmlDocument xml;
  const int error = ParseError(text, &xml);
  *parsed = error == TiXmlBase::TIXML_NO_ERROR;
  DescriptionShape shape;
  MeasureTree(&xml, 0, &shape);
  shape.overrun = error == TiXmlBase::TIXML_ERROR_TEXT_ENDS_INSIDE_CHARACTER;
  return shape;
}

DescriptionShape Measure(const std::string& text) {
  bool parsed = false;
  return TreeShape(text, &parsed);
}

std::string Repeat(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

std::string Nested(int depth) {
  return Repeat("<a>", depth) + Repeat("</a>", depth);
}

std::string WithAttributes(int count) {
  std::string text = "<image";
  for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "='1'";
  return text + " />";
}

TEST(DescriptionLimitsTest, WrittenDescriptionsAreWellWithin) {
  Document document;
  document.width = 800;
  document.height = 600;
  for (int i = 0; i < 2000; ++i) {
    LayerRecord layer;
    layer.name = "Layer " + std::to_string(i) + " \"&<>'\t\xC3\xBC";
    document.layers.push_back(layer);
  }
  const std::string text = PrintDescription(document);
  const DescriptionShape shape = Measure(text);
  EXPECT_EQ(shape.depth, 3);
  EXPECT_EQ(shape.attributes, 4);
  EXPECT_FALSE(shape.overrun);
  EXPECT_TRUE(Within(text));
}

TEST(DescriptionLimitsTest, LimitsAreInclusive) {
  EXPECT_TRUE(Within(Nested(MaxDescriptionDepth)));
  EXPECT_FALSE(Within(Nested(MaxDescriptionDepth + 1)));
  EXPECT_TRUE(Within(WithAttributes(MaxDescriptionAttributes)));
  EXPECT_FALSE(Within(WithAttributes(MaxDescriptionAttributes + 1)));
  EXPECT_TRUE(Within(""));  // left to the parser, which refuses it
}

// Shapes that would crash or stall TinyXML without its limits: refused
// early in the parse.
TEST(DescriptionLimitsTest, RefusesHostileShapes) {
  const std::string deep = Repeat("<a>", 10000);  // 30 KB
  EXPECT_FALSE(Within(deep));
  EXPECT_EQ(Measure(deep).depth, MaxDescriptionDepth + 1);
  EXPECT_FALSE(Within(Nested(10000)));
  EXPECT_FALSE(Within("<image width='1' height='1'><layers>" + Nested(5000) +
                      "</layers></image>"));

  const std::string wide = WithAttributes(40000);  // 430 KB
  EXPECT_FALSE(Within(wide));
  EXPECT_EQ(Measure(wide).attributes, MaxDescriptionAttributes + 1);
}

struct ShapeCase {
  const char* what;
  std::string text;
  int32_t depth;
  int32_t attributes;
  bool overrun;
};

// Texts on which a naive scan and TinyXML disagree.
TEST(DescriptionLimitsTest, MeasuresAsTheParserReads) {
  const std::string bom = "\xEF\xBB\xBF";
  const ShapeCase cases[] = {
      {"comment", "<a><!-- <b><c><d> --></a>", 1, 0, false},
      {"CDATA", "<a><![CDATA[<b><c>]]></a>", 1, 0, false},
      {"unknown markup ends at its first '>'", "<a><!DOCTYPE <b><c></a>", 2, 0,
       false},
      {"quoted '>'", "<a x='>' y=\"/>\"><b/></a>", 2, 2, false},
      {"empty elements", "<a><b/><b/><b><c/></b></a>", 3, 0, false},
      {"white space in tags", "<a  x = '1'\n><b\t/></a >", 2, 1, false},
      {"parse stops at a wrong end tag", "<a><b></a><c><d><e/></d></c>", 2, 0,
       false},
      {"parse stops at a repeated attribute", "<a x='1' x='2'><b/></a>", 1, 1,
       false},
      {"bytes after the root are not read", "<a/>text<b><c>", 1, 0, false},
      {"UTF-8: a character swallows '<'", bom + "<a>\xE0<b><c/></a>", 2, 0,
       false},
      {"bytes: the same '<' opens", "<a>\xE0<b><c/></a>", 3, 0, false},
      {"declaration without encoding means UTF-8",
       "<?xml version='1.0'?><a>\xE0<b/></a>", 1, 0, false},
      {"declared Latin-1 reads bytes",
       "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE0<b/></a>", 2, 0,
       false},
      {"declared utf8, in any case", "<?xml encoding='uTf8'?><a>\xE0<b/></a>",
       1, 0, false},
      {"only the first declaration counts",
       "<?xml encoding='latin1'?><?xml encoding='UTF-8'?><a>\xE0<b/></a>", 2, 0,
       false},
      {"declared encoding read through references",
       "<?xml encoding='&#85;TF-8'?><a>\xE0<b/></a>", 1, 0, false},
      {"UTF-8: a character swallows a quote", bom + "<a x='\xE0'/>' y='1'/>", 1,
       2, false},
      {"UTF-8: text ends inside a character", bom + "<a>text\xE0", 1, 0, true},
      {"UTF-8: value ends inside a character", bom + "<a b=\"\xF0", 1, 0, true},
      {"bytes: no overrun", "<a b=\"\xF0", 1, 0, false},
      {"entity ends the parse", "<a>&#xZ;<b/></a>", 1, 0, false},
      {"entity", "<a>&#x41;&amp;<b/></a>", 2, 0, false},
      // A zero byte ends the text, also inside a character: nothing after it
      // is read.
      {"UTF-8: a zero byte inside a character",
       bom + std::string("<a>\xE0\0\0<b/></a>", 14), 1, 0, true},
      // A declaration that ends early ends the parse without an error of
      // its own; one cut inside a character is refused all the same.
      {"UTF-8: declaration ends inside a character",
       bom + "<?xml version='\xE0", 0, 0, true},
      {"UTF-8: declaration after the root ends inside a character",
       bom + "<a/><?xml encoding='\xC3", 1, 0, true},
      {"bytes: declaration ends early", "<a/><?xml version='\xE0", 1, 0, false},
      {"limits count elements, not other nodes",
       "<a><!-- x --><![CDATA[y]]><?pi?><b x='1'>t</b></a>", 2, 1, false},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const DescriptionShape shape = Measure(c.text);
    EXPECT_EQ(shape.depth, c.depth);
    EXPECT_EQ(shape.attributes, c.attributes);
    EXPECT_EQ(shape.overrun, c.overrun);
  }
}

// The parse stops at the first element past the depth limit and at the
// first attribute past the count limit, whatever surrounds them.
TEST(DescriptionLimitsTest, RefusesAtTheLimitWherever) {
  const std::string layers = "<image width='1' height='1'><layers>";
  const struct {
    const char* what;
    std::string text;
    int error;
  } cases[] = {
      {"deep under siblings",
       "<r><s/><s>t</s>" + Nested(MaxDescriptionDepth) + "</r>",
       TiXmlBase::TIXML_ERROR_NESTING_TOO_DEEP},
      {"deep in a second top-level element",
       "<r/>" + Nested(MaxDescriptionDepth + 1),
       TiXmlBase::TIXML_ERROR_NESTING_TOO_DEEP},
      {"just deep enough in a description",
       layers + Nested(MaxDescriptionDepth - 2) + "</layers></image>",
       TiXmlBase::TIXML_NO_ERROR},
      {"too wide in a description",
       layers + WithAttributes(MaxDescriptionAttributes + 1) +
           "</layers></image>",
       TiXmlBase::TIXML_ERROR_TOO_MANY_ATTRIBUTES},
      {"many attributes over many elements",
       "<r>" + Repeat(WithAttributes(MaxDescriptionAttributes), 4) + "</r>",
       TiXmlBase::TIXML_NO_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TiXmlDocument xml;
    EXPECT_EQ(ParseError(c.text, &xml), c.error);
  }
}

// Random texts built from the parser's tricky pieces, well-formed or
// mangled: the walk finds the depth and attribute counts of the tree that
// TinyXML builds, wherever TinyXML stops.
class RandomDescriptions {
 public:
  explicit RandomDescriptions(uint32_t seed) : random_(seed) {}

  std::string Next() {
    std::string text;
    if (Chance(2)) text += "\xEF\xBB\xBF";
    if (Chance(3))
      text += Pick({"<?xml version='1.0'?>",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                    "<?xml encoding='ISO-8859-1' ?>", "<?XML version='1'?>"});
    if (Chance(4)) text += "<!-- top <a> -->\n";
    text += Element(int(Below(7)));
    if (Chance(2)) Mangle(&text);
    return text;
  }

 private:
  uint32_t Below(uint32_t n) { return random_() % n; }
  bool Chance(uint32_t oneIn) { return Below(oneIn) == 0; }
  std::string Pick(std::initializer_list<const char*> pieces) {
    return *(pieces.begin() + Below(uint32_t(pieces.size())));
  }

  std::string Junk() {
    std::string junk;
    const int count = int(Below(4));
    for (int i = 0; i < count; ++i) {
      junk += Pick({"<",
                    ">",
                    "/>",
                    "'",
                    "\"",
                    "&amp;",
                    "&#x41;",
                    "&#x",
                    "&",
                    ";",
                    "\xE0",
                    "\xC3\xA9",
                    "\xF0\x9F\x98\x80",
                    "\xEF\xBB\xBF",
                    " ",
                    "\n",
                    "]]>",
                    "-->",
                    "<b>",
                    "</a>",
                    "x",
                    "="});
    }
    return junk;
  }

  std::string Element(int depthLeft) {
    const std::string name = Pick({"a", "b", "_x", "n-1.2", "\xC3\xA9t"});
    std::string text = "<" + name;
    const int attributes = int(Below(4));
    for (int i = 0; i < attributes; ++i) {
      text += Pick({" ", "  ", "\t", "\n"});
      text += Pick({"x", "y", "z", "x", "\xC3\xA9"});
      text += Pick({"=", " = "});
      const std::string value = Junk();
      switch (Below(3)) {
        case 0:
          text += "'" + value + "'";
          break;
        case 1:
          text += "\"" + value + "\"";
          break;
        default:
          text += "v" + value;
          break;
      }
    }
    if (depthLeft == 0 || Chance(4)) return text + Pick({"/>", " />"});
    text += ">";
    const int children = int(Below(4));
    for (int i = 0; i < children; ++i) {
      switch (Below(6)) {
        case 0:
        case 1:
          text += Element(depthLeft - 1);
          break;
        case 2:
          text += Pick({"t", " \xC3\xA9 ", "\xE0", "a&lt;b", "&#65;"}) + Junk();
          break;
        case 3:
          text += "<!--" + Junk() + "-->";
          break;
        case 4:
          text += "<![CDATA[" + Junk() + "]]>";
          break;
        default:
          text += Pick({"<!DOCTYPE x>", "<?pi x?>", "<?xml version='1'?>"});
          break;
      }
    }
    return text + "</" + name + Pick({">", " >", "\n>"});
  }

  void Mangle(std::string* text) {
    const int count = 1 + int(Below(3));
    for (int i = 0; i < count && !text->empty(); ++i) {
      const size_t at = Below(uint32_t(text->size()));
      switch (Below(4)) {
        case 0:
          text->erase(at, 1 + Below(4));
          break;
        case 1:
          text->insert(at, Junk());
          break;
        case 2:
          text->insert(at, text->substr(at, Below(20)));
          break;
        default:
          text->resize(at);
          break;
      }
    }
  }

  std::mt19937 random_;
};

// Whether the text (up to its first zero byte) ends inside a multi-byte
// character: a lead byte among its last three bytes whose character needs
// more bytes than are left. The parser can only have stopped at such an end.
bool EndsInsideCharacter(const std::string& text) {
  const size_t end = std::strlen(text.c_str());
  for (size_t back = 1; back <= 3 && back <= end; ++back) {
    const unsigned char c = static_cast<unsigned char>(text[end - back]);
    const size_t need = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 1;
    if (need > back) return true;
  }
  return false;
}

// Each text is parsed from a buffer of exactly its size (the sanitizer
// builds see any read past it); a cut character is reported only where the
// text does end inside one.
TEST(DescriptionLimitsTest, RandomTextsStayInsideTheirBuffer) {
  RandomDescriptions random(20240611);
  int overruns = 0;
  int parsed = 0;
  for (int i = 0; i < 50000; ++i) {
    const std::string text = random.Next();
    bool ok = false;
    const DescriptionShape tree = TreeShape(text, &ok);
    if (tree.overrun) {
      ++overruns;
      ASSERT_TRUE(EndsInsideCharacter(text)) << text;
      continue;
    }
    parsed += ok;
  }
  // Both kinds occur often enough to mean something.
  EXPECT_GT(overruns, 20);
  EXPECT_GT(parsed, 5000);
}

}  // namespace
}  // namespace mirelle
