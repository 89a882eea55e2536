// A popup menu and its items, by command id. The owner chooses the ids and hears them as WM_COMMAND in its own
// window's handler: no id means anything outside the window that shows the menu. Main thread only.
#pragma once

#include <windows.h>

#include <string>

namespace lzg::ui {

class PopupMenu {
 public:
  PopupMenu() : menu_(CreatePopupMenu()) {}
  ~PopupMenu() {
    if (menu_) DestroyMenu(menu_);
  }
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  HMENU handle() const { return menu_; }

  void Append(UINT command, const std::wstring& caption);
  void SetCaption(UINT command, const std::wstring& caption);
  void SetChecked(UINT command, bool checked);
  void SetEnabled(UINT command, bool enabled);

  std::wstring Caption(UINT command) const;
  bool Checked(UINT command) const;
  bool Enabled(UINT command) const;

 private:
  HMENU menu_;
};

}  // namespace lzg::ui
