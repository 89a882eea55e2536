#include "gamewindow/exit_dialog.h"

#include <windowsx.h>

#include <vector>

#include "gamewindow/placement.h"
#include "resources/images.h"
#include "resources/resource_ids.h"

namespace lzg {
namespace {

BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM param) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info)) return TRUE;
  auto& list = *reinterpret_cast<std::vector<Monitor>*>(param);
  const Monitor m{{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom},
                  {info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom}};
  // The primary monitor first: it wins among equals.
  if (info.dwFlags & MONITORINFOF_PRIMARY)
    list.insert(list.begin(), m);
  else
    list.push_back(m);
  return TRUE;
}

Rect FromRECT(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Where the game window stands for the dialog: its outer rectangle and client size, taken from its
// restored place while it is minimised (a minimised window sits at -32000, off every screen).
struct GameBox {
  Rect outer;
  int client_w = 0;
  int client_h = 0;
};

GameBox GameWindowBox(HWND game) {
  GameBox box;
  RECT outer{};
  GetWindowRect(game, &outer);
  box.outer = FromRECT(outer);
  RECT client{};
  GetClientRect(game, &client);
  box.client_w = client.right;
  box.client_h = client.bottom;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (IsIconic(game) && GetWindowPlacement(game, &placement)) {
    // The restored rectangle is in workspace coordinates: relative to its monitor's work area.
    RECT r = placement.rcNormalPosition;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info))
      OffsetRect(&r, info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top);
    RECT frame{};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(game, GWL_STYLE)) & ~WS_MINIMIZE, FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(game, GWL_EXSTYLE)));
    box.outer = FromRECT(r);
    box.client_w = (r.right - r.left) - (frame.right - frame.left);
    box.client_h = (r.bottom - r.top) - (frame.bottom - frame.top);
  }
  return box;
}

bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP info{};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

// A 32-bit picture with premultiplied alpha, blended over what is already there at `at`, stretched to fit.
void Blend(HDC dc, HBITMAP picture, const Rect& at) {
  if (!picture) return;
  const SIZE size = BitmapSize(picture);
  MemoryDC source(dc, picture);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dc, at.left, at.top, at.Width(), at.Height(), source.get(), 0, 0, size.cx, size.cy, blend);
}

}  // namespace

ExitDialog::ExitDialog() {
  ui::WindowParams params;
  params.title = L"信息提示";
  params.style = WS_POPUP | WS_CLIPCHILDREN;
  params.x = 0;
  params.y = 0;
  params.width = kClientWidth;
  params.height = kClientHeight;
  Create(params);
}

bool ExitDialog::AskToExit(HWND game_window) {
  if (open_ || !hwnd()) return false;
  // Owned by the game window while it asks: above it, and out of the taskbar.
  if (game_window && reinterpret_cast<HWND>(GetWindowLongPtrW(hwnd(), GWLP_HWNDPARENT)) != game_window)
    SetWindowLongPtrW(hwnd(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(game_window));
  LoadPictures();
  if (game_window && IsWindow(game_window)) PlaceOver(game_window);
  answer_ = Answer::kNone;
  pressed_ = Button::kNone;
  open_ = true;
  ui::RunModal(hwnd(), [this] { return answer_ != Answer::kNone; });
  open_ = false;
  return answer_ == Answer::kExit;
}

void ExitDialog::Dismiss() {
  if (!open_) return;
  answer_ = Answer::kStay;
  if (hwnd()) ShowWindow(hwnd(), SW_HIDE);
}

// The pictures (a JPEG and two alpha bitmaps, about 1 MiB once decoded) are not needed before the first close
// request: decoded then, before the dialog appears, they cost the start nothing.
void ExitDialog::LoadPictures() {
  if (pictures_loaded_) return;
  pictures_loaded_ = true;
  background_.reset(LoadJpegResource(IDR_HINT_BACKGROUND));
  stay_picture_.reset(LoadAlphaBitmapResource(IDR_HINT_STAY));
  exit_picture_.reset(LoadAlphaBitmapResource(IDR_HINT_EXIT));
}

void ExitDialog::PlaceOver(HWND game_window) {
  const GameBox game = GameWindowBox(game_window);
  RECT outer{};
  GetWindowRect(hwnd(), &outer);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  Point p;
  if (!shown_before_) {
    shown_before_ = true;
    p = CenterOn(game.outer, width, height, GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN));
  } else {
    p = DialogPosition(game.outer.left, game.outer.top, game.client_w, game.client_h, kClientWidth, kClientHeight);
  }
  // Whatever state the game window is in (maximised, minimised, half off the screen), the question must be seen
  // and answerable: wholly inside the work area of the game window's monitor.
  std::vector<Monitor> monitors;
  EnumDisplayMonitors(nullptr, nullptr, &AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  if (!monitors.empty()) p = KeepInside(p, width, height, WorkAreaFor(game.outer, monitors));
  SetWindowPos(hwnd(), nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- messages ----------------------------------------------------------------------------------------

LRESULT ExitDialog::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT paints everything at once, off the screen
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnButtonDown({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    case WM_LBUTTONUP:
      OnButtonUp({GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
      return 0;
    case WM_CAPTURECHANGED:
      pressed_ = Button::kNone;
      return 0;
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE) {
        if (open_) answer_ = Answer::kStay;
        return 0;
      }
      break;
    case WM_CLOSE:
      // Never destroyed by a close: it only ends the question.
      if (open_) answer_ = Answer::kStay;
      return 0;
    default:
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

void ExitDialog::OnPaint() {
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(hwnd(), &paint);
  RECT client{};
  GetClientRect(hwnd(), &client);
  if (client.right > 0 && client.bottom > 0) {
    GdiObject<HBITMAP> buffer(CreateCompatibleBitmap(dc, client.right, client.bottom));
    MemoryDC memory(dc, buffer.get());
    FillRect(memory.get(), &client, GetSysColorBrush(COLOR_BTNFACE));
    if (background_) {
      const SIZE size = BitmapSize(background_.get());
      MemoryDC source(dc, background_.get());
      const int old_mode = SetStretchBltMode(memory.get(), HALFTONE);
      StretchBlt(memory.get(), 0, 0, kClientWidth, kClientHeight, source.get(), 0, 0, size.cx, size.cy, SRCCOPY);
      SetStretchBltMode(memory.get(), old_mode);
    }
    Blend(memory.get(), stay_picture_.get(), kStayBounds);
    Blend(memory.get(), exit_picture_.get(), kExitBounds);
    BitBlt(dc, paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right - paint.rcPaint.left,
           paint.rcPaint.bottom - paint.rcPaint.top, memory.get(), paint.rcPaint.left, paint.rcPaint.top, SRCCOPY);
  }
  EndPaint(hwnd(), &paint);
}

ExitDialog::Button ExitDialog::ButtonAt(Point at) {
  if (Inside(kStayBounds, at)) return Button::kStay;
  if (Inside(kExitBounds, at)) return Button::kExit;
  return Button::kNone;
}

void ExitDialog::OnButtonDown(Point at) {
  pressed_ = ButtonAt(at);
  if (pressed_ != Button::kNone) SetCapture(hwnd());
}

// A button answers when it is released over itself, as a push button does.
void ExitDialog::OnButtonUp(Point at) {
  const Button pressed = pressed_;
  pressed_ = Button::kNone;
  if (pressed == Button::kNone) return;
  ReleaseCapture();
  if (!open_ || ButtonAt(at) != pressed) return;
  answer_ = pressed == Button::kExit ? Answer::kExit : Answer::kStay;
}

}  // namespace lzg
