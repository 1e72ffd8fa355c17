/*
 * Computes a dialog's top-left corner from plain numbers, first from the reference area and then
 * limited by the screen's far edges.
 */
#include "resources/DialogPlacement.h"

#include <algorithm>

namespace mirelle {

DialogPosition PlaceDialog(const DialogPlacementInput& in) {
  // Without a system menu the caption has fewer buttons: shift by 2/3.
  int correction = in.captionButtonWidth;
  // Integer division: a width of 20 gives 20 - 6 = 14.
  if (!in.hasSystemMenu) correction -= correction / 3;

  DialogPosition at;
  // A dialog wider than the reference has no free width, so it starts at the left edge, less the
  // correction.
  const int freeWidth =
      std::max(0, (in.referenceRight - in.referenceLeft) - in.width);
  at.x = in.referenceLeft + freeWidth / 2 - correction;
  if (at.x + in.width > in.screenWidth) {
    at.x = std::max(0, in.screenWidth - in.width);
  }

  const int freeHeight =
      std::max(0, (in.referenceBottom - in.referenceTop) - in.height);
  // With 300 free, the top lies 100 below the reference's.
  at.y = in.referenceTop + freeHeight / 3;
  if (at.y + in.height > in.screenHeight) {
    at.y = std::max(0, in.screenHeight - in.height);
  }
  return at;
}

}  // namespace mirelle
