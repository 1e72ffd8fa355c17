// The scripting terminology as the editor reads it from the built DLL:
// every field in order, no alignment bytes, nothing after the last field.
#include <gtest/gtest.h>

#include "tests/windows/BuiltModule.h"

namespace mirelle::wintest {
namespace {

TEST(TerminologyTest, FieldsInOrder) {
  ASSERT_NE(ModuleAsData(), nullptr) << MIRELLE_DLL_PATH;
  const ResourceBytes aete =
      ReadResource(ModuleAsData(), "AETE", MAKEINTRESOURCEA(17035), kEnglishUs);
  ASSERT_TRUE(aete.found);
  ByteCursor in(aete.bytes);

  EXPECT_EQ(in.U16(), 1);
  EXPECT_EQ(in.U8(), 1) << "major version";
  EXPECT_EQ(in.U8(), 0) << "minor version";
  EXPECT_EQ(in.U16(), 0) << "language";
  EXPECT_EQ(in.U16(), 0) << "script";
  EXPECT_EQ(in.U16(), 1) << "suites";

  const std::string suiteName = in.LengthPrefixedText();
  EXPECT_FALSE(suiteName.empty());
  EXPECT_EQ(in.LengthPrefixedText(), "Mirelle plug-in");
  EXPECT_EQ(in.Code(), "sdK4");
  EXPECT_EQ(in.U16(), 1) << "level";
  EXPECT_EQ(in.U16(), 1) << "version";
  EXPECT_EQ(in.U16(), 0) << "events";
  EXPECT_EQ(in.U16(), 1) << "classes";

  EXPECT_EQ(in.LengthPrefixedText(), "Mirelle");
  EXPECT_EQ(in.Code(), "MIRL");
  EXPECT_EQ(in.LengthPrefixedText(), "Mirelle file format module");
  EXPECT_EQ(in.U16(), 1) << "properties";

  EXPECT_EQ(in.LengthPrefixedText(),
            "$$$/private/AETE/Inheritance=<Inheritance>");
  EXPECT_EQ(in.Code(), "c@#^");
  EXPECT_EQ(in.Code(), "Fmt ");
  EXPECT_EQ(in.LengthPrefixedText(), "Mirelle file format module");
  EXPECT_EQ(in.U16(), 0x1000) << "flags";

  EXPECT_EQ(in.U16(), 0) << "elements";
  EXPECT_EQ(in.U16(), 0) << "comparison operators";
  EXPECT_EQ(in.U16(), 0) << "enumerations";
  EXPECT_TRUE(in.ok);
  EXPECT_TRUE(in.AtEnd()) << in.Offset() << " of " << in.Size();
  // Fixed parts plus the texts: no byte more, no byte less.
  EXPECT_EQ(aete.bytes.size(), 166u + suiteName.size());
}

}  // namespace
}  // namespace mirelle::wintest
