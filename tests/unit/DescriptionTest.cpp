// The XML description: the exact printed text, reading it into a document,
// names and opacities through a save and reopen, and the blend table.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "document/Description.h"
#include "document/DescriptionNumbers.h"
#include "editor/Editor.h"
#include "host/Host.h"
#include "host/Protocol.h"
#include "tests/support/DirectModuleScope.h"
#include "tests/support/WorkedExample.h"

namespace mirelle {
namespace {

const std::string& WorkedExample = testing::WorkedExampleDescription;
const std::string& WithoutLayers = testing::WorkedExampleWithoutLayers;

// An opacity as saving makes it: divided by 255 in single precision.
float AlphaOfOpacity(int opacity) {
  // The volatile store forces the quotient into single precision, even where the compiler computes
  // in wider registers. For 128 it is about 0.501960814, and the expected texts depend on that
  // rounding.
  volatile float alpha = float(opacity) / 255.0f;
  return alpha;
}

// The code of a four-letter text (a literal of the case table).
uint32_t CodeOfText(const char* text) {
  // The cast gives FourCharCode the five-character array it gets from a literal: four letters and
  // the terminator. The caller has to check the length first, since a shorter text would be read
  // past its end.
  return FourCharCode(*reinterpret_cast<const char(*)[5]>(text));
}

// Building a string from a null pointer is undefined, so a missing buffer becomes a visible marker
// that fails the comparison with a readable message.
std::u16string Wide(const char16_t* text) {
  return text == nullptr ? u"<none>" : std::u16string(text);
}

// Each test gets its own editor, a scope built on it that supplies the suites and the host, and
// one document to read into. Wide layer names live in buffers handed out by the editor, so a test
// can destroy its documents and then ask the editor whether buffers are still live.
class DescriptionTest : public ::testing::Test {
 protected:
  DescriptionTest() : editor(editor::LoadModule()), scope(editor) {}
  // The body runs before the members are destroyed, so the suites still exist when the document
  // gives its buffers back. Tests that count live buffers have already destroyed the document by
  // then, so DestroyDocument has to bear a second call on the same document.
  ~DescriptionTest() override { DestroyDocument(document, scope.Suites()); }

  // `utf8` as the parser widens a layer's name, on the scope's suites.
  std::u16string WideOf(const std::string& utf8) {
    char16_t* wide = Utf8ToUtf16(scope.Suites(), utf8.c_str());
    std::u16string result = Wide(wide);
    // The buffer belongs to the caller of Utf8ToUtf16. It goes back once its text has been copied;
    // otherwise the live-buffer counts at the end of the tests would not come to zero.
    scope.Suites().DisposeBuffer(wide);
    return result;
  }

  // Parses `text` as the reader does (no imposed encoding) and reads its
  // first element into `target`.
  Result Read(const std::string& text, Document& target) {
    TiXmlDocument xml;
    xml.Parse(text.c_str());
    // gtest's ASSERT macros return without a value and so cannot be used in a function with a
    // result. A failed check here is recorded, and the read still goes on.
    EXPECT_FALSE(xml.Error()) << text;
    const TiXmlElement* root = xml.FirstChildElement();
    EXPECT_NE(root, nullptr) << text;
    return ParseDescription(scope.host, target, root);
  }
  // Repeated calls read into the same fixture document, so sizes and layers of an earlier read are
  // still there for the next one.
  Result Read(const std::string& text) { return Read(text, document); }

  // The document of the worked example: 800 x 600, two layers.
  static Document WorkedDocument() {
    Document example;
    example.width = 800;
    example.height = 600;
    LayerRecord background;
    background.name = "Background";
    AppendLayer(example, background);
    LayerRecord sky;
    sky.name = "Sky & Sea";
    sky.visible = false;
    sky.alpha = AlphaOfOpacity(128);
    // For saving, blendMode holds a table code. After reading, the same field holds the editor's
    // key instead: code 2 comes back as 'Mltp'. A record that was read therefore cannot be
    // compared with the saved one on this field.
    sky.blendMode = 2;
    AppendLayer(example, sky);
    return example;
  }

  // A one-layer 800 x 600 document printed and read back.
  LayerRecord RoundTrip(const LayerRecord& saved, std::string* printed) {
    Document written;
    written.width = 800;
    written.height = 600;
    AppendLayer(written, saved);
    *printed = PrintDescription(written);
    Document reopened;
    EXPECT_EQ(Read(*printed, reopened), NoError);
    EXPECT_EQ(LayerCount(reopened), 1);
    // at() throws if the read produced no layer, where an index would be undefined; the count
    // check above only records its failure.
    LayerRecord layer = reopened.layers.at(0);
    std::u16string wide = Wide(layer.wideName);
    // The copied record shares its wide name buffer with the document, so the text is taken out
    // before this call. Afterwards the copy's pointer would dangle, and it is cleared before the
    // record is returned.
    DestroyDocument(reopened, scope.Suites());
    layer.wideName = nullptr;
    // The wide name has to be the widened form of the narrow name that was read, whatever the name
    // is.
    EXPECT_EQ(wide, WideOf(layer.name));
    return layer;
  }

  // The order of these members matters: the scope is constructed from the editor and has to be
  // destroyed before it.
  editor::Editor editor;
  testing::DirectModuleScope scope;
  Document document;
};

TEST_F(DescriptionTest, PrintsTheWorkedExampleByteForByte) {
  const std::string text = PrintDescription(WorkedDocument());
  EXPECT_EQ(text, WorkedExample);
  // The lengths are pinned as well as the texts, so an accidental change to the shared example
  // strings is noticed here.
  EXPECT_EQ(text.size(), 253u);

  Document empty = WorkedDocument();
  // The layers can simply be cleared because WorkedDocument sets no wide names, so no editor
  // buffers hang on them.
  empty.layers.clear();
  EXPECT_EQ(PrintDescription(empty), WithoutLayers);
  EXPECT_EQ(WithoutLayers.size(), 80u);
}

TEST_F(DescriptionTest, BuildHangsTheTreeUnderItsParent) {
  TiXmlDocument xml;
  // The element is returned already linked under xml. TinyXML nodes delete their children, so the
  // test must not delete it.
  TiXmlElement* image = BuildDescription(WorkedDocument(), &xml);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(xml.FirstChild(), image);
  EXPECT_EQ(image->ValueStr(), "image");
  const TiXmlElement* layers = image->FirstChildElement();
  ASSERT_NE(layers, nullptr);
  EXPECT_EQ(layers->ValueStr(), "layers");
  EXPECT_EQ(layers->NextSiblingElement(), nullptr);
  // The parent passed in is the "layers" element, and the new element has to land behind the two
  // that are already there. A default record carries the name "Layer", the same name a layer
  // without a name attribute gets when read.
  TiXmlElement* added = BuildLayerElement(LayerRecord(), image->FirstChild());
  EXPECT_EQ(layers->LastChild(), added);
  EXPECT_STREQ(added->Attribute("name"), "Layer");
}

TEST_F(DescriptionTest, ReadsTheWorkedExample) {
  ASSERT_EQ(Read(WorkedExample), NoError);
  EXPECT_EQ(document.width, 800);
  EXPECT_EQ(document.height, 600);
  ASSERT_EQ(LayerCount(document), 2);
  const LayerRecord& background = document.layers[0];
  const LayerRecord& sky = document.layers[1];
  EXPECT_EQ(background.name, "Background");
  EXPECT_EQ(Wide(background.wideName), u"Background");
  EXPECT_TRUE(background.visible);
  EXPECT_EQ(background.alpha, 1.0f);
  EXPECT_EQ(uint32_t(background.blendMode), FourCharCode("Nrml"));
  EXPECT_EQ(sky.name, "Sky & Sea");
  EXPECT_EQ(Wide(sky.wideName), u"Sky & Sea");
  EXPECT_FALSE(sky.visible);
  // This is the six-digit text read back, not the 128 / 255 that was saved. The two floats differ
  // slightly, but both turn into opacity 128.
  EXPECT_EQ(sky.alpha, 0.501961f);
  EXPECT_EQ(uint32_t(sky.blendMode), FourCharCode("Mltp"));
  for (const LayerRecord& layer : document.layers) {
    EXPECT_EQ(layer.x, 0);
    EXPECT_EQ(layer.y, 0);
    EXPECT_EQ(layer.width, 800);
    EXPECT_EQ(layer.height, 600);
    EXPECT_EQ(layer.block, nullptr);
  }
  // The document is destroyed before the count, since its wide names are live buffers until then.
  DestroyDocument(document, scope.Suites());
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

// width, height and names describe the document after the read, also when the read fails. A failed
// read still leaves the sizes it parsed, such as -5.
struct DescriptionCase {
  const char* what;
  const char* text;
  Result result;
  int32_t width;
  int32_t height;
  std::vector<std::string> names;
};

TEST_F(DescriptionTest, ReadsDescriptions) {
  // The same message is expected for each refused size, a negative one included.
  const char* const zero = "width or height is zero";
  // A size that is missing or not a number leaves the document's value alone, which in a fresh
  // document is 0 and is refused. The refused cases that contain a layer expect no names, so the
  // size has to be checked before the layers are read. Element names match exactly, but inside
  // "layers" the name of an element does not matter.
  const DescriptionCase cases[] = {
      {"worked example",
       WorkedExample.c_str(),
       NoError,
       800,
       600,
       {"Background", "Sky & Sea"}},
      {"no layers", WithoutLayers.c_str(), NoError, 800, 600, {}},
      {"no layers element", "<image width='8' height='6'/>", NoError, 8, 6, {}},
      {"sizes with trailing text",
       "<image width='8px' height=' 6'/>",
       NoError,
       8,
       6,
       {}},
      {"width not a number",
       "<image width='abc' height='6'><layers><layer/></layers></image>",
       BadFile,
       0,
       6,
       {}},
      {"negative width",
       "<image width='-5' height='6'><layers><layer/></layers></image>",
       BadFile,
       -5,
       6,
       {}},
      {"zero width", "<image width='0' height='6'/>", BadFile, 0, 6, {}},
      {"no height",
       "<image width='8'><layers><layer/></layers></image>",
       BadFile,
       8,
       0,
       {}},
      {"selected layer ignored",
       "<image width='8' height='6' selectedLayerIndex='3'><layers>"
       "<layer name='a'/></layers></image>",
       NoError,
       8,
       6,
       {"a"}},
      {"any element inside layers is a layer",
       "<image width='8' height='6'><layers><frame "
       "name='f'/><layer/></layers></image>",
       NoError,
       8,
       6,
       {"f", "Layer"}},
      {"layer outside layers not read",
       "<image width='8' height='6'><layer name='a'/><layers><layer name='b'/>"
       "</layers></image>",
       NoError,
       8,
       6,
       {"b"}},
      {"later top-level element not read",
       "<image width='8' height='6'><layers><layer name='a'/></layers></image>"
       "<image width='1' height='1'><layers><layer name='b'/></layers></image>",
       NoError,
       8,
       6,
       {"a"}},
      {"every layers element, in order",
       "<image width='8' height='6'><layers a='1'><layer name='a'/><layer "
       "name='b'/>"
       "</layers><other/><layers><layer name='c'/></layers></image>",
       NoError,
       8,
       6,
       {"a", "b", "c"}},
      {"layers matched exactly",
       "<image width='8' height='6'><Layers><layer/></Layers><layersx><layer/>"
       "</layersx></image>",
       NoError,
       8,
       6,
       {}},
      {"other nodes among the layers passed over",
       "<image width='8' height='6'><layers>text<!--c--><layer name='a'/>more"
       "<![CDATA[<layer name='x'/>]]><?pi?><layer name='b'/></layers></image>",
       NoError,
       8,
       6,
       {"a", "b"}},
      {"children of a layer not read",
       "<image width='8' height='6'><layers><layer name='a'><layer name='b'/>"
       "</layer></layers></image>",
       NoError,
       8,
       6,
       {"a"}},
  };
  for (const DescriptionCase& c : cases) {
    SCOPED_TRACE(c.what);
    Document read;
    EXPECT_EQ(Read(c.text, read), c.result);
    // The message is taken in each round, so that text from a refused description cannot be
    // mistaken for the result of a later one.
    EXPECT_EQ(scope.TakeMessage(), c.result == NoError ? "" : zero);
    EXPECT_EQ(read.width, c.width);
    EXPECT_EQ(read.height, c.height);
    std::vector<std::string> names;
    for (const LayerRecord& layer : read.layers) names.push_back(layer.name);
    EXPECT_EQ(names, c.names);
    DestroyDocument(read, scope.Suites());
  }
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

// Later INFO chunks read into the same document: sizes they leave out stay.
TEST_F(DescriptionTest, SizesFromAnEarlierDescriptionStay) {
  document.width = 800;
  document.height = 600;
  // The missing height stays 600, and the layer, which gives no size of its own, takes the
  // document's size as it stands after the merge: 400 x 600.
  ASSERT_EQ(Read("<image width='400'><layers><layer/></layers></image>"),
            NoError);
  ASSERT_EQ(LayerCount(document), 1);
  EXPECT_EQ(document.layers[0].width, 400);
  EXPECT_EQ(document.layers[0].height, 600);

  // The new sizes are stored before they are checked, so 900 and 0 remain after the failure. The
  // layer of the first read stays and the one in this text is not added.
  EXPECT_EQ(
      Read("<image width='900' height='0'><layers><layer/></layers></image>"),
      BadFile);
  EXPECT_EQ(document.width, 900);
  EXPECT_EQ(document.height, 0);
  EXPECT_EQ(LayerCount(document), 1);
}

struct LayerCase {
  const char* attributes;
  const char* name;
  bool visible;
  float alpha;
  const char* blend;  // a key, a run-time name, or "" for 0
  int32_t x, y, width, height;
};

TEST_F(DescriptionTest, ReadsLayerAttributes) {
  // An absent "visible" means true, but a present one has to be exactly "true", without a capital
  // or a trailing space. Alpha is not clamped here; 2 and -0.2 stay as read. A blend mode that is
  // absent or not a number leaves 0, while a number outside 0 to 8 gives 'Nrml'. 4294967298 is
  // 2^32 + 2: truncated to 32 bits it would be 2 and give 'Mltp', but the parser saturates, so it
  // falls outside the table.
  const LayerCase cases[] = {
      {"", "Layer", true, 1.0f, "", 0, 0, 800, 600},
      {"name='Sky'", "Sky", true, 1.0f, "", 0, 0, 800, 600},
      {"name=''", "", true, 1.0f, "", 0, 0, 800, 600},
      {"name='  spaced  '", "  spaced  ", true, 1.0f, "", 0, 0, 800, 600},
      {"visible='true'", "Layer", true, 1.0f, "", 0, 0, 800, 600},
      {"visible='false'", "Layer", false, 1.0f, "", 0, 0, 800, 600},
      {"visible='True'", "Layer", false, 1.0f, "", 0, 0, 800, 600},
      {"visible='1'", "Layer", false, 1.0f, "", 0, 0, 800, 600},
      {"visible='true '", "Layer", false, 1.0f, "", 0, 0, 800, 600},
      {"visible=''", "Layer", false, 1.0f, "", 0, 0, 800, 600},
      {"alpha='abc'", "Layer", true, 1.0f, "", 0, 0, 800, 600},
      {"alpha=''", "Layer", true, 1.0f, "", 0, 0, 800, 600},
      {"alpha='0.25abc'", "Layer", true, 0.25f, "", 0, 0, 800, 600},
      {"alpha='2'", "Layer", true, 2.0f, "", 0, 0, 800, 600},
      {"alpha='1.5'", "Layer", true, 1.5f, "", 0, 0, 800, 600},
      {"alpha='-0.2'", "Layer", true, -0.2f, "", 0, 0, 800, 600},
      {"alpha=' 1e-1'", "Layer", true, 0.1f, "", 0, 0, 800, 600},
      {"alpha='0.501961'", "Layer", true, 0.501961f, "", 0, 0, 800, 600},
      {"blendmode='2'", "Layer", true, 1.0f, "Mltp", 0, 0, 800, 600},
      {"blendmode='0'", "Layer", true, 1.0f, "Nrml", 0, 0, 800, 600},
      {"blendmode='6'", "Layer", true, 1.0f, "Ovrl", 0, 0, 800, 600},
      {"blendmode=' 7px'", "Layer", true, 1.0f, "Dfrn", 0, 0, 800, 600},
      {"blendmode='5'", "Layer", true, 1.0f, "linearDodge", 0, 0, 800, 600},
      {"blendmode='8'", "Layer", true, 1.0f, "blendSubtraction", 0, 0, 800,
       600},
      {"blendmode='9'", "Layer", true, 1.0f, "Nrml", 0, 0, 800, 600},
      {"blendmode='-1'", "Layer", true, 1.0f, "Nrml", 0, 0, 800, 600},
      {"blendmode='4294967298'", "Layer", true, 1.0f, "Nrml", 0, 0, 800, 600},
      {"blendmode='Mltp'", "Layer", true, 1.0f, "", 0, 0, 800, 600},
      {"x='10' width='0'", "Layer", true, 1.0f, "", 10, 0, 0, 600},
      {"x='-5' y='7px' width='12.9' height='abc'", "Layer", true, 1.0f, "", -5,
       7, 12, 600},
      {"width='2000' height='1'", "Layer", true, 1.0f, "", 0, 0, 2000, 1},
      {"Name='x' VISIBLE='false' Alpha='0' foo='1'", "Layer", true, 1.0f, "", 0,
       0, 800, 600},
  };
  // Layers without a usable width or height take these, so the expected 800 and 600 in the table
  // come from here.
  document.width = 800;
  document.height = 600;
  for (const LayerCase& c : cases) {
    SCOPED_TRACE(c.attributes);
    TiXmlDocument xml;
    xml.Parse(("<layer " + std::string(c.attributes) + "/>").c_str());
    ASSERT_FALSE(xml.Error());
    LayerRecord record;
    ParseLayerElement(scope.Suites(), record, document,
                      xml.FirstChildElement());
    EXPECT_EQ(record.name, c.name);
    EXPECT_EQ(Wide(record.wideName), WideOf(c.name));
    EXPECT_EQ(record.visible, c.visible);
    EXPECT_EQ(record.alpha, c.alpha);
    const std::string blend = c.blend;
    // Four letters are a fixed key. The two longer names have identifiers that come from the
    // editor at run time, so they are looked up there instead of being written as constants.
    const uint32_t expected = blend.empty()       ? 0
                              : blend.size() == 4 ? CodeOfText(c.blend)
                                                  : editor.StringToId(c.blend);
    EXPECT_EQ(uint32_t(record.blendMode), expected);
    EXPECT_EQ(record.x, c.x);
    EXPECT_EQ(record.y, c.y);
    EXPECT_EQ(record.width, c.width);
    EXPECT_EQ(record.height, c.height);
    EXPECT_EQ(record.block, nullptr);
    // The record was never appended to a document, so DestroyDocument will not find its wide name
    // and the test gives the buffer back itself.
    scope.Suites().DisposeBuffer(record.wideName);
  }
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

// The quotes are part of the expected text because TinyXML puts an attribute value that contains a
// double quote between single quotes.
struct NameCase {
  const char* name;
  const char* printed;  // the name attribute as written
};

// Every name comes back as it was saved, "&" included.
TEST_F(DescriptionTest, NamesSurviveSavingAndReopening) {
  // The ampersand of a name such as "&#x41;" has to be escaped, or the name would reopen as "A".
  // An empty name is written as an empty attribute, since a missing one would be read as "Layer".
  // UTF-8 bytes go out unchanged. The "ber" literals are split off because "b" and "e" are hex
  // digits and would join the escape before them.
  const NameCase cases[] = {
      {"Background", "name=\"Background\""},
      {"Sky & Sea", "name=\"Sky &amp; Sea\""},
      {"say \"hi\"", "name='say &quot;hi&quot;'"},
      {"tab\there", "name=\"tab&#x09;here\""},
      {"line\nfeed\r", "name=\"line&#x0A;feed&#x0D;\""},
      {"&#x41;", "name=\"&amp;#x41;\""},
      {"&amp;", "name=\"&amp;amp;\""},
      {"<b> 'c'", "name=\"&lt;b&gt; &apos;c&apos;\""},
      {"\xC3\xBC"
       "ber",
       "name=\"\xC3\xBC"
       "ber\""},
      {"\xF0\x9F\x98\x80 smile", "name=\"\xF0\x9F\x98\x80 smile\""},
      {"", "name=\"\""},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    LayerRecord saved;
    saved.name = c.name;
    std::string printed;
    const LayerRecord reopened = RoundTrip(saved, &printed);
    // The attribute that follows is part of the search, so the name value has to end exactly where
    // expected.
    EXPECT_NE(printed.find(std::string("<layer ") + c.printed + " visible="),
              std::string::npos)
        << printed;
    EXPECT_EQ(reopened.name, c.name);
  }
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

// Character references written by other producers are read as the UTF-8 of
// the character they name, with or without a declaration (without one the
// text's own bytes are read as they are); one that names no character is
// read as U+FFFD.
TEST_F(DescriptionTest, ReadsCharacterReferences) {
  const char* const bom = "\xEF\xBB\xBF";
  const char* const utf8 = "<?xml version='1.0' encoding='utf-8'?>";
  const char* const latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?>";
  // U+00FC becomes the bytes C3 BC: its upper bits go into the first byte and its low six bits
  // into the second. "&#x100000041;" would be "A" if only the low 32 bits were kept, so the range
  // check has to hold for longer numbers too. The two halves of a surrogate pair are not joined
  // into one character; each gives its own U+FFFD.
  const struct {
    const char* prefix;
    const char* value;
    const char* name;
  } cases[] = {
      {"", "&#x41;", "A"},
      {"", "&#65;&#x42;", "AB"},
      {"", "&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"", "a&#x09;b", "a\tb"},
      {"", "&#xFC;", "\xC3\xBC"},
      {bom, "&#xFC;", "\xC3\xBC"},
      {utf8, "&#xFC;", "\xC3\xBC"},
      {"<?xml version='1.0'?>", "&#x1F600;", "\xF0\x9F\x98\x80"},
      // Decimal and hexadecimal, one and four bytes of UTF-8, each mode.
      {"", "&#252;&#x2014;&#x1F600;", "\xC3\xBC\xE2\x80\x94\xF0\x9F\x98\x80"},
      {"", "&#128512;&#x7F;&#x80;", "\xF0\x9F\x98\x80\x7F\xC2\x80"},
      {latin1, "&#xFC;&#8212;", "\xC3\xBC\xE2\x80\x94"},
      {"", "&#x10FFFF;&#xFFFF;", "\xF4\x8F\xBF\xBF\xEF\xBF\xBF"},
      {"", "&#x0000000041;", "A"},  // leading zeros
      // No character: zero, surrogates, past U+10FFFF (also past 32 bits).
      {"", "a&#0;b",
       "a\xEF\xBF\xBD"
       "b"},
      {utf8, "&#x0;", "\xEF\xBF\xBD"},
      {"", "&#x;&#;", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // no digits: zero
      {"", "&#xD83D;&#xDE00;", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {utf8, "&#xDFFF;", "\xEF\xBF\xBD"},
      {"", "&#x110000;", "\xEF\xBF\xBD"},
      {utf8, "&#1114112;", "\xEF\xBF\xBD"},
      {"", "&#x100000041;", "\xEF\xBF\xBD"},
      {utf8, "&#99999999999999999999;", "\xEF\xBF\xBD"},
      // Raw bytes of a text without a declaration stay as they are.
      {"", "\xFC&#xFC;", "\xFC\xC3\xBC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Document read;
    // The value is placed between single quotes, so a case has to spell an apostrophe as a
    // reference.
    ASSERT_EQ(Read(std::string(c.prefix) +
                       "<image width='8' height='6'><layers><layer name='" +
                       c.value + "'/></layers></image>",
                   read),
              NoError);
    ASSERT_EQ(LayerCount(read), 1);
    EXPECT_EQ(read.layers[0].name, c.name);
    DestroyDocument(read, scope.Suites());
  }
}

TEST_F(DescriptionTest, OpacityFromAlpha) {
  // The product with 255 is cut off, not rounded: 0.5 gives 127.5 and so 127, 0.25098 gives
  // 63.9999 and so 63. Results outside 0 to 255 are clamped, infinities included, and NaN counts
  // as fully opaque.
  const struct {
    float alpha;
    int opacity;
  } cases[] = {
      {1.0f, 255},
      {0.5f, 127},
      {0.999f, 254},
      {0.0f, 0},
      {-0.0f, 0},
      {1.5f, 255},
      {-0.2f, 0},
      {1e-30f, 0},
      {AlphaOfOpacity(128), 128},
      {0.501961f, 128},
      {0.25098f, 63},
      {0.0117647f, 2},
      {std::numeric_limits<float>::infinity(), 255},
      {-std::numeric_limits<float>::infinity(), 0},
      {std::numeric_limits<float>::quiet_NaN(), 255},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OpacityFromAlpha(c.alpha), c.opacity) << c.alpha;
  }
}

// Every opacity 0..255, saved as opacity / 255, printed, parsed by TinyXML,
// read by ParseLayerElement and turned back into an opacity as the open
// sequence does, is the opacity saved. "%g" stays wherever it already reads
// back right; the 122 others get more digits.
TEST_F(DescriptionTest, EveryOpacitySurvivesSavingAndReopening) {
  int longer = 0;
  for (int opacity = 0; opacity <= 255; ++opacity) {
    SCOPED_TRACE(opacity);
    LayerRecord saved;
    saved.alpha = AlphaOfOpacity(opacity);
    std::string printed;
    const LayerRecord reopened = RoundTrip(saved, &printed);
    EXPECT_EQ(OpacityFromAlpha(reopened.alpha), opacity) << printed;
    const std::string shortest = FormatGeneral(double(saved.alpha));
    // The "%g" text was not used for this opacity, so it must have been a lossy one. 64 / 255 is
    // about 0.250980407; "%g" cuts that to 0.25098, which times 255 is 63.9999 and truncates to
    // 63. Being exactly one too low is what justifies the longer text.
    if (printed.find("alpha=\"" + shortest + "\"") == std::string::npos) {
      ++longer;
      double value = 0;
      ASSERT_TRUE(ParseFloating(shortest.c_str(), &value));
      EXPECT_EQ(OpacityFromAlpha(float(value)), opacity - 1);
    }
  }
  EXPECT_EQ(longer, 122);

  EXPECT_EQ(FormatAlpha(AlphaOfOpacity(255)), "1");
  EXPECT_EQ(FormatAlpha(AlphaOfOpacity(128)), "0.501961");
  EXPECT_EQ(FormatAlpha(AlphaOfOpacity(0)), "0");
  for (int lossy : {3, 64, 254}) {
    const std::string text = FormatAlpha(AlphaOfOpacity(lossy));
    EXPECT_NE(text, FormatGeneral(double(AlphaOfOpacity(lossy)))) << lossy;
    // Nine significant digits fit in twelve characters here; "0.0117647061" for opacity 3 needs
    // all of them because of the zero after the point.
    EXPECT_LE(text.size(), 12u) << text;
  }
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

// Alphas that are no opacity / 255 keep "%g" where it gives the same
// opacity (1.5, a value read from a file).
TEST_F(DescriptionTest, OtherAlphasKeepTheirOpacity) {
  // 0.25098f is the counterpart of 64 / 255. Both print as "0.25098" with "%g", but this alpha is
  // opacity 63 to begin with, so the short text loses nothing and is kept. 1.5 and 2 are clamped
  // to 255 and -0.2 to 0, before and after printing.
  for (float alpha : {0.3f, 1.5f, -0.2f, 0.25098f, 0.0117647f, 2.0f}) {
    const std::string text = FormatAlpha(alpha);
    EXPECT_EQ(text, FormatGeneral(double(alpha))) << alpha;
    double value = 0;
    ASSERT_TRUE(ParseFloating(text.c_str(), &value));
    EXPECT_EQ(OpacityFromAlpha(NearestFloat(value)), OpacityFromAlpha(alpha));
  }
  EXPECT_EQ(FormatAlpha(std::numeric_limits<float>::quiet_NaN()), "nan");
}

// A locale with a decimal comma changes neither the printed text nor what
// is read from it.
TEST_F(DescriptionTest, IndependentOfTheLocale) {
  // setlocale returns a pointer to storage that later calls may overwrite, so the name is copied
  // before the locale is changed.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  bool found = false;
  for (const char* name :
       {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252", "de-DE"}) {
    // Locale names differ between platforms, and a name that is not installed makes setlocale
    // return null and change nothing.
    if (std::setlocale(LC_ALL, name) == nullptr) continue;
    char text[32];
    // The locale is tried out with the C library itself; without a decimal comma in effect the
    // test would prove nothing.
    std::snprintf(text, sizeof text, "%g", 0.5);
    if (std::string(text) == "0,5") {
      found = true;
      break;
    }
  }
  if (!found) {
    // The loop may have switched to a locale that turned out to have no decimal comma, so the old
    // one is put back before skipping as well.
    std::setlocale(LC_ALL, previous.c_str());
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  const std::string printed = PrintDescription(WorkedDocument());
  Document read;
  const Result result = Read(
      "<image width='8' height='6'><layers><layer alpha='0.25'/>"
      "<layer alpha='0,5'/></layers></image>",
      read);
  // The locale is process-wide. It is restored before the checks because a failing ASSERT leaves
  // the test at once and would pass the changed locale on to later tests.
  std::setlocale(LC_ALL, previous.c_str());

  EXPECT_EQ(printed, WorkedExample);
  ASSERT_EQ(result, NoError);
  ASSERT_EQ(LayerCount(read), 2);
  EXPECT_EQ(read.layers[0].alpha, 0.25f);
  EXPECT_EQ(read.layers[1].alpha, 0.0f);  // "0,5" is 0 followed by text
  DestroyDocument(read, scope.Suites());
}

TEST_F(DescriptionTest, BlendTable) {
  const uint32_t linearDodge = editor.StringToId(LinearDodgeName);
  const uint32_t subtraction = editor.StringToId(SubtractionName);
  // The index is the code used in the file. Codes 5 and 8 have no fixed key; their identifiers are
  // asked from the editor by name.
  const uint32_t keys[] = {
      FourCharCode("Nrml"), FourCharCode("Drkn"), FourCharCode("Mltp"),
      FourCharCode("Lghn"), FourCharCode("Scrn"), linearDodge,
      FourCharCode("Ovrl"), FourCharCode("Dfrn"), subtraction};
  for (int32_t code = 0; code <= 8; ++code) {
    EXPECT_EQ(BlendCodeToKey(scope.Suites(), code), keys[code]) << code;
    EXPECT_EQ(BlendKeyToCode(scope.Suites(), keys[code]), code) << code;
  }
  // A code outside the table falls back to 'Nrml', the key of code 0. In the other direction
  // below, an unknown key falls back to code 0, and case matters: 'nrml' is unknown.
  for (int32_t code : {9, -1, 100, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(BlendCodeToKey(scope.Suites(), code), FourCharCode("Nrml"))
        << code;
  }
  for (uint32_t key :
       {FourCharCode("Abcd"), FourCharCode("nrml"), uint32_t(0), 0xFFFFFFFFu}) {
    EXPECT_EQ(BlendKeyToCode(scope.Suites(), key), 0) << key;
  }
}

// Without the action-control suite the blend conversion ends the request;
// the layer being read is not appended and its name goes back.
// The blend lookups of the action-control suite take whatever identifier
// the editor writes, whatever status it answers with.

constexpr uint32_t LinearDodgeId = 0x11110000;
constexpr uint32_t SubtractionId = 0x22220000;

// The answer of the action-control suite below.
int32_t g_lookupStatus = 0;
// The settings are globals because the suite table holds a plain function pointer, which cannot
// carry state of its own.
bool g_lookupWrites = true;

// When writing is switched off, the caller's identifier keeps whatever it held before the call,
// whatever status is returned.
int32_t StringToIdWithStatus(const char* text, uint32_t* identifier) {
  if (g_lookupWrites) {
    if (std::strcmp(text, "linearDodge") == 0) *identifier = LinearDodgeId;
    if (std::strcmp(text, "blendSubtraction") == 0) *identifier = SubtractionId;
  }
  return g_lookupStatus;
}

// The first entry is null, so code tested through this table may call nothing but the lookup.
const ActionControlSuite StatusSuite = {nullptr, StringToIdWithStatus};

// These tests replace the editor's action-control table with StatusSuite, so that the status and
// the written identifier can be set independently of each other.
class BlendLookupTest : public ::testing::Test {
 protected:
  BlendLookupTest() : editor(editor::LoadModule()), scope(editor) {
    // The holder is filled by hand: the module then uses this table as if
    // it had been acquired.
    scope.Suites().holders[SuiteActionControl].table = &StatusSuite;
  }
  // The table is taken out in the body because the scope is destroyed after it and must find the
  // holder empty.
  ~BlendLookupTest() override {
    scope.Suites().holders[SuiteActionControl].table =
        nullptr;  // never acquired
  }

  editor::Editor editor;
  testing::DirectModuleScope scope;
};

TEST_F(BlendLookupTest, BlendLookupStatusesAreNotExamined) {
  struct Case {
    int32_t status;
    bool writes;
    uint32_t key;
    int32_t code;
  };
  // Key 0 has to give code 0 even when nothing was written. An identifier left at 0 and compared
  // as if it were an answer would match that key and give 5. The last two rows show that fixed
  // keys keep their codes under a failing status.
  const Case cases[] = {
      {0, true, LinearDodgeId, 5},
      {0, true, SubtractionId, 8},
      // A lookup that answers a failure but writes its identifier counts.
      {-1, true, LinearDodgeId, 5},
      {1, true, SubtractionId, 8},
      // Nothing written: the identifiers match no key; the fixed table
      // still decides.
      {-1, false, LinearDodgeId, 0},
      {0, false, SubtractionId, 0},
      {-1, false, 0, 0},
      {0, false, 0, 0},
      {-1, false, FourCharCode("Mltp"), 2},
      {-1, true, FourCharCode("Dfrn"), 7},
  };
  for (const Case& c : cases) {
    g_lookupStatus = c.status;
    g_lookupWrites = c.writes;
    EXPECT_EQ(BlendKeyToCode(scope.Suites(), c.key), c.code)
        << "status " << c.status << " writes " << c.writes << " key "
        << std::hex << c.key;
  }
  // The globals outlive the fixture, so they go back to their defaults for tests that run later.
  g_lookupStatus = 0;
  g_lookupWrites = true;
}

TEST_F(DescriptionTest, MissingActionControlSuiteEndsTheRead) {
  editor.FailSuite(ActionControlSuiteName, 1234);
  // Code 0 and 'Nrml' belong to the fixed part of the table, yet both directions throw: the suite
  // is needed for these conversions too.
  EXPECT_THROW(BlendCodeToKey(scope.Suites(), 0), SuiteFailure);
  EXPECT_THROW(BlendKeyToCode(scope.Suites(), FourCharCode("Nrml")),
               SuiteFailure);
  // The exception is caught by hand, since EXPECT_THROW does not give access to the status it
  // carries.
  try {
    Read(WorkedExample);
    ADD_FAILURE() << "no suite failure";
  } catch (const SuiteFailure& failure) {
    EXPECT_EQ(failure.status, 1234u);
  }
  // The failure strikes while the first layer is being read. That layer must not be in the
  // document, and its wide name must not stay behind as a live buffer.
  EXPECT_EQ(LayerCount(document), 0);
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

TEST_F(DescriptionTest, LayerWithoutANameBufferIsStillRead) {
  // The first buffer requested during the read is the wide name of "Background". Its refusal
  // leaves that pointer null and affects nothing else: the narrow name is there, the second layer
  // is complete, and DestroyDocument has to cope with the null.
  editor.RefuseBufferRequest(1);
  ASSERT_EQ(Read(WorkedExample), NoError);
  ASSERT_EQ(LayerCount(document), 2);
  EXPECT_EQ(document.layers[0].wideName, nullptr);
  EXPECT_EQ(document.layers[0].name, "Background");
  EXPECT_EQ(Wide(document.layers[1].wideName), u"Sky & Sea");
  DestroyDocument(document, scope.Suites());
  EXPECT_EQ(editor.LiveBuffers(), 0);
}

}  // namespace
}  // namespace mirelle
