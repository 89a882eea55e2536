// The title bar's resolution drop-down: the seven size presets, their captions and check mark, and what a
// choice does to the window: its new client size and place, and the profile's size entries saved. Main thread.
#pragma once

#include <windows.h>

#include "config/settings.h"
#include "ui/popup_menu.h"

namespace lzg {

class PresetMenu {
 public:
  // `settings` outlive this object.
  explicit PresetMenu(Settings& settings);

  HMENU handle() const { return menu_.handle(); }
  const ui::PopupMenu& menu() const { return menu_; }

  // The command id of a preset's item, which the window that shows the menu hears as WM_COMMAND; and back: the
  // preset of a command, or -1 when it is none of the menu's.
  static UINT CommandOf(int preset) { return kFirstCommand + static_cast<UINT>(preset); }
  static int PresetOf(UINT command);

  // Captions, check mark and enabled state, once before the window is first shown: a preset larger than the
  // screen is disabled (the maximised one never).
  void Build();

  // The chosen preset's client size (preset 6: the maximised window's) and, from the configuration's base size,
  // the place of `window`, stored for the profile and saved. A preset outside the table stands for 1334 x 750.
  void Apply(HWND window, int preset);

 private:
  static constexpr UINT kFirstCommand = 0x100;

  Settings& settings_;
  ui::PopupMenu menu_;
};

}  // namespace lzg
