// The game window: the program's only main window. It hosts one browser in a parent control that fills its
// client area, offers the size presets in its title bar's drop-down, starts popups as new instances and owns the
// close protocol: every close request ends in the exit dialog.
//
// Threads: the window runs on the main thread only. The browser host answers the engine's immediate questions
// (popups, modified clicks, keys, navigations) on the engine's UI thread with the window's pure policy, and
// reports everything else here, on the main thread. Other threads reach the window only by posting messages.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "browser/browser_host.h"
#include "browser/browser_parent.h"
#include "config/settings.h"
#include "engine/engine_app.h"
#include "gamewindow/preset_menu.h"
#include "gamewindow/recovery_controller.h"
#include "skin/skin.h"
#include "ui/window.h"

namespace lzg {

class ExitDialog;

class GameWindow : public ui::Window, private BrowserHost::Delegate, private RecoveryController::Delegate {
 public:
  // Messages that other threads post to the window, both parameters 0. The engine's context is ready (the
  // browser may be asked for); the cookie store points at the profile's folder, or its initialiser gave up.
  static constexpr UINT kContextInitializedMessage = 0x8103;
  static constexpr UINT kCookiesReadyMessage = 0x8107;

  // The longest the exit waits for the browser to close before the engine goes down.
  static constexpr DWORD kBrowserCloseWaitMs = 5000;

  struct Params {
    // The window's own copy from here on.
    Settings settings;
    // The address the browser opens, and on every reload.
    std::wstring homepage;
    // The dialog every close request shows; it outlives the window.
    ExitDialog* exit_dialog = nullptr;
    // Runs when the session ends with the process, once every browser is closed: the launch sequence shuts the
    // engine down there before Windows ends the process. It does not come back.
    std::function<void()> on_session_end;
    // Runs once, on the main thread, when the game has first arrived (as recovery counts it: not the engine's
    // blank first page, its error document or the client's error page): the place for work that must stay off
    // the start. It returns at once: lasting work goes to a thread of its own.
    std::function<void()> on_game_arrived;
  };

  // Creates the window, hidden, with its parts; the engine outlives the window.
  GameWindow(EngineApp& engine, Params params);
  ~GameWindow() override;

  // Shows the window at the profile's size (maximised for the maximised preset) and asks for the browser.
  void Show();
  // The window has been destroyed (closed for good).
  bool Closed() const { return hwnd() == nullptr; }

  // The title bar's text item: the game's title, or what keeps it from the player.
  std::wstring Title() const;
  const Settings& settings() const { return settings_; }
  const std::wstring& homepage() const { return homepage_; }
  // The address the next load of the home page opens.
  void SetHomepage(const std::wstring& homepage) { homepage_ = homepage; }
  // The player chose to exit: the window closes, and nothing reloads or resizes any more.
  bool exiting() const { return exiting_; }

  // The window's parts, for tests and tools.
  BrowserHost& browser_host() { return browser_host_; }
  BrowserParent* browser_parent() { return browser_parent_.get(); }  // null once the page closed its browser
  PresetMenu& preset_menu() { return preset_menu_; }
  TitleBar& title_bar() { return title_bar_; }

 protected:
  LRESULT OnMessage(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void SetUpSkin();
  void SetTitle(const std::wstring& title);

  // ---- BrowserHost::Delegate ----
  void OnBrowserReady() override;
  void OnBrowserCloseRequested() override;
  void OnBrowserClosed() override;
  void OnLoadEnded(const BrowserHost::LoadEnd& load) override;
  void OnLoadFailed(const BrowserHost::LoadError& failure) override;
  void OnRendererEnded(bool own_browser, cef_termination_status_t status) override;
  void OnNewWindowTaken(const std::wstring& target_url, cef_window_open_disposition_t disposition) override;
  void OnKeyTaken(UINT message, WPARAM wparam) override;
  void OnNavigationCancelled(const BrowserHost::Navigation& navigation) override;

  // ---- RecoveryController::Delegate ----
  bool CanReload() const override;
  bool ExitDialogOpen() const override;
  void ReloadHome() override;
  void ShowPage(const std::wstring& address) override;
  void ShowTitle(const std::wstring& title) override { SetTitle(title); }

  // ---- messages ----
  void OnContextInitialized();
  void OnCookiesReady();
  void OnClose();
  void OnDestroy();
  void OnSize(int width, int height);
  void OnCommand(UINT command);
  // False: the command goes no further.
  bool OnSysCommand(WPARAM command, LPARAM lparam);
  bool OnQueryEndSession();
  void OnEndSession(bool ending);

  // ---- size presets and reloads ----
  void OnPresetChosen(int index);
  // After a size change, a maximise or a restore: the home address again, when the profile asks for it.
  void ReloadAfterResize();
  // Loads the home address, or holds it until the cookie store has settled (kCookiesReadyMessage), so that the
  // game's first cookies land in the profile's store and not in the engine's default one.
  void LoadHome();

  // ---- closing ----
  // Every close request: true lets the window close.
  bool CloseQuery();
  // Shows the exit dialog; true when the player chose to exit.
  bool AskToExit();
  // Destroys the browser's parent and waits (bounded) until the engine reports the browser closed.
  void CloseBrowserBeforeExit();
  void DestroyBrowserParent();

  EngineApp& engine_;
  Settings settings_;
  std::wstring homepage_;
  ExitDialog* exit_dialog_;
  std::function<void()> on_session_end_;
  std::function<void()> on_game_arrived_;

  // The skin's parts first: the provider paints with the manager and shows the title bar.
  SkinManager skin_manager_;
  TitleBar title_bar_;
  SkinProvider skin_provider_{&skin_manager_};
  PresetMenu preset_menu_;
  BrowserHost browser_host_;
  std::unique_ptr<BrowserParent> browser_parent_;  // null once destroyed
  std::unique_ptr<RecoveryController> recovery_;   // needs the window

  bool shown_ = false;
  bool browser_requested_ = false;  // CreateBrowser accepted
  bool browser_closed_ = false;     // the host has reported its browser closed
  bool home_load_held_ = false;
  bool missing_address_logged_ = false;
  // Exit chosen: a closing browser asks nothing more; the choice holds for the rest of the run.
  bool exiting_ = false;
  // The player chose "exit" at a session-end query: the browser is closed, and the end comes with the session's
  // or, if the session goes on, with the next close request.
  bool session_exit_chosen_ = false;
};

}  // namespace lzg
