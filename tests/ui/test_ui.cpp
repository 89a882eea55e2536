// The window base: one binding from WM_NCCREATE to WM_NCDESTROY and the GUI layer's count of its windows, the
// message pumps and the modal loop, and the popup menu by command id.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "base/gui_windows.h"
#include "ui/popup_menu.h"
#include "ui/window.h"

namespace {

using lzg::ui::PumpMessagesUntil;
using lzg::ui::Window;
using lzg::ui::WindowParams;

// A top-level test window that records the messages its object hears, and runs `on_message` for each.
class Recorder : public Window {
 public:
  explicit Recorder(DWORD style = WS_OVERLAPPEDWINDOW) {
    WindowParams params;
    params.class_name = L"LzgTestRecorder";
    params.style = style;
    params.x = 40;
    params.y = 40;
    params.width = 300;
    params.height = 200;
    Create(params);
  }
  ~Recorder() override { Destroy(); }

  std::vector<UINT> heard;
  std::function<void(UINT, WPARAM, LPARAM)> on_message;

 protected:
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    heard.push_back(message);
    if (on_message) on_message(message, wparam, lparam);
    return DefaultProc(message, wparam, lparam);
  }
};

bool Heard(const Recorder& r, UINT message) {
  for (UINT m : r.heard)
    if (m == message) return true;
  return false;
}

std::vector<std::function<void()>>& Pending() {
  static std::vector<std::function<void()>> pending;
  return pending;
}

void CALLBACK RunPending(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (Pending().empty()) return;
  auto next = std::move(Pending().front());
  Pending().erase(Pending().begin());
  next();
}

// Runs `f` after `ms` from this thread's message loop (one at a time).
void Later(UINT ms, std::function<void()> f) {
  Pending().push_back(std::move(f));
  SetTimer(nullptr, 0, ms, &RunPending);
}

DWORD WINAPI SetFlagSoon(void* flag) {
  Sleep(100);
  InterlockedExchange(static_cast<volatile LONG*>(flag), 1);
  return 0;
}

TEST(Window, BoundFromItsFirstMessageToItsLastAndCountedMeanwhile) {
  const int before = lzg::gui_windows::Alive();
  HWND other = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(lzg::gui_windows::Alive(), before) << "a window of other code is not the layer's";
  {
    Recorder freed;
    Recorder destroyed;
    ASSERT_TRUE(freed.hwnd());
    ASSERT_TRUE(destroyed.hwnd());
    EXPECT_EQ(lzg::gui_windows::Alive(), before + 2);
    // The object heard the window's creation from its first message on.
    ASSERT_FALSE(freed.heard.empty());
    EXPECT_EQ(freed.heard.front(), static_cast<UINT>(WM_NCCREATE));
    EXPECT_TRUE(Heard(freed, WM_CREATE));

    // Destroyed behind the object's back (as the engine object does with the windows of a sub-process): the
    // object hears the end, and lets go of the handle.
    const HWND handle = destroyed.hwnd();
    DestroyWindow(handle);
    EXPECT_EQ(destroyed.hwnd(), nullptr);
    EXPECT_EQ(destroyed.heard.back(), static_cast<UINT>(WM_NCDESTROY));
    EXPECT_TRUE(Heard(destroyed, WM_DESTROY));
    EXPECT_EQ(lzg::gui_windows::Alive(), before + 1);
    // A message for the dead handle reaches nothing.
    const size_t heard = destroyed.heard.size();
    SendMessageW(handle, WM_NULL, 0, 0);
    EXPECT_EQ(destroyed.heard.size(), heard);
  }
  EXPECT_EQ(lzg::gui_windows::Alive(), before);
  DestroyWindow(other);
}

TEST(Pump, UntilItsConditionOrItsTimeAndQuitStaysQueued) {
  Recorder window;
  int posted = 0;
  window.on_message = [&](UINT message, WPARAM, LPARAM) {
    if (message == WM_APP) ++posted;
  };
  for (int i = 0; i < 3; ++i) PostMessageW(window.hwnd(), WM_APP, 0, 0);
  EXPECT_TRUE(PumpMessagesUntil([&] { return posted == 3; }, 2000));

  // Nothing comes: false once the time is up, not before.
  const DWORD start = GetTickCount();
  EXPECT_FALSE(PumpMessagesUntil([] { return false; }, 300));
  EXPECT_GE(GetTickCount() - start, 250u);

  // A condition that turns true on another thread, with no message: seen within the poll.
  volatile LONG flag = 0;
  HANDLE thread = CreateThread(nullptr, 0, &SetFlagSoon, const_cast<LONG*>(&flag), 0, nullptr);
  EXPECT_TRUE(PumpMessagesUntil([&] { return InterlockedCompareExchange(&flag, 0, 0) == 1; }, 3000));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);

  // WM_QUIT ends the wait and stays for the outermost loop.
  PostQuitMessage(7);
  EXPECT_FALSE(PumpMessagesUntil([] { return false; }, 2000));
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

TEST(Modal, OtherWindowsWaitUntilTheAnswerOrTheDialogHides) {
  Recorder owner;
  ShowWindow(owner.hwnd(), SW_SHOWNORMAL);
  Recorder dialog(WS_POPUP);
  bool answered = false;
  bool owner_disabled_inside = false, dialog_visible_inside = false;
  Later(50, [&] {
    owner_disabled_inside = !IsWindowEnabled(owner.hwnd());
    dialog_visible_inside = IsWindowVisible(dialog.hwnd()) != 0;
    answered = true;
  });
  lzg::ui::RunModal(dialog.hwnd(), [&] { return answered; });
  EXPECT_TRUE(owner_disabled_inside);
  EXPECT_TRUE(dialog_visible_inside);
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
  EXPECT_FALSE(IsWindowVisible(dialog.hwnd()));

  // Hidden from outside: the loop ends as well, and the owner takes input again.
  Later(50, [&] { ShowWindow(dialog.hwnd(), SW_HIDE); });
  lzg::ui::RunModal(dialog.hwnd(), [] { return false; });
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));

  // A window that was disabled before stays so.
  Recorder disabled;
  ShowWindow(disabled.hwnd(), SW_SHOWNORMAL);
  EnableWindow(disabled.hwnd(), FALSE);
  Later(50, [&] { ShowWindow(dialog.hwnd(), SW_HIDE); });
  lzg::ui::RunModal(dialog.hwnd(), [] { return false; });
  EXPECT_FALSE(IsWindowEnabled(disabled.hwnd()));
  EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
}

TEST(PopupMenu, ItemsByCommandAndTheirChoiceReachesTheWindowThatShowsIt) {
  lzg::ui::PopupMenu menu;
  menu.Append(0x100, L"经典(1334×890)");
  menu.Append(0x101, L"b");
  menu.SetCaption(0x101, L"传统");
  menu.SetChecked(0x101, true);
  menu.SetEnabled(0x101, false);
  EXPECT_EQ(menu.Caption(0x100), L"经典(1334×890)");
  EXPECT_EQ(menu.Caption(0x101), L"传统");
  EXPECT_FALSE(menu.Checked(0x100));
  EXPECT_TRUE(menu.Checked(0x101));
  EXPECT_TRUE(menu.Enabled(0x100));
  EXPECT_FALSE(menu.Enabled(0x101));
  EXPECT_FALSE(menu.Enabled(0x999)) << "no such item";
  menu.SetChecked(0x101, false);
  EXPECT_FALSE(menu.Checked(0x101));

  // Chosen with the keyboard once it shows: the command arrives at the window that tracked it, and nowhere else.
  Recorder window;
  Recorder bystander;
  ShowWindow(window.hwnd(), SW_SHOWNORMAL);
  std::vector<WPARAM> commands, elsewhere;
  bool chosen = false;
  window.on_message = [&](UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COMMAND) commands.push_back(wparam);
    // The menu is up and idle: the first item, chosen with the keyboard.
    if (message == WM_ENTERIDLE && wparam == MSGF_MENU && lparam && !chosen) {
      chosen = true;
      PostMessageW(reinterpret_cast<HWND>(lparam), WM_KEYDOWN, VK_DOWN, 0);
      PostMessageW(reinterpret_cast<HWND>(lparam), WM_KEYDOWN, VK_RETURN, 0);
    }
  };
  bystander.on_message = [&](UINT message, WPARAM wparam, LPARAM) {
    if (message == WM_COMMAND) elsewhere.push_back(wparam);
  };
  SetForegroundWindow(window.hwnd());
  TrackPopupMenu(menu.handle(), TPM_LEFTALIGN | TPM_TOPALIGN, 60, 60, 0, window.hwnd(), nullptr);
  PumpMessagesUntil([&] { return !commands.empty(); }, 3000);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(LOWORD(commands[0]), 0x100);
  EXPECT_TRUE(elsewhere.empty());
}

}  // namespace
