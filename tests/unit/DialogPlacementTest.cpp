// Where the dialog procedure places a dialog, for the cases that matter:
// centring, the caption correction, and the screen's right and bottom edges.
#include <gtest/gtest.h>

#include "resources/DialogPlacement.h"

namespace mirelle {
namespace {

struct PlacementCase {
  const char* what;
  int left, top, right, bottom;  // reference client area on the screen
  int button;                    // caption button width
  bool systemMenu;
  int width, height;  // the dialog
  int expectedX, expectedY;
};

// Screen of 1920 x 1080 throughout.
const PlacementCase kCases[] = {
    {"centred, system menu", 100, 100, 900, 700, 18, true, 300, 200, 332, 233},
    {"centred, no system menu", 100, 100, 900, 700, 18, false, 300, 200, 338,
     233},
    {"correction 20 without menu is 14", 100, 100, 900, 700, 20, false, 300,
     200, 336, 233},
    {"halving and thirds truncate", 0, 0, 501, 401, 0, true, 0, 0, 250, 133},
    {"larger than the reference", 100, 100, 200, 150, 18, true, 300, 200, 82,
     100},
    {"right edge pulled to the screen's", 1700, 100, 1900, 700, 18, true, 300,
     200, 1620, 233},
    {"wider than the screen", 100, 100, 900, 700, 18, true, 2000, 200, 0, 233},
    {"bottom edge pulled to the screen's", 100, 1000, 900, 1050, 18, true, 300,
     200, 332, 880},
    {"taller than the screen", 100, 100, 900, 700, 18, true, 300, 1200, 332, 0},
    {"negative x on the screen stays", 0, 0, 10, 10, 18, true, 300, 200, -18,
     0},
    {"reference off the left edge", -500, 100, -100, 700, 18, false, 300, 200,
     -462, 233},
};

TEST(DialogPlacementTest, Cases) {
  for (const PlacementCase& c : kCases) {
    DialogPlacementInput in;
    in.referenceLeft = c.left;
    in.referenceTop = c.top;
    in.referenceRight = c.right;
    in.referenceBottom = c.bottom;
    in.captionButtonWidth = c.button;
    in.hasSystemMenu = c.systemMenu;
    in.width = c.width;
    in.height = c.height;
    in.screenWidth = 1920;
    in.screenHeight = 1080;
    const DialogPosition at = PlaceDialog(in);
    EXPECT_EQ(at.x, c.expectedX) << c.what;
    EXPECT_EQ(at.y, c.expectedY) << c.what;
  }
}

}  // namespace
}  // namespace mirelle
