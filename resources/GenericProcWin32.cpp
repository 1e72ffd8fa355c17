// The exported dialog procedure: places the dialog, hands its messages to
// the DialogObject given as the creation parameter, and ends it on OK or
// Cancel.
#include "resources/DialogObject.h"
#include "resources/GenericProc.h"

#if defined(_M_IX86) || defined(__i386__)
// Callers of other compilers rely on this layout: vtable pointer, reserved
// word, window handle.
static_assert(sizeof(mirelle::DialogObject) == 12, "DialogObject layout");
#endif

namespace {

// The object of the dialog being driven (one at a time), from its
// WM_INITDIALOG to its WM_DESTROY. Only the dialog procedure uses it, so it
// lives here rather than in the entry point's ModuleState.
struct DialogState {
  mirelle::DialogObject* dialogObject = nullptr;
};

DialogState dialog;

}  // namespace

extern "C" INT_PTR CALLBACK GenericProc(HWND window, UINT message,
                                        WPARAM wParam, LPARAM lParam) {
  DialogState& state = dialog;
  switch (message) {
    case WM_DESTROY:
      // The object belongs to its creator: forget it, do not call it.
      state.dialogObject = nullptr;
      return 0;

    case WM_INITDIALOG:
      mirelle::PositionDialog(window);
      state.dialogObject = reinterpret_cast<mirelle::DialogObject*>(lParam);
      if (state.dialogObject == nullptr) return 0;
      state.dialogObject->window = window;
      state.dialogObject->OnInit();
      return 1;

    case WM_COMMAND: {
      const uint32_t itemId = LOWORD(wParam);
      const uint32_t notification = HIWORD(wParam);
      if (state.dialogObject != nullptr) {
        state.dialogObject->OnCommand(itemId);
      }
      if ((itemId == IDOK || itemId == IDCANCEL) && notification == 0) {
        ::EndDialog(window, static_cast<INT_PTR>(itemId));
      }
      return 1;
    }

    default:
      if (state.dialogObject != nullptr) {
        state.dialogObject->OnMessage(message, wParam, lParam);
      } else {
        ::DefWindowProcA(window, message, wParam, lParam);
      }
      return 0;
  }
}
