// What the first steps of the launch decide, in every process that is not an engine sub-process: the first
// argument, the profile, the settings and the game window's home address.
#pragma once

#include <string>
#include <string_view>

#include "config/settings.h"

namespace lzg {

struct LaunchPlan {
  std::wstring first_argument;  // empty when there is none
  int profile = 0;              // 1 when there is a first argument
  Settings settings;
  bool configuration_read = false;  // false: the read failed, and `settings` are the defaults
  std::wstring homepage;  // the first argument, else the configured game address
};

using SettingsLoader = Settings (*)(const std::wstring& exe_dir, int profile);

// Steps 1 and 2 (the first argument, the configuration read through `read_settings`; each failure ignored) with
// `exe_dir` as the executable's folder. The start's writes to the file (SaveStartEntries) are the launch
// sequence's, which need not wait for them; the profile's folders are the engine object's (engine_setup.h).
LaunchPlan PrepareLaunch(std::wstring_view command_line, const std::wstring& exe_dir,
                         SettingsLoader read_settings = &ReadSettings);

}  // namespace lzg
