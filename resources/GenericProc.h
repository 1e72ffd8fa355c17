// The exported dialog procedure and the placement it applies (Windows only).
#pragma once

#include <windows.h>

// Exported as "_GenericProc@16". The creation parameter of the dialog is its
// DialogObject (or null); one dialog at a time is driven.
extern "C" INT_PTR CALLBACK GenericProc(HWND window, UINT message,
                                        WPARAM wParam, LPARAM lParam);

namespace mirelle {

// Centres the dialog horizontally over its parent (or the desktop), shifted
// left by about a caption button's width, with its top a third of the free
// height down, and keeps it on the screen's right and bottom edges.
void PositionDialog(HWND window);

}  // namespace mirelle
