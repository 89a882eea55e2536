// The launch sequence of the client's executable: every process, engine sub-processes included, runs it from the
// entry point.
#include "launch/launch_sequence.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "base/fatal_error.h"
#include "base/files.h"
#include "base/guarded.h"
#include "base/log.h"
#include "base/log_text.h"
#include "engine/cef_string.h"
#include "engine/engine_app.h"
#include "gamewindow/exit_dialog.h"
#include "gamewindow/game_window.h"
#include "launch/engine_setup.h"
#include "launch/instance_slot.h"
#include "launch/launch_plan.h"
#include "launch/old_caches.h"
#include "launch/profile_folders.h"
#include "lzg_version.h"
#include "ui/window.h"

namespace lzg {
namespace {

// Named on every engine sub-process, so that its lines in the log carry the profile too.
const std::wstring kProfileSwitch = L"lzgmin-profile";

void NameProfileOnSubProcesses(EngineApp& app, int profile) {
  app.on_before_child_process_launch = [profile](cef_command_line_t* command_line) {
    if (!command_line || !command_line->append_switch_with_value) return;
    const std::wstring value = std::to_wstring(profile);
    cef_string_t name = CefStringView(kProfileSwitch), text = CefStringView(value);
    command_line->append_switch_with_value(command_line, &name, &text);
  };
}

// The engine writes crash dumps only with its crash_reporter.cfg beside the executable (the package ships one).
bool CrashDumpsOn() { return FileExists(ExeDirectory() + L"crash_reporter.cfg"); }

// The main process's first line in the client's log: what support asks first.
void LogStart(EngineApp& app, const LaunchPlan& plan, int slot) {
  const std::wstring version(LZG_VERSION_TEXT, LZG_VERSION_TEXT + sizeof(LZG_VERSION_TEXT) - 1);
  log::Write(L"start: lzgmin " + version + L", profile " + std::to_wstring(plan.profile) + L", slot " +
             std::to_wstring(slot) + L", home " +
             (plan.homepage.empty() ? std::wstring(L"(none)") : logtext::WithoutQuery(plan.homepage)) + L", engine " +
             app.LibraryVersionText() + L", screen " + std::to_wstring(GetSystemMetrics(SM_CXSCREEN)) + L"x" +
             std::to_wstring(GetSystemMetrics(SM_CYSCREEN)) + L", crash dumps " + (CrashDumpsOn() ? L"on" : L"off"));
}

// The start line's screen size loads the system's display driver (tens of milliseconds under Wine, which connects
// to the display then): a short-lived helper asks first, so that the driver comes while this thread reads the
// configuration and checks the engine's library, on the other core. The answer itself is asked for again.
DWORD WINAPI AskScreenWidth(void*) { return static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN)); }

void LoadDisplayDriverAside() {
  const HANDLE helper = CreateThread(nullptr, 64 * 1024, &AskScreenWidth, nullptr, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                     nullptr);
  if (helper) CloseHandle(helper);
}

// Work the start need not wait for, on a short-lived thread of its own; waited for before the process ends.
class AsideWork {
 public:
  explicit AsideWork(std::function<void()> work) : work_(std::move(work)) {
    thread_ = CreateThread(nullptr, 256 * 1024, &Run, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!thread_) Run(this);
  }
  ~AsideWork() { Finish(); }
  AsideWork(const AsideWork&) = delete;
  AsideWork& operator=(const AsideWork&) = delete;

  void Finish() {
    if (!thread_) return;
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
  }

 private:
  static DWORD WINAPI Run(void* self) {
    GuardedStep([self] { static_cast<AsideWork*>(self)->work_(); });
    return 0;
  }

  std::function<void()> work_;
  HANDLE thread_ = nullptr;
};

// What a session that ends under a running window needs to end the process cleanly: Windows ends the process as
// soon as the window has answered, so the engine goes down first, here. The window has closed every browser; it is
// left as it is (its handler is still running) and goes with the process.
struct SessionEnd {
  std::atomic<HWND>* game_window;
  std::unique_ptr<EngineApp>* engine;
  std::optional<AsideWork>* start_save;
};

[[noreturn]] void EndWithTheSession(const SessionEnd& end) {
  *end.game_window = nullptr;
  end.start_save->reset();
  end.engine->reset();
  log::Write(L"end: the session ended, exit code 0");
  ExitProcess(0);
}

}  // namespace

int RunLaunchSequence() {
  // With crash dumps on, the engine's crash handler then writes a dump of the client's own fatal errors too.
  HandFatalErrorsToCrashHandler();
  const std::wstring command_line = GetCommandLineW();
  // The engine starts sub-processes of this executable at any time during a run. They go straight to the engine:
  // loading the configuration there would rewrite "zeRoVedi.dat" behind the main process's back (wiping the
  // credentials the launcher left for the next start, racing the game window's size saves), and would decode the
  // password inside a process that runs web content.
  const bool engine_sub_process = EngineApp::ProcessTypeOf(command_line) != ProcessType::kBrowser;

  // The first argument and the configuration, each failure ignored.
  LaunchPlan plan;
  std::optional<AsideWork> start_save;
  if (!engine_sub_process) {
    LoadDisplayDriverAside();
    plan = PrepareLaunch(command_line, ExeDirectory());
    log::SetProcess(plan.profile, L"main");
    // The start's writes to the configuration file (its trace entry, the account's wipe) end with a flush to the
    // disk, which nothing of the start needs: they go aside, and the process waits for them before it ends.
    if (plan.configuration_read) start_save.emplace([settings = plan.settings] { SaveStartEntries(settings); });
  } else {
    // The browser process names its profile on every sub-process it starts.
    log::SetProcess(EngineApp::SwitchValueOf(command_line, kProfileSwitch) == L"1" ? 1 : 0,
                    EngineApp::SwitchValueOf(command_line, L"type"));
  }

  // The instance's folders, claimed before the engine starts and held until the process ends (after the engine's
  // shutdown): another instance of the profile running now uses folders of its own. Sub-processes use none.
  SYSTEMTIME start_time{};
  std::optional<InstanceSlot> slot;
  if (!engine_sub_process) {
    GetLocalTime(&start_time);
    slot.emplace(InstanceSlot::Claim(plan.profile, start_time));
  }

  // The game window's handle once it exists: all that the engine's threads reach of it.
  std::atomic<HWND> game_window_handle{nullptr};
  // The engine object, with its paths and the instance's folders.
  auto engine = std::make_unique<EngineApp>();
  PostReportsTo(*engine, game_window_handle);
  if (slot) {
    ConfigureEngineApp(*engine, slot->folders());
    NameProfileOnSubProcesses(*engine, plan.profile);
    LogStart(*engine, plan, slot->number());
  } else {
    ConfigureEngineApp(*engine, plan.profile);
  }

  // A sub-process has done its whole work inside this call; false there and on failure.
  int exit_code = 0;
  if (engine->StartMainProcess()) {
    // The windows go before the engine does.
    {
      // The exit dialog first: the game window asks it at every close request.
      ExitDialog exit_dialog;
      GameWindow::Params params;
      params.settings = std::move(plan.settings);
      params.homepage = plan.homepage;
      params.exit_dialog = &exit_dialog;
      params.on_session_end = [session_end = SessionEnd{&game_window_handle, &engine, &start_save}] {
        EndWithTheSession(session_end);
      };
      // Once the game has loaded, the profile's caches of earlier months go, on a thread of their own that nobody
      // waits for (it touches files only: the engine's shutdown and the process's end need not wait for it).
      if (const std::optional<std::wstring> profile_temp = ProfileTempFolder(plan.profile)) {
        params.on_game_arrived = [folder = *profile_temp, month = DateSuffix(start_time)] {
          StartRemovingOldCaches(folder, month);
        };
      }
      GameWindow game_window(*engine, std::move(params));
      game_window_handle = game_window.hwnd();
      game_window.Show();
      // Until the game window has closed.
      ui::PumpMessagesUntil([&game_window] { return game_window.Closed(); });
      game_window_handle = nullptr;
    }
    // The engine goes down with no browser open (the game window closed it first).
    engine.reset();
    log::Write(L"end: the game window closed, exit code " + std::to_wstring(exit_code));
  } else if (engine_sub_process) {
    exit_code = engine->SubProcessExitCode();
    engine.reset();
  } else {
    // A launcher must tell a start that failed from a player who played and left: a code for each reason.
    const StartFailure failure = engine->start_failure();
    exit_code = StartFailureExitCode(failure);
    const std::wstring why = std::wstring(StartFailureText(failure)) + L"; engine folder " + engine->EngineFolderText();
    engine.reset();
    log::Write(L"end: the engine did not start (" + why + L"), exit code " + std::to_wstring(exit_code));
  }
  start_save.reset();
  return exit_code;
}

}  // namespace lzg
