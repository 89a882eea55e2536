#include "browser/browser_parent.h"

namespace lzg {

BrowserParent::BrowserParent(HWND parent, const RECT& rect) {
  ui::WindowParams params;
  params.class_name = L"LzgWinControl";
  params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  params.x = rect.left;
  params.y = rect.top;
  params.width = rect.right - rect.left;
  params.height = rect.bottom - rect.top;
  params.parent = parent;
  Create(params);
}

HWND BrowserParent::GetChildWindowHandle() const { return hwnd() ? GetWindow(hwnd(), GW_CHILD) : nullptr; }

void BrowserParent::UpdateSize() {
  HWND child = GetChildWindowHandle();
  if (!child) return;
  RECT rc{};
  GetClientRect(hwnd(), &rc);
  // Not asynchronous: the engine's thread has resized its window when this returns.
  SetWindowPos(child, nullptr, 0, 0, rc.right, rc.bottom, SWP_NOZORDER);
}

LRESULT BrowserParent::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      // The child follows every size change.
      UpdateSize();
      break;
    case WM_SETFOCUS:
      // The browser's window belongs to the engine's thread: hand the focus on by message.
      if (HWND child = GetChildWindowHandle()) PostMessageW(child, WM_SETFOCUS, wparam, 0);
      break;
    case WM_ERASEBKGND:
      // No background under the browser: it would flicker through.
      if (GetChildWindowHandle()) return 0;
      break;
    default:
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

}  // namespace lzg
