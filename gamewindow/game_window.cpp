#include "gamewindow/game_window.h"

#include <shellapi.h>

#include <utility>

#include "base/debug_output.h"
#include "base/files.h"
#include "gamewindow/exit_dialog.h"
#include "gamewindow/key_policy.h"
#include "gamewindow/page_recovery.h"
#include "gamewindow/placement.h"
#include "gamewindow/popup_policy.h"
#include "resources/images.h"
#include "ui/window.h"

namespace lzg {
namespace {

// The frame of a window with a caption and the system menu's buttons; the skin takes the caption off.
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_APPWINDOW;

// The window's size before the settings give it one.
constexpr int kDesignWidth = 602;
constexpr int kDesignHeight = 394;

// The engine's immediate questions, answered on its UI thread from the values given, nothing else: a new tab or
// window is taken (an instance may follow, on the main thread); Escape is the window's.
class GamePolicy final : public BrowserHost::Policy {
 public:
  bool TakesPopup(const std::wstring&, cef_window_open_disposition_t disposition) const override {
    return StartsNewInstance(static_cast<int>(disposition));
  }
  bool TakesModifiedClick(const std::wstring&, cef_window_open_disposition_t disposition) const override {
    return StartsNewInstance(static_cast<int>(disposition));
  }
  PreKeyAnswer BeforeKey(const cef_key_event_t& event, const MSG*, bool is_shortcut) const override {
    return {false, is_shortcut || MarksShortcut(static_cast<int>(event.type), event.windows_key_code)};
  }
  bool TakesKey(const cef_key_event_t&, const MSG* os_event) const override {
    return os_event && lzg::TakesKey(os_event->message, os_event->wParam);
  }
  // The game's page going to another program (customer service in a chat program, mail) would be replaced by the
  // engine's error document: the game stays instead, and no program is started. Sub-frames and other browsers
  // are the engine's business.
  bool CancelsNavigation(const BrowserHost::Navigation& navigation) const override {
    return navigation.own_browser && navigation.main_frame && !EngineHandlesScheme(navigation.url);
  }
};

const GamePolicy kGamePolicy;

// Sizes from the file that give no usable window (a slip of the launcher, a file edited by hand: 99999 wide, -5
// high) are not used: the profile's own size falls back to the default, a preset's to its built-in size. The
// file keeps them until the player picks a preset. A size the menu offers is usable as the player chose it, even
// where it is larger than this PC's screens.
void KeepToUsableSizes(Settings& settings) {
  const int all_width = GetSystemMetrics(SM_CXVIRTUALSCREEN), all_height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  const auto offered = [&](const Size& size, bool file_presets) {
    for (int k = 0; k < kMaximisedPreset; ++k)
      if (size == kBuiltInPresets[static_cast<size_t>(k)].size ||
          (file_presets && size == settings.presets[static_cast<size_t>(k)].size))
        return true;
    return false;
  };
  const auto note = [&](const Size& size, const std::wstring& entries, const Size& used) {
    OutputDebugMessage(L"Window size " + std::to_wstring(size.width) + L" x " + std::to_wstring(size.height) +
                       L" (" + entries + L" in zeRoVedi.dat) gives no usable window on screens of " +
                       std::to_wstring(all_width) + L" x " + std::to_wstring(all_height) + L": " +
                       std::to_wstring(used.width) + L" x " + std::to_wstring(used.height) + L" is used");
  };
  // The presets first (the maximised one's size is never a window's), then the profile's own size, which may be
  // one of them.
  for (int k = 0; k < kMaximisedPreset; ++k) {
    Size& size = settings.presets[static_cast<size_t>(k)].size;
    if (IsUsableClientSize(size.width, size.height, all_width, all_height) || offered(size, false)) continue;
    const Size built_in = kBuiltInPresets[static_cast<size_t>(k)].size;
    const std::wstring n = std::to_wstring(k);
    note(size, L"FormSize_" + n + L"_w, FormSize_" + n + L"_h", built_in);
    size = built_in;
  }
  Size& own = settings.own().size;
  if (!IsUsableClientSize(own.width, own.height, all_width, all_height) && !offered(own, true)) {
    const std::wstring p = std::to_wstring(settings.profile);
    note(own, L"Width_" + p + L", Height_" + p, kDefaultSize);
    own = kDefaultSize;
  }
}

}  // namespace


GameWindow::GameWindow(EngineApp& engine, Params params)
    : engine_(engine),
      settings_(std::move(params.settings)),
      homepage_(std::move(params.homepage)),
      exit_dialog_(params.exit_dialog),
      on_session_end_(std::move(params.on_session_end)),
      on_game_arrived_(std::move(params.on_game_arrived)),
      preset_menu_(settings_),
      browser_host_(engine, this, &kGamePolicy) {
  KeepToUsableSizes(settings_);

  title_bar_.SetItemMargin(6);
  TitleBarItem& resolution = title_bar_.Add();
  resolution.SetAlign(ItemAlign::kRight);
  resolution.SetStyle(ItemStyle::kButton);
  resolution.SetCaption(L"设置分辨率");
  resolution.SetDropdownMenu(preset_menu_.handle());
  resolution.SetFont(L"Tahoma", 8);
  TitleBarItem& title = title_bar_.Add();
  title.SetAlign(ItemAlign::kLeft);
  title.SetStyle(ItemStyle::kInfo);
  title.SetCaption(LoadingTitle(kDefaultTitle));
  title.SetFont(L"Tahoma", 8);
  skin_provider_.SetTitleBar(&title_bar_);

  RECT frame{0, 0, kDesignWidth, kDesignHeight};
  AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
  ui::WindowParams window;
  // The caption shown when no skin is active; the title bar's item says the rest.
  window.title = LoadingTitle(kDefaultTitle);
  window.style = kStyle;
  window.ex_style = kExStyle;
  window.x = 0;
  window.y = 0;
  window.width = frame.right - frame.left;
  window.height = frame.bottom - frame.top;
  window.icon = LoadAppIcon();
  if (!Create(window)) return;

  RECT client{};
  GetClientRect(hwnd(), &client);
  browser_parent_ = std::make_unique<BrowserParent>(hwnd(), client);
  RecoveryController::Delegate& recovery_delegate = *this;
  recovery_ = std::make_unique<RecoveryController>(recovery_delegate, hwnd(), settings_.title);
  preset_menu_.Build();
  SetUpSkin();
  SetTitle(LoadingTitle(settings_.title));
}

GameWindow::~GameWindow() {
  // Destroyed while this object is whole, so that its handler still hears the window's end.
  Destroy();
}

std::wstring GameWindow::Title() const { return title_bar_.Items(1).Caption(); }

void GameWindow::SetTitle(const std::wstring& title) { title_bar_.Items(1).SetCaption(title); }

// ---- the window's life -------------------------------------------------------------------------------

void GameWindow::SetUpSkin() {
  skin_provider_.Attach(hwnd());
  skin_manager_.SetActive(false);
  skin_manager_.SetSkinDirectory(settings_.exe_dir + L"\\Skins");
  if (!settings_.skin_name.empty()) {
    skin_manager_.SetSkinName(settings_.skin_name);
    skin_manager_.SetActive(true);
  }
}

void GameWindow::Show() {
  if (!hwnd() || IsWindowVisible(hwnd())) return;
  const Size& size = settings_.own().size;
  ui::SetClientSize(hwnd(), size.width, size.height);
  if (!shown_) {
    shown_ = true;
    // Refused while the engine's context is not ready; asked again on kContextInitializedMessage.
    if (browser_parent_) browser_requested_ = browser_host_.CreateBrowser(browser_parent_->hwnd());
    // Centred on the primary monitor's work area, once.
    RECT work{}, outer{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(hwnd(), &outer);
    const Point p = CenterOn({work.left, work.top, work.right, work.bottom}, outer.right - outer.left,
                             outer.bottom - outer.top, GetSystemMetrics(SM_XVIRTUALSCREEN),
                             GetSystemMetrics(SM_YVIRTUALSCREEN));
    SetWindowPos(hwnd(), nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ShowWindow(hwnd(), settings_.preset == kMaximisedPreset ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

void GameWindow::OnDestroy() {
  if (recovery_) recovery_->Stop();
}

void GameWindow::OnClose() {
  if (CloseQuery()) DestroyWindow(hwnd());
}

bool GameWindow::CloseQuery() {
  // "Exit" was chosen at a session end that did not come: the browser is already closed.
  if (session_exit_chosen_) return true;
  // A request that comes while the dialog is up (the page closing itself, a key posted before the dialog
  // disabled the window) or while the exit is under way has already been answered.
  if (exiting_ || !exit_dialog_ || exit_dialog_->IsOpen()) return false;
  if (!AskToExit()) {
    recovery_->AfterExitDialog(false);
    browser_host_.SetFocus(true);
    return false;
  }
  CloseBrowserBeforeExit();
  return true;
}

bool GameWindow::AskToExit() {
  if (!exit_dialog_->AskToExit(hwnd())) return false;
  exiting_ = true;
  recovery_->AfterExitDialog(true);
  return true;
}

void GameWindow::CloseBrowserBeforeExit() {
  // The engine must not be shut down with a browser open: destroying the parent destroys the browser's window,
  // after which the engine reports it closed. The host knows its browser from the engine's report, before the
  // main thread has heard of it.
  const bool open = browser_host_.BrowserId() != 0 && !browser_closed_;
  // The wait below still dispatches messages: the window takes no input meanwhile.
  EnableWindow(hwnd(), FALSE);
  // Popups the engine opened go first: the game browser's close detaches the client they share.
  browser_host_.CloseOtherBrowsers(kBrowserCloseWaitMs);
  DestroyBrowserParent();
  // The host reports the close from a posted message, which this wait dispatches.
  if (open) ui::PumpMessagesUntil([this] { return browser_closed_; }, kBrowserCloseWaitMs);
}

void GameWindow::DestroyBrowserParent() {
  browser_parent_.reset();
}

// ---- the browser's life (reported by the host) ---------------------------------------------------------

void GameWindow::OnBrowserReady() {
  if (!browser_parent_) return;
  browser_parent_->UpdateSize();
  LoadHome();
}

// The page asked to close (window.close()): the browser ends with its parent window. Popups the engine opened go
// first, as at the exit: the game browser's close detaches the client they share, and they would be browsers
// nobody hears of.
void GameWindow::OnBrowserCloseRequested() {
  browser_host_.CloseOtherBrowsers(kBrowserCloseWaitMs);
  DestroyBrowserParent();
}

void GameWindow::OnBrowserClosed() {
  browser_closed_ = true;
  // During the exit the wait above sees the flag; otherwise the page closed itself and the window asks.
  if (!exiting_) PostMessageW(hwnd(), WM_CLOSE, 0, 0);
}

void GameWindow::OnLoadEnded(const BrowserHost::LoadEnd& load) {
  recovery_->OnLoadEnded(load);
  if (on_game_arrived_ && IsGameArrival(load.own_browser, load.main_frame, load.url, load.http_status))
    std::exchange(on_game_arrived_, nullptr)();
}

void GameWindow::OnLoadFailed(const BrowserHost::LoadError& failure) { recovery_->OnLoadFailed(failure, homepage_); }

void GameWindow::OnRendererEnded(bool own_browser, cef_termination_status_t status) {
  recovery_->OnRendererEnded(own_browser, status);
}

// A popup or a modified click asked for a new tab or window: only web addresses become another instance's home,
// as exactly one argument that the engine never reads as a switch; any other address stays cancelled.
void GameWindow::OnNewWindowTaken(const std::wstring& target_url, cef_window_open_disposition_t) {
  const InstanceStart start = InstanceStartFor(target_url);
  if (!start.start) {
    OutputDebugMessage(start.note);
    return;
  }
  ShellExecuteW(hwnd(), L"open", ExePath().c_str(), start.parameters.c_str(), L"", SW_SHOWNORMAL);
}

// Escape is taken on its press and release alike (the page never sees it); its release closes the window.
void GameWindow::OnKeyTaken(UINT message, WPARAM wparam) {
  if (ClosesWindow(message, wparam)) PostMessageW(hwnd(), WM_CLOSE, 0, 0);
}

void GameWindow::OnNavigationCancelled(const BrowserHost::Navigation& navigation) {
  OutputDebugMessage(RefusedNavigationNote(navigation.url));
}

// ---- recovery ----------------------------------------------------------------------------------------

bool GameWindow::CanReload() const { return !exiting_ && browser_parent_; }

bool GameWindow::ExitDialogOpen() const { return exit_dialog_ && exit_dialog_->IsOpen(); }

void GameWindow::ReloadHome() {
  // A retry of a game that failed keeps saying why until the game is there.
  if (!recovery_->ShowsNotice()) SetTitle(LoadingTitle(settings_.title));
  // The browser's parent is gone once the page closed itself; only the host is asked then.
  if (browser_parent_) browser_parent_->UpdateSize();
  LoadHome();
}

void GameWindow::ShowPage(const std::wstring& address) { browser_host_.LoadUrl(address); }

void GameWindow::LoadHome() {
  // The flag turns true before its message is posted: a load held here is always released.
  if (!engine_.CookieStoreSettled()) {
    home_load_held_ = true;
    return;
  }
  home_load_held_ = false;
  if (homepage_.empty()) {
    // Nothing to load, now or at any retry: the player is told where the game comes from.
    if (!missing_address_logged_)
      OutputDebugMessage(L"No game address: zeRoVedi.dat gives none (doUrl2); the client's page asks for a start "
                         L"from the launcher");
    missing_address_logged_ = true;
    browser_host_.LoadUrl(ErrorPageAddress(MissingAddressPageHtml()));
    return;
  }
  browser_host_.LoadUrl(homepage_);
}

// ---- size presets ------------------------------------------------------------------------------------

void GameWindow::OnPresetChosen(int preset) {
  if (exiting_) return;  // no size change or save while the exit waits for the browser
  preset_menu_.Apply(hwnd(), preset);
  ReloadAfterResize();
}

void GameWindow::ReloadAfterResize() {
  if (settings_.own().reload_on_resize != 1) return;
  // The player's own reload: automatic retries start again from the first wait.
  recovery_->OnPlayerReload();
  ReloadHome();
}

// ---- messages ----------------------------------------------------------------------------------------

LRESULT GameWindow::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // The skin first: the frame's non-client messages are its.
  LRESULT skin_result = 0;
  if (skin_provider_.OnMessage(hwnd(), message, wparam, lparam, &skin_result)) return skin_result;
  switch (message) {
    case kContextInitializedMessage:
      OnContextInitialized();
      return 0;
    case kCookiesReadyMessage:
      OnCookiesReady();
      return 0;
    case WM_TIMER:
      if (recovery_ && recovery_->OnTimer(wparam)) return 0;
      break;
    case WM_SIZE:
      OnSize(LOWORD(lparam), HIWORD(lparam));
      break;
    case WM_MOVE:
    case WM_MOVING: {
      // The engine places what it draws outside the browser window (select lists, tooltips) from that window's
      // place on the screen: it must hear of every move to close or move them.
      const LRESULT result = DefaultProc(message, wparam, lparam);
      browser_host_.NotifyMoveOrResizeStarted();
      return result;
    }
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP: {
      // A menu's modal loop (the system menu) runs inside this thread's message dispatch: the engine is told so,
      // as it asks for around any such loop. A track-popup menu (wParam not 0, the resolution drop-down) is not.
      const LRESULT result = DefaultProc(message, wparam, lparam);
      if (wparam == 0) engine_.SetOsmodalLoop(message == WM_ENTERMENULOOP);
      return result;
    }
    case WM_COMMAND:
      // The resolution drop-down's items.
      if (HIWORD(wparam) == 0 && lparam == 0 && PresetMenu::PresetOf(LOWORD(wparam)) >= 0) {
        OnCommand(LOWORD(wparam));
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      if (!OnSysCommand(wparam, lparam)) return 0;
      break;
    case WM_CLOSE:
      OnClose();
      return 0;
    case WM_QUERYENDSESSION:
      return OnQueryEndSession() ? 1 : 0;
    case WM_ENDSESSION:
      OnEndSession(wparam != 0);
      return 0;
    case WM_DESTROY:
      OnDestroy();
      break;
    default:
      break;
  }
  return DefaultProc(message, wparam, lparam);
}

void GameWindow::OnSize(int width, int height) {
  if (browser_parent_ && browser_parent_->hwnd())
    SetWindowPos(browser_parent_->hwnd(), nullptr, 0, 0, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void GameWindow::OnCommand(UINT command) {
  const int preset = PresetMenu::PresetOf(command);
  if (preset >= 0 && preset_menu_.menu().Enabled(command)) OnPresetChosen(preset);
}

void GameWindow::OnContextInitialized() {
  if (shown_ && !browser_requested_ && browser_parent_ && !exiting_)
    browser_requested_ = browser_host_.CreateBrowser(browser_parent_->hwnd());
}

void GameWindow::OnCookiesReady() {
  if (home_load_held_ && !exiting_ && browser_parent_) LoadHome();
}

bool GameWindow::OnSysCommand(WPARAM command, LPARAM lparam) {
  // Alt alone or with a letter would put this thread into keyboard menu mode, in which the engine's UI thread (it
  // owns the focused browser window and shares this thread's input state) hangs on Windows 10 and later; with no
  // menu bar or access keys here, only Alt+Space, the system menu, goes on to the default handling.
  if ((command & 0xFFF0) == SC_KEYMENU && lparam != L' ') return false;
  // While the exit waits for the browser, no state changes: no maximise (and its reload), no second close.
  if (exiting_) return false;
  // The whole value: a command with its low bits set (a caption double-click) does not reload.
  if (command == SC_MAXIMIZE || command == SC_RESTORE) ReloadAfterResize();
  return true;
}

// ---- log-off and shutdown ----------------------------------------------------------------------------
// The query asks the player as any close request does: "stay" refuses the session end; "exit" closes the browser
// and allows it. Whatever the system does next, the window is never left half closed: a session that ends shuts
// the engine down cleanly before the process goes, and a session end that another program cancels ends the
// program as the player chose.

bool GameWindow::OnQueryEndSession() {
  if (session_exit_chosen_ || exiting_) return true;  // already on the way out
  session_exit_chosen_ = CloseQuery();
  return session_exit_chosen_;
}

void GameWindow::OnEndSession(bool ending) {
  if (!ending) {
    // Cancelled by another program after the player chose to exit: the exit goes ahead now.
    if (session_exit_chosen_) PostMessageW(hwnd(), WM_CLOSE, 0, 0);
    return;
  }
  // The session ends, and the process with it as soon as this returns. Even when the query was refused (a forced
  // log-off), every browser is closed and the engine shut down first.
  if (!session_exit_chosen_) {
    if (ExitDialogOpen()) exit_dialog_->Dismiss();  // its modal loop never resumes
    exiting_ = true;
    recovery_->AfterExitDialog(true);
    CloseBrowserBeforeExit();
  }
  // The launch sequence's end: the engine's shutdown, then the process's. This window stays as it is.
  if (on_session_end_) on_session_end_();
}

}  // namespace lzg
