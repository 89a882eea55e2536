/*
 * Wraps Win32 menu calls on the owned popup menu handle. Every item is addressed by its command
 * id, never by position. The setters change an item's caption, check mark or grayed state, and the
 * getters read the same state back.
 */
#include "ui/popup_menu.h"

namespace lzg::ui {

void PopupMenu::Append(UINT command, const std::wstring& caption) {
  AppendMenuW(menu_, MF_STRING, command, caption.c_str());
}

void PopupMenu::SetCaption(UINT command, const std::wstring& caption) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING;
  // The field is non-const in the struct, but with MIIM_STRING SetMenuItemInfoW only reads the
  // text. FALSE in the call selects the item by command id.
  info.dwTypeData = const_cast<wchar_t*>(caption.c_str());
  SetMenuItemInfoW(menu_, command, FALSE, &info);
}

void PopupMenu::SetChecked(UINT command, bool checked) {
  CheckMenuItem(menu_, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void PopupMenu::SetEnabled(UINT command, bool enabled) {
  EnableMenuItem(menu_, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

std::wstring PopupMenu::Caption(UINT command) const {
  wchar_t text[256] = {};
  // Captions of 256 characters or more come back cut to 255, the buffer size less the terminator.
  const int length = GetMenuStringW(menu_, command, text, static_cast<int>(std::size(text)), MF_BYCOMMAND);
  // A zero or negative length, as for an unknown id, yields an empty string.
  return std::wstring(text, length > 0 ? static_cast<size_t>(length) : 0);
}

bool PopupMenu::Checked(UINT command) const {
  const UINT state = GetMenuState(menu_, command, MF_BYCOMMAND);
  // GetMenuState answers -1 for an id the menu lacks, so unknown ids read as unchecked here and as
  // disabled below.
  return state != static_cast<UINT>(-1) && (state & MF_CHECKED);
}

bool PopupMenu::Enabled(UINT command) const {
  const UINT state = GetMenuState(menu_, command, MF_BYCOMMAND);
  return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED));
}

}  // namespace lzg::ui
