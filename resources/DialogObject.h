// An object of the caller's making that drives a dialog through
// GenericProc. The layout is shared with callers built by other compilers:
// four single-entry virtual slots in this order, then two 32-bit members (on
// 32-bit Windows), so there is deliberately no virtual destructor, which
// takes two slots in some ABIs.
#pragma once

#include <cstdint>

namespace mirelle {

class DialogObject {
 public:
  // Slot 0 is for the object's creator; GenericProc never calls it.
  virtual void Reserved() {}
  // The dialog exists and has been placed; `window` is set.
  virtual int32_t OnInit() = 0;
  // A WM_COMMAND arrived; `itemId` is the low 16 bits of its wParam.
  virtual int32_t OnCommand(uint32_t itemId) = 0;
  // Any message other than WM_INITDIALOG, WM_COMMAND and WM_DESTROY.
  virtual int32_t OnMessage(uint32_t message, uintptr_t wParam,
                            intptr_t lParam) = 0;

  uint32_t reserved = 0;   // GenericProc does not touch it
  void* window = nullptr;  // the dialog's HWND, set at WM_INITDIALOG

 protected:
  // Owned and destroyed by its creator only, never through this interface.
  ~DialogObject() = default;
};

}  // namespace mirelle
