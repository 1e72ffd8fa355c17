// Placement of a dialog over its reference window.
#include <algorithm>

#include "resources/GenericProc.h"

namespace mirelle {

void PositionDialog(HWND window) {
  HWND reference = ::GetParent(window);
  if (reference == nullptr) reference = ::GetDesktopWindow();

  RECT client{};
  ::GetClientRect(reference, &client);
  POINT topLeft{client.left, client.top};
  POINT bottomRight{client.right, client.bottom};
  ::ClientToScreen(reference, &topLeft);
  ::ClientToScreen(reference, &bottomRight);

  // Without a system menu the caption has fewer buttons: shift by 2/3.
  int correction = ::GetSystemMetrics(SM_CXSIZE);
  if ((::GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU) == 0) {
    correction -= correction / 3;
  }

  RECT own{};
  ::GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;

  const int freeWidth = std::max(0, int(bottomRight.x - topLeft.x) - width);
  int x = topLeft.x + freeWidth / 2 - correction;
  const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
  if (x + width > screenWidth) x = std::max(0, screenWidth - width);

  const int freeHeight = std::max(0, int(bottomRight.y - topLeft.y) - height);
  int y = topLeft.y + freeHeight / 3;
  const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
  if (y + height > screenHeight) y = std::max(0, screenHeight - height);

  ::SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

}  // namespace mirelle
