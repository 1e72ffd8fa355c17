// Placement of a dialog over its reference window: the parent, or the
// desktop when there is none.
#include "resources/DialogPlacement.h"
#include "resources/GenericProc.h"

namespace mirelle {

void PositionDialog(HWND window) {
  // For a popup dialog GetParent returns the owner window, so the dialog is placed over that.
  HWND reference = ::GetParent(window);
  if (reference == nullptr) reference = ::GetDesktopWindow();

  RECT client{};
  ::GetClientRect(reference, &client);
  // GetClientRect answers in the window's own coordinates, with left and top 0. Both corners must
  // be converted, since PlaceDialog compares its result with the screen size.
  POINT topLeft{client.left, client.top};
  POINT bottomRight{client.right, client.bottom};
  ::ClientToScreen(reference, &topLeft);
  ::ClientToScreen(reference, &bottomRight);

  RECT own{};
  ::GetWindowRect(window, &own);

  DialogPlacementInput in;
  in.referenceLeft = topLeft.x;
  in.referenceTop = topLeft.y;
  in.referenceRight = bottomRight.x;
  in.referenceBottom = bottomRight.y;
  in.captionButtonWidth = ::GetSystemMetrics(SM_CXSIZE);
  in.hasSystemMenu = (::GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU) != 0;
  // Only the size is taken from the window's present place.
  in.width = own.right - own.left;
  in.height = own.bottom - own.top;
  in.screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  in.screenHeight = ::GetSystemMetrics(SM_CYSCREEN);

  // The size goes back unchanged, so the dialog only moves; SWP_NOZORDER makes the null
  // insert-after window ignored.
  const DialogPosition at = PlaceDialog(in);
  ::SetWindowPos(window, nullptr, at.x, at.y, in.width, in.height,
                 SWP_NOZORDER);
}

}  // namespace mirelle
