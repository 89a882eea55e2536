// The native child window that carries the browser's own window. It finds the browser's window as its first
// child and holds no handle of it. Main thread.
#pragma once

#include <windows.h>

#include "ui/window.h"

namespace lzg {

class BrowserParent : public ui::Window {
 public:
  // A visible child of `parent` at `rect` (the parent's client coordinates).
  BrowserParent(HWND parent, const RECT& rect);

  // The first child window, or null.
  HWND GetChildWindowHandle() const;
  // Fits the child window to the client area at (0, 0), keeping its Z order.
  void UpdateSize();

 protected:
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;
};

}  // namespace lzg
