// stack.xml read and written: the layer list, what is refused with which
// message, and opacities that survive readers that round and readers that
// truncate.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/mirelle/openraster/OraBlendModes.h"
#include "tools/mirelle/openraster/OraLimits.h"
#include "tools/mirelle/openraster/OraStack.h"

using namespace mirelle::tool;

namespace {

// Feeds small XML texts to ParseStack and checks the layers, warnings or error message that come
// back. Image puts a list of layers into a complete document, by default 10 x 8 pixels. The parsed
// stack holds the same content twice, as a tree of groups and as a flat list, both bottom first,
// while the XML lists the top first. CheckXmlDepth is also tested on its own, since it must refuse
// deep nesting before the parser runs. The last tests go the other way, through OpacityText,
// WriteStack and the names of composite operations.
std::string Image(const std::string& stack,
                  const std::string& size = "w=\"10\" h=\"8\"") {
  return "<?xml version=\"1.0\"?><image " + size + "><stack>" + stack +
         "</stack></image>";
}

TEST(OraStack, TheFirstChildIsTheTopLayerAndAttributesAreRead) {
  OraStack stack;
  std::string error;
  ASSERT_TRUE(ParseStack(
      Image(
          "<layer name=\"top\" src=\"data/b.png\" x=\"-3\" y=\"+4\" "
          "opacity=\"0.5\" visibility=\"hidden\" composite-op=\"svg:screen\"/>"
          "<layer name=\"bottom &amp; more\" src=\"data/a.png\"/>"),
      stack, error))
      << error;
  EXPECT_EQ(stack.width, 10);
  EXPECT_EQ(stack.height, 8);
  ASSERT_EQ(stack.layers.size(), 2u);
  // The last child in the XML. It sets only name and source, so the checks below show the
  // defaults: visible, opacity 255 and an empty operation.
  const OraLayer& bottom = stack.layers[0];
  EXPECT_EQ(bottom.name, "bottom & more");
  EXPECT_EQ(bottom.source, "data/a.png");
  EXPECT_TRUE(bottom.visible);
  EXPECT_EQ(bottom.opacity, 255);
  EXPECT_EQ(bottom.compositeOp, "");
  const OraLayer& top = stack.layers[1];
  EXPECT_EQ(top.x, -3);
  // A leading plus sign is accepted.
  EXPECT_EQ(top.y, 4);
  // 0.5 * 255 = 127.5, rounded up.
  EXPECT_EQ(top.opacity, 128);
  EXPECT_FALSE(top.visible);
  EXPECT_EQ(top.compositeOp, "svg:screen");
  EXPECT_TRUE(stack.warnings.empty());
}

TEST(OraStack, NestedStacksAreReadAsGroupsAndAsAFlatList) {
  OraStack stack;
  std::string error;
  ASSERT_TRUE(ParseStack(
      Image("<layer name=\"top\" src=\"data/t.png\"/>"
            "<stack name=\"group\" x=\"5\" y=\"6\" opacity=\"0.5\" "
            "visibility=\"hidden\">"
            "<layer name=\"inner top\" src=\"data/i1.png\" x=\"1\"/>"
            "<layer name=\"inner bottom\" src=\"data/i2.png\" opacity=\"0.5\"/>"
            "</stack>"
            "<layer name=\"bottom\" src=\"data/b.png\"/>"),
      stack, error))
      << error;
  ASSERT_EQ(stack.layers.size(), 4u);
  // The group's layers take the place of the group, between "bottom" and "top".
  const char* order[] = {"bottom", "inner bottom", "inner top", "top"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(stack.layers[i].name, order[i]);
  // The group's offset, visibility and opacity pass to its layers.
  EXPECT_EQ(stack.layers[2].x, 6);
  // The group's 6 plus the layer's own 0, as the layer gives no y.
  EXPECT_EQ(stack.layers[2].y, 6);
  EXPECT_FALSE(stack.layers[2].visible);
  EXPECT_EQ(stack.layers[2].opacity, 128);
  // Both opacities multiply: 0.5 * 0.5 * 255 = 63.75, rounded to 64.
  EXPECT_EQ(stack.layers[1].opacity, 64);
  EXPECT_TRUE(stack.layers[3].visible);
  EXPECT_TRUE(stack.warnings.empty());
  // The tree keeps each element's own attributes, bottom first.
  ASSERT_EQ(stack.root.children.size(), 3u);
  // Index 1 is the group, between the bottom layer at 0 and the top layer at 2.
  const OraNode& group = stack.root.children[1];
  EXPECT_TRUE(group.group);
  EXPECT_EQ(group.name, "group");
  // The tree holds the opacity as a fraction, not scaled to 255. An exact comparison works because
  // 0.5 has an exact binary form.
  EXPECT_EQ(group.opacity, 0.5);
  EXPECT_FALSE(group.visible);
  ASSERT_EQ(group.children.size(), 2u);
  EXPECT_EQ(group.children[0].name, "inner bottom");
  EXPECT_EQ(group.children[0].opacity, 0.5);
  // Still visible here, although the flat list shows the layers of this hidden group as hidden.
  EXPECT_TRUE(group.children[0].visible);
  // The offset is the exception: 5 from the group plus the layer's own 1 are already added in the
  // tree.
  EXPECT_EQ(group.children[1].x, 6);
}

TEST(OraStack, NumbersWithSpacesAroundThemAreRead) {
  OraStack stack;
  std::string error;
  // Covers spaces before, after and on both sides, and a tab and a newline around the opacity. The
  // visibility is trimmed too; otherwise " hidden " would not be recognised and the layer would
  // show.
  ASSERT_TRUE(ParseStack(
      Image("<layer name=\"a\" src=\"data/a.png\" x=\" 10\" y=\"-2 \" "
            "opacity=\"\t0.5\n\" visibility=\" hidden \"/>",
            "w=\" 10 \" h=\"8 \""),
      stack, error))
      << error;
  ASSERT_EQ(stack.layers.size(), 1u);
  EXPECT_EQ(stack.width, 10);
  EXPECT_EQ(stack.layers[0].x, 10);
  EXPECT_EQ(stack.layers[0].y, -2);
  EXPECT_EQ(stack.layers[0].opacity, 128);
  EXPECT_FALSE(stack.layers[0].visible);
}

TEST(OraStack, LayersOfOtherSourcesAreSkippedWithAWarningThatNamesThem) {
  OraStack stack;
  std::string error;
  // Elements that are no PNG layers are no error: parsing succeeds and the rest is read. The
  // ending is compared without regard to case, so "paint.PNG" is kept.
  ASSERT_TRUE(
      ParseStack(Image("<text name=\"Title\">Hello</text>"
                       "<layer name=\"Shape\" src=\"data/shape.svg\"/>"
                       "<layer name=\"Paint\" src=\"data/paint.PNG\"/>"),
                 stack, error))
      << error;
  ASSERT_EQ(stack.layers.size(), 1u);
  EXPECT_EQ(stack.layers[0].name, "Paint");
  // The warnings follow the order of the document, so the text element comes first.
  ASSERT_EQ(stack.warnings.size(), 2u);
  EXPECT_NE(stack.warnings[0].find("<text> \"Title\" is skipped"),
            std::string::npos)
      << stack.warnings[0];
  EXPECT_NE(stack.warnings[1].find("<layer> \"Shape\" of the source "
                                   "\"data/shape.svg\" is skipped"),
            std::string::npos)
      << stack.warnings[1];
}

TEST(OraStack, AMyPaintTransferFunctionIsKept) {
  OraStack stack;
  std::string error;
  // The mypaint prefix is accepted without a namespace declaration, and a root stack without
  // layers is valid.
  ASSERT_TRUE(ParseStack(
      "<image w=\"2\" h=\"2\" mypaint:eotf=\" 2.2\"><stack/></image>", stack,
      error))
      << error;
  // Kept as text, with the leading space removed.
  EXPECT_EQ(stack.eotf, "2.2");
}

// Puts `depth` stacks around a single layer; Image adds two more levels, its <image> and its root
// stack.
std::string Nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<stack>";
  xml += "<layer src=\"data/a.png\"/>";
  for (int i = 0; i < depth; ++i) xml += "</stack>";
  return xml;
}

TEST(OraStack, WhatIsRefusedIsNamed) {
  // `message` is a part of the expected error, enough to tell which rule refused the input. In
  // "huge" each side is within 32767, so only the limit on the area can refuse its 400,000,000
  // pixels.
  const struct {
    const char* what;
    std::string xml;
    const char* message;
  } cases[] = {
      {"not XML", "<image w=\"1\" h=\"1\"><stack>", "not well-formed XML"},
      {"another root", "<picture/>", "the root element is not <image>"},
      {"no size", "<image><stack/></image>", "<image> has the size w=\"\""},
      {"zero width", Image("", "w=\"0\" h=\"5\""), "positive whole numbers"},
      {"huge", Image("", "w=\"20000\" h=\"20000\""), "pixels are accepted"},
      {"no stack", "<image w=\"1\" h=\"1\"/>", "<image> holds no <stack>"},
      // Before any layer is read: a side the save sequence cannot scale
      // down, and a canvas above the limit.
      {"tall", Image("", "w=\"1\" h=\"67108864\""),
       "a side may be at most 32767 pixels"},
      {"wide", Image("", "w=\"32768\" h=\"1\""),
       "a side may be at most 32767 pixels"},
      {"no source", Image("<layer name=\"L\"/>"), "<layer> \"L\" has no src"},
      {"bad opacity", Image("<layer src=\"a.png\" opacity=\"half\"/>"),
       "has the opacity \"half\""},
      {"bad offset", Image("<layer src=\"a.png\" x=\"1.5\"/>"),
       "has the offset x=\"1.5\""},
      {"far offset", Image("<layer src=\"a.png\" x=\"2000000000\"/>"),
       "has the offset"},
      {"deep nesting", Image(Nested(ora::MaxStackDepth)),
       "elements nest more than 32 deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop so that no error text from an earlier case can satisfy the check.
    OraStack stack;
    std::string error;
    EXPECT_FALSE(ParseStack(c.xml, stack, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

TEST(OraStack, NoOtherKindOfNodeHidesNestingFromTheDepthCheck) {
  // 40 levels are above the limit of 32. Each case puts something before or around them that could
  // make a simple counter miss them.
  const std::string deep = Nested(40);
  const struct {
    const char* what;
    std::string xml;
  } cases[] = {
      // The parser ends these at their first '>': the elements after it
      // count.
      {"processing instruction", "<?pi >" + deep + " ?>"},
      {"declaration", "<!DOCTYPE x >" + deep + " ]>"},
      {"unknown", "<! x >" + deep},
      // Stray closing tags do not pay for deeper nesting later.
      {"closing tags", std::string(100 * 4, ' ') +
                           [] {
                             // If the counter went below zero, 100 closing tags would bring it to
                             // -100 and the 40 levels after them only to -60, far under the limit.
                             std::string tags;
                             for (int i = 0; i < 100; ++i) tags += "</a>";
                             return tags;
                           }() +
                           deep},
      // A quote that opens no attribute value hides nothing.
      {"stray quote", "<image w=\"1\" h=\"1\" \">" + deep + "\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty result means that the depth is accepted, anything else is the message.
    EXPECT_NE(CheckXmlDepth(c.xml, ora::MaxStackDepth), "");
  }
}

TEST(OraStack, DepthIsCountedPastCommentsQuotesAndSelfClosingTags) {
  // Only a with b or c inside it counts, which makes two levels. The tags in the quoted values,
  // the comment and the CDATA section are text, and the '>' in quotes does not end the tag.
  // Counting a single <e> inside c would give three and fail.
  EXPECT_EQ(CheckXmlDepth("<a><b/><c x=\"<d>\" y='>'><!-- <e><e><e> --></c>"
                          "<![CDATA[<f><f>]]></a>",
                          2),
            "");
  EXPECT_NE(CheckXmlDepth("<a><b><c></c></b></a>", 2), "");
  // Far more depth than the parser's recursion could take: refused before
  // the parser runs.
  std::string deep;
  // 262144 opening tags and none closed.
  for (int i = 0; i < (1 << 18); ++i) deep += "<stack>";
  OraStack stack;
  std::string error;
  EXPECT_FALSE(ParseStack(Image(deep), stack, error));
  // The text is not well-formed either, so getting this message shows that the depth check came
  // first.
  EXPECT_NE(error.find("nest more than"), std::string::npos) << error;
}

TEST(OraStack, EveryOpacityComesBackFromRoundingAndTruncatingReaders) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int opacity = 0; opacity <= 255; ++opacity) {
    SCOPED_TRACE(opacity);
    const double value = std::stod(OpacityText(uint8_t(opacity)));
    // A text that is rounded up must still not go above 1.
    EXPECT_LE(value, 1.0);
    EXPECT_EQ(std::lround(value * 255), opacity);
    // Truncation is the strict case. 127 / 255 to the nearest six digits is 0.498039, which times
    // 255 gives 126.9999 and so 126. With 0.498040 it is 127.0002, which gives 127 both when
    // rounded and when cut.
    EXPECT_EQ(int(value * 255), opacity);
  }
  EXPECT_EQ(OpacityText(255), "1.000000");
  EXPECT_EQ(OpacityText(0), "0.000000");
}

TEST(OraStack, WrittenStacksReadBackWithNamesThatNeedEscaping) {
  OraStack written;
  written.width = 3;
  written.height = 2;
  // Each layer covers one hazard: markup characters, white space and a non-ASCII letter, a control
  // character, an operation with markup in it, and broken UTF-8.
  written.layers = {
      {"a & b <c> \"d\" 'e'", "data/layer0.png", 0, 0, 0, true, "svg:src-over"},
      {"tab\tnew\nline\r \xC3\xBC", "data/layer1.png", 0, 0, 127, false,
       "krita:subtract"},
      {"bell\x07", "data/layer2.png", 0, 0, 255, true, "svg:plus"},
      // An operation read from another archive, written back as it came
      // (found by fuzz_orastack).
      {"q", "data/layer3.png", 0, 0, 9, true, "sg:v\"&<"},
      // Bytes that are no UTF-8 (found by fuzz_orastack: the parser read
      // past the closing quote), then a sequence cut at the end.
      {"a\xE2\x9D\x90\x8B\x8B\xED\xA0\x80z\xF0\x9F", "data/layer4.png", 0, 0, 9,
       true, ""}};
  // Starts at a value that no count can have, so a call that leaves it unset is noticed.
  int changed = -1;
  const std::string xml = WriteStack(written, &changed);
  // The names with the control character and the broken UTF-8. Names that only needed escaping
  // come back whole and do not count as changed.
  EXPECT_EQ(changed, 2);
  OraStack read;
  std::string error;
  ASSERT_TRUE(ParseStack(xml, read, error)) << error << xml;
  // Must stop here on a mismatch, as the indices below go up to 4.
  ASSERT_EQ(read.layers.size(), 5u);
  EXPECT_EQ(read.width, 3);
  EXPECT_EQ(read.height, 2);
  // Only the first two are expected back unchanged. Their tab and line breaks need character
  // references in the XML, since a reader turns raw ones in an attribute into spaces.
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(read.layers[i].name, written.layers[i].name);
    EXPECT_EQ(read.layers[i].source, written.layers[i].source);
    EXPECT_EQ(read.layers[i].opacity, written.layers[i].opacity);
    EXPECT_EQ(read.layers[i].visible, written.layers[i].visible);
    EXPECT_EQ(read.layers[i].compositeOp, written.layers[i].compositeOp);
  }
  // XML 1.0 cannot hold the character 7, not even as a reference, so U+FFFD stands in its place.
  EXPECT_EQ(read.layers[2].name, "bell\xEF\xBF\xBD");
  EXPECT_EQ(read.layers[3].compositeOp, "sg:v\"&<");
  // E2 9D 90 is a valid sequence and stays. The two stray 8B and the three bytes of ED A0 80, an
  // encoded surrogate, give one U+FFFD per byte, five in all. After the z, the cut F0 9F gives two
  // more.
  EXPECT_EQ(read.layers[4].name,
            "a\xE2\x9D\x90\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
            "\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(OraStack, CompositeOperationsMapBothWays) {
  // Relies on the modes being numbered from 0 without gaps. A mode added without a name that maps
  // back fails here.
  for (int i = 0; i < BlendModeCount; ++i) {
    SCOPED_TRACE(i);
    const auto operation =
        OperationFromCompositeOp(CompositeOpName(BlendMode(i)));
    ASSERT_TRUE(operation.has_value());
    EXPECT_EQ(StoredBlendMode(*operation), BlendMode(i));
  }
  // Fixes two names by hand, as the round trip above would also pass if both directions were
  // changed together.
  EXPECT_EQ(std::string(CompositeOpName(BlendMode::LinearDodge)), "svg:plus");
  EXPECT_EQ(std::string(CompositeOpName(BlendMode::Subtract)),
            "krita:subtract");
  // An empty name stands for a layer without the attribute.
  EXPECT_EQ(StoredBlendMode(*OperationFromCompositeOp("")), BlendMode::Normal);
  // color-dodge is a known operation, so the first lookup has a value, but no stored mode matches
  // it. That is what makes such a layer a candidate for merging.
  EXPECT_EQ(StoredBlendMode(*OperationFromCompositeOp("svg:color-dodge")),
            std::nullopt);
}

}  // namespace
