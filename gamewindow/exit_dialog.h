// The exit dialog: one borderless 600 x 330 window that paints its picture with the question and its two picture
// buttons, "退出" (exit) and "再玩一会" (stay). Created hidden at start, its pictures decoded at its first showing;
// the game window asks it at every close request. Main thread only.
#pragma once

#include <windows.h>

#include "base/gdi.h"
#include "base/geometry.h"
#include "ui/window.h"

namespace lzg {

class ExitDialog : public ui::Window {
 public:
  ExitDialog();

  // Shows the dialog over `game_window`, which owns it from then on, runs its modal loop, and answers whether the
  // player chose to exit. Escape, Alt+F4 and any other way of closing the dialog count as staying: a player who
  // opened it by mistake leaves it by the key.
  bool AskToExit(HWND game_window);
  // Inside AskToExit.
  bool IsOpen() const { return open_; }
  // Ends an open question as "stay" and hides the dialog.
  void Dismiss();

  static constexpr int kClientWidth = 600;
  static constexpr int kClientHeight = 330;
  // Where the picture buttons sit (client coordinates): the pictures are drawn for these places, and tests click
  // at them.
  static constexpr Rect kStayBounds{319, 216, 559, 316};
  static constexpr Rect kExitBounds{55, 216, 295, 316};

 protected:
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  enum class Answer { kNone, kStay, kExit };
  enum class Button { kNone, kStay, kExit };

  void OnPaint();
  void OnButtonDown(Point at);
  void OnButtonUp(Point at);
  // The button under `at`, if any.
  static Button ButtonAt(Point at);
  void LoadPictures();
  // Over the game window on every showing, always wholly on the game window's monitor.
  void PlaceOver(HWND game_window);

  GdiObject<HBITMAP> background_;
  GdiObject<HBITMAP> stay_picture_;
  GdiObject<HBITMAP> exit_picture_;
  Answer answer_ = Answer::kNone;
  Button pressed_ = Button::kNone;
  bool open_ = false;
  bool shown_before_ = false;
  bool pictures_loaded_ = false;
};

}  // namespace lzg
