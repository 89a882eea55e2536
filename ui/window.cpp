/*
 * Creates windows bound to Window objects, routes their messages, and runs this thread's message
 * loops. Create registers the class on first use and passes the object as the creation parameter.
 * Procedure stores that object in GWLP_USERDATA at WM_NCCREATE, which sets hwnd_ while
 * CreateWindowExW is still running, and clears both at WM_NCDESTROY. Both pump functions dispatch
 * through DispatchOne, whose re-posting of WM_QUIT lets nested loops hand the quit back to the
 * outermost loop. RunModal runs such a loop with the thread's other windows disabled.
 */
#include "ui/window.h"

#include <algorithm>
#include <vector>

#include "base/gui_windows.h"

namespace lzg::ui {
namespace {

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

bool RegisterOnce(const wchar_t* class_name, WNDPROC procedure) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // If the class is already registered, for example by an earlier Create, the existing
  // registration and its procedure are kept.
  if (GetClassInfoExW(Instance(), class_name, &wc)) return true;
  wc = WNDCLASSEXW{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = procedure;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A system colour index plus one is the Win32 way to name that colour's brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = class_name;
  return RegisterClassExW(&wc) != 0;
}

struct DisableContext {
  HWND keep;
  std::vector<HWND> disabled;
};

BOOL CALLBACK DisableOne(HWND hwnd, LPARAM param) {
  auto& context = *reinterpret_cast<DisableContext*>(param);
  // Only windows this call disables are recorded, so RunModal later re-enables just those and
  // leaves already-disabled ones alone.
  if (hwnd != context.keep && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    EnableWindow(hwnd, FALSE);
    context.disabled.push_back(hwnd);
  }
  return TRUE;
}

// The thread's other visible, enabled top-level windows, now disabled.
std::vector<HWND> DisableThreadWindows(HWND keep) {
  DisableContext context{keep, {}};
  EnumThreadWindows(GetCurrentThreadId(), &DisableOne, reinterpret_cast<LPARAM>(&context));
  return context.disabled;
}

// Dispatches one message; false for WM_QUIT, which goes back to the queue for the outermost loop.
bool DispatchOne(const MSG& msg) {
  if (msg.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

}  // namespace

Window::~Window() { Destroy(); }

bool Window::Create(const WindowParams& params) {
  if (hwnd_ || !RegisterOnce(params.class_name, &Window::Procedure)) return false;
  // The return value is not needed, because Procedure sets hwnd_ at WM_NCCREATE from the `this`
  // passed here.
  CreateWindowExW(params.ex_style, params.class_name, params.title.c_str(), params.style, params.x, params.y,
                  params.width, params.height, params.parent, nullptr, Instance(), this);
  // hwnd_ is null if creation failed, or if the window was destroyed during creation, since
  // WM_NCDESTROY clears it.
  if (!hwnd_) return false;
  if (params.icon) {
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(params.icon));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(params.icon));
  }
  return true;
}

void Window::Destroy() {
  // DestroyWindow delivers WM_NCDESTROY before it returns, so hwnd_ is null afterwards.
  if (hwnd_) DestroyWindow(hwnd_);
}

LRESULT Window::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return DefaultProc(message, wparam, lparam);
}

LRESULT CALLBACK Window::Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* self = nullptr;
  if (message == WM_NCCREATE) {
    self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    // A window of this class created without an object gets only DefWindowProcW.
    if (self) {
      self->hwnd_ = hwnd;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      gui_windows::Created();
    }
  } else {
    // Messages that arrive before WM_NCCREATE find zero here and go to DefWindowProcW.
    self = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, message, wparam, lparam);
  // OnMessage sees WM_NCDESTROY while the binding still holds.
  const LRESULT result = self->OnMessage(message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    // Unbound before the owner may free the object: nothing reaches it after this.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    gui_windows::Destroyed();
  }
  return result;
}

bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  MSG msg;
  while (!done()) {
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!DispatchOne(msg)) return done();
      continue;
    }
    DWORD wait = INFINITE;
    if (timeout_ms != INFINITE) {
      // Unsigned subtraction survives the tick counter wrapping: with start 0xFFFFFF00 and now
      // 0x100, elapsed is 512.
      const DWORD elapsed = GetTickCount() - start;
      if (elapsed >= timeout_ms) return false;
      // The wait is capped at 50 ms so `done` is polled. With a timeout of 120 and 100 elapsed,
      // the wait is 20.
      wait = std::min<DWORD>(50, timeout_ms - elapsed);
    }
    // MWMO_INPUTAVAILABLE also wakes for input already in the queue, not only for new arrivals.
    MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  return true;
}

void PumpWaitingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
    if (!DispatchOne(msg)) return;
}

void RunModal(HWND dialog, const std::function<bool()>& done) {
  if (!dialog || !IsWindow(dialog)) return;
  // The active window is taken before anything is disabled, so activation can be returned to it.
  const HWND previous = GetActiveWindow();
  const std::vector<HWND> disabled = DisableThreadWindows(dialog);
  ShowWindow(dialog, SW_SHOWNORMAL);
  SetForegroundWindow(dialog);
  PumpMessagesUntil([&] { return done() || !IsWindow(dialog) || !IsWindowVisible(dialog); });
  // The others come back before the dialog goes, so that the activation returns to them.
  for (HWND hwnd : disabled)
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  if (IsWindow(dialog)) ShowWindow(dialog, SW_HIDE);
  if (previous && previous != dialog && IsWindow(previous)) SetActiveWindow(previous);
}

void SetClientSize(HWND hwnd, int width, int height, const POINT* top_left) {
  RECT outer{}, client{};
  GetWindowRect(hwnd, &outer);
  GetClientRect(hwnd, &client);
  // The frame size is the outer size less the client size, because a client rectangle always
  // starts at 0,0. An outer width of 816 with a client width of 800 and a requested width of 640
  // gives 656.
  const int outer_width = (outer.right - outer.left) - client.right + width;
  const int outer_height = (outer.bottom - outer.top) - client.bottom + height;
  SetWindowPos(hwnd, nullptr, top_left ? top_left->x : 0, top_left ? top_left->y : 0, outer_width, outer_height,
               (top_left ? 0 : SWP_NOMOVE) | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace lzg::ui
