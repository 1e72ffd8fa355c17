// The check of a description text before parsing: what it measures agrees
// with the tree TinyXML builds, and hostile shapes are refused.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "document/Description.h"
#include "document/DescriptionLimits.h"

namespace mirelle {
namespace {

DescriptionShape Measure(const std::string& text) {
  return MeasureDescription(text.data(), text.size(), INT32_MAX, INT32_MAX);
}

bool Within(const std::string& text) {
  return DescriptionWithinLimits(text.data(), text.size());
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
// keeps the nodes it made).
DescriptionShape TreeShape(const std::string& text, bool* parsed) {
  TiXmlDocument xml;
  xml.Parse(text.c_str());
  *parsed = !xml.Error();
  DescriptionShape shape;
  MeasureTree(&xml, 0, &shape);
  return shape;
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

// Shapes that crash or stall TinyXML: refused after a short walk.
TEST(DescriptionLimitsTest, RefusesHostileShapes) {
  const std::string deep = Repeat("<a>", 10000);  // 30 KB
  EXPECT_FALSE(Within(deep));
  EXPECT_EQ(MeasureDescription(deep.data(), deep.size()).depth,
            MaxDescriptionDepth + 1);
  EXPECT_FALSE(Within(Nested(10000)));
  EXPECT_FALSE(Within("<image width='1' height='1'><layers>" + Nested(5000) +
                      "</layers></image>"));

  const std::string wide = WithAttributes(40000);  // 430 KB
  EXPECT_FALSE(Within(wide));
  EXPECT_EQ(MeasureDescription(wide.data(), wide.size()).attributes,
            MaxDescriptionAttributes + 1);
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
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const DescriptionShape shape = Measure(c.text);
    EXPECT_EQ(shape.depth, c.depth);
    EXPECT_EQ(shape.attributes, c.attributes);
    EXPECT_EQ(shape.overrun, c.overrun);
    if (!c.overrun) {
      bool parsed = false;
      const DescriptionShape tree = TreeShape(c.text, &parsed);
      EXPECT_EQ(tree.depth, c.depth);
      EXPECT_EQ(tree.attributes, c.attributes);
    }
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

TEST(DescriptionLimitsTest, AgreesWithTheParserOnRandomTexts) {
  RandomDescriptions random(20240611);
  int overruns = 0;
  int parsed = 0;
  for (int i = 0; i < 50000; ++i) {
    const std::string text = random.Next();
    const DescriptionShape shape = Measure(text);
    if (shape.overrun) {
      ++overruns;  // TinyXML would read past the text: not parsed here
      continue;
    }
    bool ok = false;
    const DescriptionShape tree = TreeShape(text, &ok);
    parsed += ok;
    ASSERT_EQ(shape.depth, tree.depth) << text;
    ASSERT_EQ(shape.attributes, tree.attributes) << text;
  }
  // Both kinds occur often enough to mean something.
  EXPECT_GT(overruns, 20);
  EXPECT_GT(parsed, 5000);
}

}  // namespace
}  // namespace mirelle
