// Clicking the exit dialog's picture buttons. They have no window of their own: the dialog gets the mouse, at the
// places the dialog's header gives them.
#pragma once

#include <windows.h>

#include "gamewindow/exit_dialog.h"

namespace testutil {

inline POINT CentreOf(const lzg::Rect& b) { return {(b.left + b.right) / 2, (b.top + b.bottom) / 2}; }

inline const POINT kExitButton = CentreOf(lzg::ExitDialog::kExitBounds);
inline const POINT kStayButton = CentreOf(lzg::ExitDialog::kStayBounds);

// A click at `at` (client coordinates of the window), as the mouse gives it: a move, a press and a release.
inline void ClickOnPanel(HWND panel, POINT at) {
  const LPARAM lp = MAKELPARAM(at.x, at.y);
  PostMessageW(panel, WM_MOUSEMOVE, 0, lp);
  PostMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, lp);
  PostMessageW(panel, WM_LBUTTONUP, 0, lp);
}

// The window of a dialog (of another process too) that takes its mouse: the dialog itself.
inline HWND PanelOf(HWND dialog) { return dialog; }

}  // namespace testutil
