#include "gamewindow/preset_menu.h"

#include <cstdio>

#include "gamewindow/placement.h"
#include "ui/window.h"

namespace lzg {

PresetMenu::PresetMenu(Settings& settings) : settings_(settings) {
  for (int i = 0; i < kPresetCount; ++i) menu_.Append(CommandOf(i), L"");
}

int PresetMenu::PresetOf(UINT command) {
  return command >= kFirstCommand && command < kFirstCommand + kPresetCount ? static_cast<int>(command - kFirstCommand)
                                                                             : -1;
}

void PresetMenu::Build() {
  const int screen_w = GetSystemMetrics(SM_CXSCREEN);
  const int screen_h = GetSystemMetrics(SM_CYSCREEN);
  for (int i = 0; i < kPresetCount; ++i) {
    const SizePreset& preset = settings_.presets[static_cast<size_t>(i)];
    menu_.SetChecked(CommandOf(i), i == settings_.preset);
    wchar_t numbers[64];
    std::swprintf(numbers, std::size(numbers), L"(%d\u00D7%d)", preset.size.width, preset.size.height);
    menu_.SetCaption(CommandOf(i), preset.name + numbers);
    if (i != kMaximisedPreset && (screen_w < preset.size.width || screen_h < preset.size.height))
      menu_.SetEnabled(CommandOf(i), false);
  }
}

void PresetMenu::Apply(HWND window, int preset) {
  // The frame is measured before anything changes.
  RECT outer{}, client{};
  GetWindowRect(window, &outer);
  GetClientRect(window, &client);
  const int border_w = (outer.right - outer.left) - client.right;
  const int border_h = (outer.bottom - outer.top) - client.bottom;

  for (int i = 0; i < kPresetCount; ++i) menu_.SetChecked(CommandOf(i), i == preset);

  Size size = kDefaultSize;
  std::uint8_t index = static_cast<std::uint8_t>(preset);
  if (preset >= 0 && preset < kPresetCount) {
    if (preset == kMaximisedPreset) {
      if (!IsZoomed(window)) ShowWindow(window, SW_MAXIMIZE);
      GetClientRect(window, &client);
      size = {client.right, client.bottom};
    } else {
      size = settings_.presets[static_cast<size_t>(preset)].size;
      if (IsZoomed(window) || IsIconic(window)) ShowWindow(window, SW_RESTORE);
    }
  } else {
    index = kDefaultPreset;
  }
  ProfileSettings& own = settings_.own();
  own.size = size;
  own.preset = index;
  settings_.preset = index;
  SaveSizeEntries(settings_);

  // Centred from the configuration's base size, not the chosen preset's: this is where the client has always
  // put the window after a preset choice, and where players expect it. Not a slip to "fix".
  const Point pos = PresetPosition(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                   settings_.base_size.width, settings_.base_size.height, border_w, border_h);
  // Sizing or moving a maximised window un-maximises it on some platforms (Wine's X11 driver among them), which
  // would undo preset 6; a maximised window stays as it is. The new size and place in one move: the browser is
  // resized once, and the reload follows sooner.
  if (!IsZoomed(window)) {
    const POINT top_left{pos.x, pos.y};
    ui::SetClientSize(window, own.size.width, own.size.height, &top_left);
  }
}

}  // namespace lzg
