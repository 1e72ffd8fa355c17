// The two dialog templates as stored in the built DLL.
#include <gtest/gtest.h>

#include "tests/windows/BuiltModule.h"

namespace mirelle::wintest {
namespace {

// One item of a dialog, with position and size in dialog units. The id is 32 bits wide because the
// extended form stores four bytes; a classic id of two bytes is widened.
struct Control {
  uint32_t id = 0;
  uint32_t style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::string className;  // "Button", "Static", "ListBox", ... or "#n"
  std::string text;
};

// Both storage forms decode into these same fields, so the tests need not care which one was read.
// The point size and face keep their defaults when the style lacks DS_SETFONT, and ok starts false
// so that an empty Template fails the first assertion.
struct Template {
  bool extended = false;
  uint32_t style = 0;
  int16_t cx = 0, cy = 0;
  std::string caption;
  uint16_t pointSize = 0;
  std::string face;
  std::vector<Control> controls;
  bool ok = false;
};

// A menu, class or title field: 0 (none), 0xFFFF and an ordinal, or text.
std::string NameOrOrdinal(ByteCursor& in) {
  const uint16_t first = in.U16();
  if (first == 0) return "";
  if (first == 0xFFFF) {
    const uint16_t ordinal = in.U16();
    switch (ordinal) {
      case 0x80:
        return "Button";
      case 0x81:
        return "Edit";
      case 0x82:
        return "Static";
      case 0x83:
        return "ListBox";
      default:
        // Other ordinals stay visible in a failure message: 0x85 gives "#133".
        return "#" + std::to_string(ordinal);
    }
  }
  // The first character was already consumed by the test for 0 and 0xFFFF, so it is put back in
  // front: for "OK" first holds 'O' and WideText supplies "K". The cast keeps the low byte only,
  // which is enough for ASCII text.
  std::string text(1, char(first));
  return text + in.WideText();
}

// Classic DLGTEMPLATE / DLGITEMTEMPLATE, or the extended forms.
Template ReadTemplate(const std::vector<uint8_t>& bytes) {
  Template t;
  ByteCursor in(bytes);
  uint16_t count = 0;
  // The extended form opens with version 1 and signature 0xFFFF, which are the bytes 01 00 FF FF
  // in little-endian order. A classic template has its style there. The size is tested first so
  // that the four indexes stay in range.
  if (bytes.size() >= 4 && bytes[0] == 1 && bytes[1] == 0 && bytes[2] == 0xFF &&
      bytes[3] == 0xFF) {
    t.extended = true;
    // The extended style precedes the style here but follows it in the classic form, so the two
    // branches cannot share their reads.
    in.Skip(4 + 4 + 4);  // version, signature, help id, extended style
    t.style = in.U32();
  } else {
    t.style = in.U32();
    in.U32();  // extended style
  }
  count = in.U16();
  in.Skip(4);  // x, y
  t.cx = int16_t(in.U16());
  t.cy = int16_t(in.U16());
  // The results are dropped, but the calls must stay: both fields vary in length, and the cursor
  // has to pass them to reach the caption.
  NameOrOrdinal(in);  // menu
  NameOrOrdinal(in);  // class
  t.caption = in.WideText();
  // The font fields are present only with this style bit. Reading them without it would consume
  // the start of the first control.
  if (t.style & DS_SETFONT) {
    t.pointSize = in.U16();
    if (t.extended) in.Skip(4);  // weight, italic, character set
    t.face = in.WideText();
  }
  // A count that promises more items than the data holds ends the loop once the cursor reports a
  // failure.
  for (uint16_t i = 0; i < count && in.ok; ++i) {
    // Items start on four-byte boundaries, while the texts and creation data before them can end
    // anywhere: after an end at offset 50 the next item starts at 52.
    in.AlignTo4();
    Control c;
    if (t.extended) {
      in.Skip(8);  // help id, extended style
      c.style = in.U32();
    } else {
      c.style = in.U32();
      in.Skip(4);
    }
    c.x = int16_t(in.U16());
    c.y = int16_t(in.U16());
    c.cx = int16_t(in.U16());
    c.cy = int16_t(in.U16());
    c.id = t.extended ? in.U32() : in.U16();
    c.className = NameOrOrdinal(in);
    c.text = NameOrOrdinal(in);
    // The inner read takes the 16-bit length first, then Skip passes that many bytes. A length of
    // 0 leaves the cursor right behind the length field.
    in.Skip(in.U16());  // creation data
    t.controls.push_back(c);
  }
  // After a failed read the controls gathered so far are still returned, so callers must test ok
  // before they use them.
  t.ok = in.ok;
  return t;
}

// A resource that is not found and one that cannot be read to its end both come back with ok
// false.
Template Dialog(int id) {
  const ResourceBytes found =
      ReadResource(ModuleAsData(), RT_DIALOG, MAKEINTRESOURCEA(id), kEnglishUs);
  return found.found ? ReadTemplate(found.bytes) : Template{};
}

std::vector<uint32_t> Ids(const Template& t) {
  std::vector<uint32_t> ids;
  for (const Control& c : t.controls) ids.push_back(c.id);
  return ids;
}

// Returns the first match, or null when the id is absent. The pointer refers into t.controls, so
// it lasts only as long as that vector is unchanged.
const Control* ById(const Template& t, uint32_t id) {
  for (const Control& c : t.controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// The button kind is a number in the low four bits, not a set of flags, so tests mask it and
// compare for equality. BS_AUTOCHECKBOX is 3, for example, and contains the bit of
// BS_DEFPUSHBUTTON, which is 1.
constexpr uint32_t kButtonKind = 0x0F;  // BS_TYPEMASK

TEST(DialogTemplateTest, InformationBox) {
  ASSERT_NE(ModuleAsData(), nullptr) << MIRELLE_DLL_PATH;
  const Template t = Dialog(16000);
  ASSERT_TRUE(t.ok);
  EXPECT_FALSE(t.extended);
  EXPECT_EQ(t.style & (WS_POPUP | WS_CAPTION | DS_MODALFRAME),
            DWORD(WS_POPUP | WS_CAPTION | DS_MODALFRAME));
  EXPECT_EQ(t.style & WS_SYSMENU, 0u);
  EXPECT_EQ(t.caption, "");
  EXPECT_EQ(t.cx, 189);
  EXPECT_EQ(t.cy, 120);
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.face, "MS Sans Serif");
  // Checks the number, ids and order of the controls at once, and stops the test before the fixed
  // indexes 0 to 4 are used.
  ASSERT_EQ(Ids(t), (std::vector<uint32_t>{1, 2, 3, 4, 5}));

  const Control& ok = t.controls[0];
  const Control& cancel = t.controls[1];
  EXPECT_EQ(ok.text, "OK");
  EXPECT_EQ(ok.style & kButtonKind, DWORD(BS_DEFPUSHBUTTON));
  EXPECT_EQ(cancel.text, "Cancel");
  EXPECT_EQ(cancel.style & kButtonKind, DWORD(BS_PUSHBUTTON));
  for (const Control* c : {&ok, &cancel}) {
    EXPECT_EQ(c->className, "Button") << c->id;
    EXPECT_EQ(c->style & WS_VISIBLE, 0u) << c->id << " hidden";
    EXPECT_NE(c->style & WS_DISABLED, 0u) << c->id << " disabled";
    // With the size of 189 by 120 expected above, x must exceed 94 and y must be below 40.
    EXPECT_GT(c->x, t.cx / 2) << c->id << " at the right";
    EXPECT_LT(c->y, t.cy / 3) << c->id << " at the top";
  }

  const Control& text = t.controls[2];
  EXPECT_EQ(text.className, "Static");
  EXPECT_EQ(text.text, "Static");
  EXPECT_EQ((std::vector<int>{text.x, text.y, text.cx, text.cy}),
            (std::vector<int>{16, 7, 148, 83}));

  const Control& first = t.controls[3];
  const Control& second = t.controls[4];
  for (const Control* c : {&first, &second}) {
    EXPECT_EQ(c->className, "Button") << c->id;
    EXPECT_EQ(c->style & kButtonKind, DWORD(BS_PUSHBUTTON)) << c->id;
    // A search by rfind from position 0 can match only at the very start, so a result of 0 means
    // that the text begins with the prefix.
    EXPECT_EQ(c->text.rfind("https://", 0), 0u) << c->text;
    // The text ends at 7 + 83 = 90, so the buttons start at 90 or lower down the box.
    EXPECT_GE(c->y, text.y + text.cy) << c->id << " below the text";
    EXPECT_NE(c->style & WS_VISIBLE, 0u) << c->id;
  }
  EXPECT_EQ(first.y, second.y) << "side by side";
  EXPECT_LE(first.x + first.cx, second.x);
}

TEST(DialogTemplateTest, ResourceInspectionBox) {
  ASSERT_NE(ModuleAsData(), nullptr) << MIRELLE_DLL_PATH;
  const Template t = Dialog(16050);
  ASSERT_TRUE(t.ok);
  EXPECT_TRUE(t.extended);
  const DWORD frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  EXPECT_EQ(t.style & frame, frame);
  EXPECT_EQ(t.cx, 296);
  EXPECT_EQ(t.cy, 137);
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.face, "MS Sans Serif");
  const std::string ending = "Format Resource Remover";
  // Must stop the test on failure: with a shorter caption the unsigned subtraction below would
  // wrap. Being strict, it also demands some text before the ending.
  ASSERT_GT(t.caption.size(), ending.size());
  EXPECT_EQ(t.caption.substr(t.caption.size() - ending.size()), ending);
  EXPECT_NE(t.caption.find("Velder"), std::string::npos) << t.caption;
  EXPECT_NE(t.caption.find("Mirelle"), std::string::npos) << t.caption;

  struct Expected {
    uint32_t id;
    const char* className;
    const char* text;
  };
  const Expected expected[] = {
      {1, "Button", "&OK"},
      {2, "Button", "&Cancel"},
      {3, "Static", "&Resource Identifier"},
      {4, "ListBox", ""},
      {5, "Static", "Type:"},
      {6, "Static", "runtime update"},
      {7, "Static", "ID:"},
      {8, "Static", "runtime update"},
      {9, "Static", "Name:"},
      {10, "Static", "runtime update"},
      {11, "Static", "Size:"},
      {12, "Static", "runtime update"},
      {13, "Button", "&Keep Resource"},
  };
  // Fatal, because the loop indexes both lists with one counter.
  ASSERT_EQ(t.controls.size(), std::size(expected));
  for (size_t i = 0; i < t.controls.size(); ++i) {
    EXPECT_EQ(t.controls[i].id, expected[i].id) << i;
    EXPECT_EQ(t.controls[i].className, expected[i].className) << i;
    EXPECT_EQ(t.controls[i].text, expected[i].text) << i;
  }
  EXPECT_EQ(t.controls[0].style & kButtonKind, DWORD(BS_DEFPUSHBUTTON));
  EXPECT_EQ(t.controls[1].style & kButtonKind, DWORD(BS_PUSHBUTTON));
  for (const Control* c : {&t.controls[0], &t.controls[1]}) {
    EXPECT_GT(c->x, t.cx / 2) << c->id << " at the right";
    EXPECT_LT(c->y, t.cy / 3) << c->id << " at the top";
  }

  const Control& list = *ById(t, 4);
  EXPECT_EQ((std::vector<int>{list.x, list.y, list.cx, list.cy}),
            (std::vector<int>{7, 34, 135, 96}));
  const DWORD listStyle =
      LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL;
  EXPECT_EQ(list.style & listStyle, listStyle);
  const Control& label = *ById(t, 3);
  EXPECT_LT(label.y, list.y) << "label above the list";

  for (uint32_t id = 5; id <= 12; ++id) {
    // The list ends at 7 + 135 = 142, which is the smallest x accepted for these labels.
    EXPECT_GE(ById(t, id)->x, list.x + list.cx) << id << " right of the list";
  }
  const Control& keep = *ById(t, 13);
  EXPECT_EQ(keep.style & kButtonKind, DWORD(BS_AUTOCHECKBOX));
  EXPECT_GT(keep.x, t.cx / 2) << "at the right";
  // For a height of 137 the integer result is 91, so the box must start below that.
  EXPECT_GT(keep.y, t.cy * 2 / 3) << "at the bottom";
}

}  // namespace
}  // namespace mirelle::wintest
