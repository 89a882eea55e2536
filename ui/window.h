// The one window base of the client, as the engine's sample hosts write it: one static window procedure binds the
// object at WM_NCCREATE and unbinds it at WM_NCDESTROY, and every message then goes to the object's OnMessage,
// which hands what it handles to small OnXxx methods and the rest to DefWindowProc. It is the only binding of a
// window handle to an object in the client. Main thread only; other threads post messages.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace lzg::ui {

// How a window is created; the defaults make a hidden top-level window.
struct WindowParams {
  const wchar_t* class_name = L"LzgForm";
  std::wstring title;
  DWORD style = WS_OVERLAPPEDWINDOW;
  DWORD ex_style = 0;
  int x = CW_USEDEFAULT;
  int y = CW_USEDEFAULT;
  int width = CW_USEDEFAULT;
  int height = CW_USEDEFAULT;
  HWND parent = nullptr;  // HWND_MESSAGE for a message-only window
  HICON icon = nullptr;
};

class Window {
 public:
  Window() = default;
  // Destroys the window if it still exists; the derived object's parts are gone by then, so it hears nothing
  // more of it.
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Null before Create and after WM_NCDESTROY.
  HWND hwnd() const { return hwnd_; }

 protected:
  // Called at the end of a derived constructor, once everything OnMessage uses exists. The class is registered
  // at its first use (double clicks, the arrow cursor, no background brush: the windows paint their own).
  bool Create(const WindowParams& params);
  void Destroy();

  // Every message after WM_NCCREATE, up to and including WM_NCDESTROY.
  virtual LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // What the window leaves to Windows: DefWindowProc (virtual so that a test can look below a window's handling).
  virtual LRESULT DefaultProc(UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(hwnd_, message, wparam, lparam);
  }

 private:
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = nullptr;
};

// Dispatches this thread's messages until `done` answers true (asked after every message) or `timeout_ms` have
// passed; answers whether `done` did. With a timeout, `done` is also asked every 50 ms: it may turn true on
// another thread without a message to wake this one. A WM_QUIT ends the wait and stays queued for the outer loop.
bool PumpMessagesUntil(const std::function<bool()>& done, DWORD timeout_ms = INFINITE);

// Dispatches the messages waiting now.
void PumpWaitingMessages();

// Shows `dialog` (a top-level window of this thread) and dispatches messages until `done` answers true or the
// dialog is hidden or destroyed; the thread's other windows take no input meanwhile. Hides the dialog after and
// gives the activation back.
void RunModal(HWND dialog, const std::function<bool()>& done);

// Gives the top-level window `hwnd` a client area of width x height, keeping its frame, and its top-left corner
// (or moving it to `top_left`): one move, one resize of its children.
void SetClientSize(HWND hwnd, int width, int height, const POINT* top_left = nullptr);

}  // namespace lzg::ui
