#include "launch/launch_plan.h"

#include <exception>
#include <optional>

#include "base/command_line.h"
#include "base/guarded.h"
#include "base/log.h"
#include "base/text.h"

namespace lzg {

LaunchPlan PrepareLaunch(std::wstring_view command_line, const std::wstring& exe_dir, SettingsLoader read_settings) {
  LaunchPlan plan;
  // 1. The first argument; a failure leaves it empty (profile 0).
  if (!GuardedStep([&] { plan.first_argument = FirstArgument(command_line); })) plan.first_argument.clear();
  plan.profile = ProfileFor(plan.first_argument);
  // 2. The configuration. A failure in it, whatever it is, must not end the start: it goes on with the defaults.
  std::optional<std::wstring> failure;
  try {
    plan.settings = read_settings(exe_dir, plan.profile);
  } catch (const std::exception& e) {
    failure = AnsiToWide(e.what());
  } catch (...) {
    failure = L"unknown failure";
  }
  plan.configuration_read = !failure;
  if (failure) {
    plan.settings = DefaultSettings(exe_dir, plan.profile);
    log::Write(L"The configuration could not be loaded (" + *failure + L"): the start goes on with the defaults");
  }
  plan.homepage = plan.first_argument.empty() ? plan.settings.game_url : plan.first_argument;
  return plan;
}

}  // namespace lzg
