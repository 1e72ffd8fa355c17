// Where PositionDialog puts a dialog: the arithmetic alone, so that it can
// be checked without windows.
#pragma once

namespace mirelle {

struct DialogPlacementInput {
  // The reference window's client area in screen coordinates.
  int referenceLeft = 0;
  int referenceTop = 0;
  int referenceRight = 0;
  int referenceBottom = 0;
  int captionButtonWidth = 0;  // SM_CXSIZE
  bool hasSystemMenu = false;  // WS_SYSMENU in the dialog's style
  int width = 0;               // the dialog's window size, kept as it is
  int height = 0;
  int screenWidth = 0;  // SM_CXSCREEN, SM_CYSCREEN
  int screenHeight = 0;
};

struct DialogPosition {
  int x = 0;
  int y = 0;
};

// Centred horizontally over the reference area and shifted left by the
// caption correction; its top a third of the free height down; pulled back
// inside the screen's right and bottom edges (never to a negative place by
// that pull), while a negative x from the centring itself stays.
DialogPosition PlaceDialog(const DialogPlacementInput& in);

}  // namespace mirelle
