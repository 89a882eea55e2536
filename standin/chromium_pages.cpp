// The real-page backend: a browser's page is a page target of the browser process's Chromium, and what Chromium
// reports of it becomes the engine's page events (page_events.h). Every function of Impl runs on the engine's UI
// thread unless it says otherwise. The second translation unit of the stand-in with nlohmann/json.
#include "standin/chromium_pages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <windowsx.h>

#include <nlohmann/json.hpp>

#include "standin/chromium_process.h"
#include "standin/devtools_client.h"
#include "standin/page_events.h"
#include "standin/text.h"

namespace standin {

using Json = nlohmann::json;

namespace {

// Chromium's network error names (net/base/net_error_list.h) that a page load meets, with their codes.
int NetErrorCode(const std::string& name) {
  static const std::map<std::string, int> kCodes = {
      {"ERR_FAILED", -2}, {"ERR_ABORTED", -3}, {"ERR_INVALID_ARGUMENT", -4}, {"ERR_FILE_NOT_FOUND", -6},
      {"ERR_TIMED_OUT", -7}, {"ERR_ACCESS_DENIED", -10}, {"ERR_BLOCKED_BY_CLIENT", -20},
      {"ERR_NETWORK_CHANGED", -21}, {"ERR_BLOCKED_BY_RESPONSE", -27}, {"ERR_CONNECTION_CLOSED", -100},
      {"ERR_CONNECTION_RESET", -101}, {"ERR_CONNECTION_REFUSED", -102}, {"ERR_CONNECTION_ABORTED", -103},
      {"ERR_CONNECTION_FAILED", -104}, {"ERR_NAME_NOT_RESOLVED", -105}, {"ERR_INTERNET_DISCONNECTED", -106},
      {"ERR_SSL_PROTOCOL_ERROR", -107}, {"ERR_ADDRESS_INVALID", -108}, {"ERR_ADDRESS_UNREACHABLE", -109},
      {"ERR_SSL_VERSION_OR_CIPHER_MISMATCH", -113}, {"ERR_CONNECTION_TIMED_OUT", -118},
      {"ERR_NAME_RESOLUTION_FAILED", -137}, {"ERR_CERT_COMMON_NAME_INVALID", -200}, {"ERR_CERT_DATE_INVALID", -201},
      {"ERR_CERT_AUTHORITY_INVALID", -202}, {"ERR_CERT_CONTAINS_ERRORS", -203}, {"ERR_CERT_REVOKED", -206},
      {"ERR_CERT_INVALID", -207}, {"ERR_CERT_WEAK_SIGNATURE_ALGORITHM", -208}, {"ERR_CERT_NON_UNIQUE_NAME", -210},
      {"ERR_CERT_WEAK_KEY", -211}, {"ERR_CERT_VALIDITY_TOO_LONG", -213}, {"ERR_INVALID_URL", -300},
      {"ERR_DISALLOWED_URL_SCHEME", -301}, {"ERR_UNKNOWN_URL_SCHEME", -302}, {"ERR_TOO_MANY_REDIRECTS", -310},
      {"ERR_UNSAFE_REDIRECT", -311}, {"ERR_UNSAFE_PORT", -312}, {"ERR_INVALID_RESPONSE", -320},
      {"ERR_INVALID_CHUNKED_ENCODING", -321}, {"ERR_EMPTY_RESPONSE", -324}, {"ERR_RESPONSE_HEADERS_TOO_BIG", -325},
      {"ERR_CONTENT_LENGTH_MISMATCH", -354}, {"ERR_INCOMPLETE_CHUNKED_ENCODING", -355},
      {"ERR_INVALID_HTTP_RESPONSE", -370}, {"ERR_HTTP_RESPONSE_CODE_FAILURE", -379}, {"ERR_CACHE_MISS", -400},
      {"ERR_INSECURE_RESPONSE", -501}};
  auto it = kCodes.find(name);
  return it == kCodes.end() ? -2 : it->second;
}

// Addresses that Chromium fetches over the network, where its Fetch domain holds the request for
// on_before_browse; the engine's other schemes (about, data, ...) load without a request.
bool FetchedOverNetwork(const std::string& url) {
  const std::string scheme = SchemeOf(url);
  return scheme == "http" || scheme == "https";
}

// Added to every document of a real page before its own scripts: it keeps the player's key events, so that the
// engine knows whether a script prevented a key's default (the key is then the page's), and takes over the links
// clicked with Ctrl, Shift or the middle button, which the engine hands to the client instead.
constexpr char kPageScript[] = R"js((() => {
  if (window.__standinKeys) return;
  const keys = [], opens = [];
  Object.defineProperty(window, '__standinKeys', {value: keys});
  Object.defineProperty(window, '__standinOpens', {value: opens});
  for (const t of ['keydown', 'keypress', 'keyup'])
    window.addEventListener(t, e => { if (e.isTrusted) keys.push(e); }, true);
  const follow = e => {
    const modified = e.button === 1 || (e.button === 0 && (e.ctrlKey || e.shiftKey || e.metaKey));
    if (!e.isTrusted || e.defaultPrevented || !modified) return;
    const a = e.target instanceof Element ? e.target.closest('a[href]') : null;
    if (!a || a.protocol === 'javascript:') return;
    e.preventDefault();
    opens.push({url: a.href, tab: e.ctrlKey || e.metaKey || e.button === 1, shift: e.shiftKey});
  };
  window.addEventListener('click', follow);
  window.addEventListener('auxclick', follow);
})())js";

// What the page did with the key just dispatched: whether it saw it, and whether a script prevented its default.
constexpr char kReadKeys[] = R"js((() => {
  const k = window.__standinKeys ? window.__standinKeys.splice(0) : [];
  return {seen: k.length > 0, prevented: k.some(e => e.defaultPrevented)};
})())js";

constexpr char kReadOpens[] = "window.__standinOpens ? window.__standinOpens.splice(0) : []";

// The DOM's key and code of a virtual key (US layout), for a key's down and up events.
std::pair<std::string, std::string> DomKey(unsigned vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') {
    const char c = static_cast<char>(shift ? vk : vk - 'A' + 'a');
    return {std::string(1, c), std::string("Key") + static_cast<char>(vk)};
  }
  if (vk >= '0' && vk <= '9') return {std::string(1, static_cast<char>(vk)), std::string("Digit") + static_cast<char>(vk)};
  if (vk >= VK_F1 && vk <= VK_F12) {
    const std::string f = "F" + std::to_string(vk - VK_F1 + 1);
    return {f, f};
  }
  static const std::map<unsigned, std::pair<const char*, const char*>> kNamed = {
      {VK_ESCAPE, {"Escape", "Escape"}}, {VK_RETURN, {"Enter", "Enter"}}, {VK_TAB, {"Tab", "Tab"}},
      {VK_BACK, {"Backspace", "Backspace"}}, {VK_SPACE, {" ", "Space"}}, {VK_LEFT, {"ArrowLeft", "ArrowLeft"}},
      {VK_RIGHT, {"ArrowRight", "ArrowRight"}}, {VK_UP, {"ArrowUp", "ArrowUp"}}, {VK_DOWN, {"ArrowDown", "ArrowDown"}},
      {VK_DELETE, {"Delete", "Delete"}}, {VK_INSERT, {"Insert", "Insert"}}, {VK_HOME, {"Home", "Home"}},
      {VK_END, {"End", "End"}}, {VK_PRIOR, {"PageUp", "PageUp"}}, {VK_NEXT, {"PageDown", "PageDown"}},
      {VK_SHIFT, {"Shift", "ShiftLeft"}}, {VK_CONTROL, {"Control", "ControlLeft"}}, {VK_MENU, {"Alt", "AltLeft"}},
      {VK_CAPITAL, {"CapsLock", "CapsLock"}}, {VK_PAUSE, {"Pause", "Pause"}}};
  if (auto it = kNamed.find(vk); it != kNamed.end()) return {it->second.first, it->second.second};
  const UINT ch = MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR) & 0x7fffffff;
  return {ch ? ToUtf8(std::wstring(1, static_cast<wchar_t>(ch))) : std::string("Unidentified"), std::string()};
}

// The protocol's modifier bits of the engine's flags.
int ProtocolModifiers(uint32 flags) {
  return ((flags & EVENTFLAG_ALT_DOWN) ? 1 : 0) | ((flags & EVENTFLAG_CONTROL_DOWN) ? 2 : 0) |
         ((flags & EVENTFLAG_SHIFT_DOWN) ? 8 : 0);
}

// Input.dispatchKeyEvent's parameters for a key message of the browser window.
Json KeyParams(const MSG& m, uint32 flags) {
  Json p = {{"modifiers", ProtocolModifiers(flags)},
            {"isSystemKey", m.message == WM_SYSKEYDOWN || m.message == WM_SYSKEYUP || m.message == WM_SYSCHAR}};
  const int code = static_cast<int>(m.wParam);
  p["windowsVirtualKeyCode"] = code;
  p["nativeVirtualKeyCode"] = code;
  if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
    const std::string text = ToUtf8(std::wstring(1, static_cast<wchar_t>(m.wParam)));
    p["type"] = "char";
    p["text"] = text;
    p["unmodifiedText"] = text;
    p["key"] = text;
    return p;
  }
  const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  p["type"] = down ? "rawKeyDown" : "keyUp";
  auto [key, dom_code] = DomKey(static_cast<unsigned>(m.wParam), (flags & EVENTFLAG_SHIFT_DOWN) != 0);
  p["key"] = key;
  if (!dom_code.empty()) p["code"] = dom_code;
  if (down && (m.lParam & (1 << 30))) p["autoRepeat"] = true;
  return p;
}

// The engine's disposition of a link clicked with modifiers, as Chromium chooses it.
int ClickDisposition(bool tab, bool shift) {
  if (tab) return shift ? WOD_NEW_FOREGROUND_TAB : WOD_NEW_BACKGROUND_TAB;
  return shift ? WOD_NEW_WINDOW : WOD_CURRENT_TAB;
}

std::string Str(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

struct RealPages::Impl {
  // A navigation Chromium made a request for, by its network request id (the navigation's loader id).
  struct Nav {
    int64 frame = 0;
    std::wstring url;
    bool gesture = false;
    bool allowed = false;  // let through on_before_browse and the request's questions
    bool committed = false;
    int status = 0;
  };
  // A frame's committed document.
  struct FrameDoc {
    std::string loader;
    int status = 200;
    bool ended = false;
  };
  struct WindowOpen {
    std::wstring url;
    int disposition = WOD_NEW_FOREGROUND_TAB;
    bool gesture = false;
  };
  struct Page {
    lzg::Ref<Browser> browser;
    std::string target, session;
    bool ready = false;    // its protocol domains are on and it runs
    bool closing = false;  // Unload asked Chromium to close it
    bool gone = false;     // the target has ended
    bool unload_handlers = false;  // it has unload handlers: its close is a round trip
    DWORD unload_started = 0;
    bool crash_oom = false;
    bool loading = false, main_loading = false;
    std::vector<std::tuple<int64, std::wstring, bool>> queued;  // the engine's navigations before it was ready
    std::map<std::string, int64> frames;                        // Chromium's frame id to the engine's
    std::map<int64, FrameDoc> docs;
    std::map<std::string, Nav> navs;
    std::map<int64, bool> next_gesture;  // the engine's own navigation of a frame, with its gesture
    std::deque<WindowOpen> window_opens;
    // The player's input: keys wait for the page's answer one at a time, in order; mouse moves go one at a
    // time, the latest waiting.
    struct Key {
      MSG msg;
      uint32 modifiers;
    };
    std::deque<Key> keys;
    bool key_busy = false;
    size_t keys_taken = 1;  // the keys the one in flight stands for
    bool keydown_prevented = false;
    bool move_busy = false;
    Json next_move;
    int clicks = 1;
    bool screencast_stale = false;  // the renderer went: its screencast starts again with the next document
  };
  struct Waiting {  // a page target Chromium opened that waits for its debugger
    std::string session, opener;
  };

  std::string exe;
  ChromiumProcess::Folders folders;
  DevToolsClient devtools;
  ChromiumProcess chromium;

  std::mutex mu;  // guards the start's state, the cookie folder and the targets that were there before us
  enum class State { kIdle, kStarting, kUp, kFailed } state = State::kIdle;
  std::thread starter;
  std::set<std::string> foreign;
  std::atomic<bool> over{false};

  // The screencast's frames on their way from the protocol's thread to the decoder's: the latest of each page.
  std::mutex decode_mu;
  std::condition_variable decode_ready;
  std::map<std::string, std::string> to_decode;
  bool decode_stop = false;
  std::thread decoder;
  std::atomic<int> frames_received{0};  // every page's, for the trace of a painted frame

  // UI thread.
  std::map<int, Page> pages;  // by browser id
  std::map<std::string, int> by_session, by_target;
  std::map<std::string, Waiting> waiting;   // popups and our own new targets, until they are claimed
  int creating = 0;                         // our new targets whose answer has not come
  bool start_timer = false;

  // --- Chromium's start (any thread) ------------------------------------------------------------------

  void EnsureStarted() {
    std::lock_guard<std::mutex> l(mu);
    if (state != State::kIdle) return;
    state = State::kStarting;
    starter = std::thread([this] { StartNow(); });
  }

  // The starter thread.
  void StartNow() {
    ChromiumProcess::Folders f;
    {
      std::lock_guard<std::mutex> l(mu);
      f = folders;
    }
    std::string error;
    bool ok = chromium.Start(exe, f, 30000, &error);
    if (ok) {
      ok = devtools.Connect(
          chromium.Port(), chromium.BrowserPath(),
          [this](const std::string& session, const std::string& method, const Json& params) {
            if (method == "Page.screencastFrame") return OnScreencastFrame(session, params);
            UiThread().Post([this, session, method, params = Json(params)] {
              if (!over) OnEvent(session, method, params);
            });
          },
          [this](const std::string& why) {
            if (!over) Fault("Chromium's DevTools connection ended: " + why);
          },
          &error);
    }
    Json targets;
    if (ok) ok = devtools.Call("Target.getTargets", Json::object(), {}, &targets, &error);
    if (ok) {
      std::lock_guard<std::mutex> l(mu);
      for (const Json& t : targets.value("targetInfos", Json::array())) foreign.insert(Str(t, "targetId"));
    }
    // Every new page (a popup too) waits, before any script of it runs, until we let it go.
    if (ok) ok = devtools.Call("Target.setDiscoverTargets", {{"discover", true}}, {}, nullptr, &error);
    if (ok)
      ok = devtools.Call("Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}},
                         {}, nullptr, &error);
    Trace("chromium_start").Add("exe", exe).Add("port", static_cast<int>(chromium.Port()))
        .Add("path", chromium.BrowserPath()).Add("result", ok)
        .Add("error", error).Add("cookies", f.cookies);
    if (!ok) Fault("Chromium did not start: " + error);
    {
      std::lock_guard<std::mutex> l(mu);
      state = ok ? State::kUp : State::kFailed;
    }
    if (ok) UiThread().Post([this] {
      if (!over) OnUp();
    });
  }

  // The protocol's thread. A frame of a page's screencast: acknowledged at once (Chromium sends the next one only
  // then, so the acknowledgement must not wait for the decoding), decoded on the decoder's thread, and painted by
  // the browser window on the UI thread. A frame the decoder has not taken yet is replaced by a newer one.
  void OnScreencastFrame(const std::string& session, const Json& params) {
    if (over) return;
    devtools.Send("Page.screencastFrameAck", {{"sessionId", params.value("sessionId", 0)}}, session);
    frames_received++;
    {
      std::lock_guard<std::mutex> l(decode_mu);
      if (!decoder.joinable()) decoder = std::thread([this] { DecodeFrames(); });
      to_decode[session] = Str(params, "data");
    }
    decode_ready.notify_one();
  }

  // The decoder's thread, until the backend shuts down.
  void DecodeFrames() {
    std::unique_lock<std::mutex> l(decode_mu);
    for (;;) {
      decode_ready.wait(l, [this] { return decode_stop || !to_decode.empty(); });
      if (decode_stop) return;
      auto next = to_decode.begin();
      const std::string session = next->first;
      const std::string data = std::move(next->second);
      to_decode.erase(next);
      l.unlock();
      auto frame = DecodePageFrame(data);
      if (frame) UiThread().Post([this, session, frame] { ShowFrame(session, frame); });
      l.lock();
    }
  }

  void ShowFrame(const std::string& session, const std::shared_ptr<const PageFrame>& frame) {
    if (over) return;
    Page* p = BySession(session);
    if (!p || p->session != session) return;
    BrowserCore& c = p->browser->core();
    {
      std::lock_guard<std::mutex> l(c.mu);
      c.page_frame = frame;
      c.frames_received = frames_received;
    }
    if (HWND h = c.hwnd.load()) InvalidateRect(h, nullptr, FALSE);
  }

  void StopDecoder() {
    {
      std::lock_guard<std::mutex> l(decode_mu);
      decode_stop = true;
    }
    decode_ready.notify_one();
    if (decoder.joinable()) decoder.join();
    decoder = std::thread();
    to_decode.clear();
    decode_stop = false;
  }

  // The page's pictures come to its window: Chromium draws a page's frames only while the page is in front and
  // focused.
  void StartScreencast(Page& page) {
    Send("Page.bringToFront", Json::object(), page.session);
    Send("Emulation.setFocusEmulationEnabled", {{"enabled", true}}, page.session);
    Send("Page.startScreencast",
         {{"format", "jpeg"}, {"quality", 80}, {"maxWidth", 4096}, {"maxHeight", 4096}, {"everyNthFrame", 1}},
         page.session);
  }

  // The page lays out at its window's client size.
  void FitToWindow(Page& page) {
    RECT rc{};
    HWND h = page.browser->core().hwnd.load();
    if (!h || !GetClientRect(h, &rc) || rc.right <= 0 || rc.bottom <= 0) return;
    Send("Emulation.setDeviceMetricsOverride",
         {{"width", rc.right}, {"height", rc.bottom}, {"deviceScaleFactor", 1}, {"mobile", false}}, page.session);
  }

  // --- The player's input ------------------------------------------------------------------------------

  static bool IsCharOf(const MSG& m, WPARAM from, WPARAM to) {
    return (m.message == WM_CHAR || m.message == WM_SYSCHAR) && m.wParam >= from && m.wParam <= to;
  }

  // `lone`: a first half of a character whose second half did not follow goes alone.
  void NextKey(int id, bool lone = false) {
    Page* p = PageOf(id);
    if (!p || p->key_busy || p->keys.empty()) return;
    if (!p->ready || p->gone) {
      // No page to take it: nothing consumes it.
      const Page::Key k = p->keys.front();
      p->keys.pop_front();
      lzg::Ref<Browser> b = p->browser;
      PageKeyAnswered(b.get(), k.msg, k.modifiers, false);
      return NextKey(id);
    }
    const Page::Key k = p->keys.front();
    Json params = KeyParams(k.msg, k.modifiers);
    size_t take = 1;
    if (IsCharOf(k.msg, 0xD800, 0xDBFF)) {
      // A character beyond the basic plane comes as two messages: the page gets it whole.
      if (p->keys.size() < 2 && !lone) {
        UiThread().PostDelayed(50, [this, id] {
          if (!over) NextKey(id, true);
        });
        return;
      }
      if (p->keys.size() >= 2 && IsCharOf(p->keys[1].msg, 0xDC00, 0xDFFF)) {
        const wchar_t units[] = {static_cast<wchar_t>(k.msg.wParam), static_cast<wchar_t>(p->keys[1].msg.wParam)};
        const std::string text = ToUtf8(std::wstring(units, 2));
        params["text"] = params["unmodifiedText"] = params["key"] = text;
        take = 2;
      }
    }
    p->key_busy = true;
    p->keys_taken = take;
    Send("Input.dispatchKeyEvent", params, p->session,
         [this, id](const Json*, const std::string&) {
           Page* p = PageOf(id);
           if (!p) return;
           Send("Runtime.evaluate", {{"expression", kReadKeys}, {"returnByValue", true}}, p->session,
                [this, id](const Json* r, const std::string&) { KeyAnswered(id, r); });
         });
  }

  void KeyAnswered(int id, const Json* r) {
    Page* p = PageOf(id);
    if (!p || p->keys.empty()) return;
    const Page::Key k = p->keys.front();
    std::vector<Page::Key> taken;
    for (size_t i = 0; i < p->keys_taken && !p->keys.empty(); ++i) {
      taken.push_back(p->keys.front());
      p->keys.pop_front();
    }
    p->key_busy = false;
    bool seen = false, prevented = false;
    if (r) {
      const Json v = r->value("result", Json::object()).value("value", Json::object());
      if (v.is_object()) {
        seen = v.value("seen", false);
        prevented = v.value("prevented", false);
      }
    }
    bool consumed = prevented;
    if (k.msg.message == WM_KEYDOWN || k.msg.message == WM_SYSKEYDOWN) {
      p->keydown_prevented = prevented;
    } else if ((k.msg.message == WM_CHAR || k.msg.message == WM_SYSCHAR) && !seen && p->keydown_prevented) {
      // The character of a key whose keydown a script prevented never reaches the page's scripts: the renderer
      // suppresses it, and it counts as consumed.
      consumed = true;
    }
    lzg::Ref<Browser> b = p->browser;
    for (const Page::Key& t : taken) PageKeyAnswered(b.get(), t.msg, t.modifiers, consumed);
    NextKey(id);
  }

  void SendMouse(Page& page, const Json& params) {
    if (params.value("type", "") != "mouseMoved") {
      // A move still waiting goes first: the page sees the pointer where the button went.
      if (!page.next_move.is_null()) {
        Send("Input.dispatchMouseEvent", page.next_move, page.session);
        page.next_move = Json();
      }
      const bool released = params.value("type", "") == "mouseReleased";
      const int id = page.browser->Id();
      Send("Input.dispatchMouseEvent", params, page.session, [this, id, released](const Json*, const std::string&) {
        // A link the click followed with Ctrl, Shift or the middle button goes to the client instead.
        if (Page* p = PageOf(id); p && released)
          Send("Runtime.evaluate", {{"expression", kReadOpens}, {"returnByValue", true}}, p->session,
               [this, id](const Json* r, const std::string&) { OpenClickedLinks(id, r); });
      });
      return;
    }
    if (page.move_busy) {
      page.next_move = params;
      return;
    }
    page.move_busy = true;
    const int id = page.browser->Id();
    Send("Input.dispatchMouseEvent", params, page.session, [this, id](const Json*, const std::string&) {
      Page* p = PageOf(id);
      if (!p) return;
      p->move_busy = false;
      if (!p->next_move.is_null()) {
        Json next = std::move(p->next_move);
        p->next_move = Json();
        SendMouse(*p, next);
      }
    });
  }

  void OpenClickedLinks(int id, const Json* r) {
    Page* p = PageOf(id);
    if (!p || !r) return;
    const Json v = r->value("result", Json::object()).value("value", Json::array());
    if (!v.is_array()) return;
    lzg::Ref<Browser> b = p->browser;
    for (const Json& open : v) {
      const int disposition = ClickDisposition(open.value("tab", false), open.value("shift", false));
      PageOpenUrlFromTab(b.get(), disposition, true, Utf8ToWide(Str(open, "url")));
    }
  }

  bool Up() {
    std::lock_guard<std::mutex> l(mu);
    return state == State::kUp;
  }

  void OnUp() {
    for (auto& [id, page] : pages)
      if (page.target.empty() && page.browser->core().page_target.empty()) CreateTarget(page);
  }

  // --- Targets and sessions ----------------------------------------------------------------------------

  Page* PageOf(int id) {
    auto it = pages.find(id);
    return it == pages.end() ? nullptr : &it->second;
  }
  Page* BySession(const std::string& session) {
    auto it = by_session.find(session);
    return it == by_session.end() ? nullptr : PageOf(it->second);
  }
  Page* ByTarget(const std::string& target) {
    auto it = by_target.find(target);
    return it == by_target.end() ? nullptr : PageOf(it->second);
  }

  void Send(const std::string& method, const Json& params, const std::string& session,
            std::function<void(const Json* result, const std::string& error)> then = {}) {
    if (!then) {
      devtools.Send(method, params, session);
      return;
    }
    devtools.Send(method, params, session, [this, then](const Json* r, const std::string& e) {
      Json copy = r ? *r : Json();
      const bool ok = r != nullptr;
      UiThread().Post([this, then, copy, ok, e] {
        if (!over) then(ok ? &copy : nullptr, e);
      });
    });
  }

  void CreateTarget(Page& page) {
    BrowserCore& c = page.browser->core();
    Json params = {{"url", "about:blank"}};
    if (c.width > 0 && c.height > 0 && c.width != static_cast<int>(CW_USEDEFAULT)) {
      params["width"] = c.width;
      params["height"] = c.height;
    }
    const int id = c.id;
    page.target = "?";  // asked for
    ++creating;
    Send("Target.createTarget", params, {}, [this, id](const Json* r, const std::string& error) {
      --creating;
      Page* p = PageOf(id);
      if (!r) {
        Fault("Chromium made no page for browser " + std::to_string(id) + ": " + error);
        return;
      }
      const std::string target = Str(*r, "targetId");
      if (!p) {
        Send("Target.closeTarget", {{"targetId", target}}, {});
        return;
      }
      p->target = target;
      by_target[target] = id;
      auto w = waiting.find(target);
      if (w != waiting.end()) {
        const std::string session = w->second.session;
        waiting.erase(w);
        Bind(*p, session);
      }
    });
  }

  // The protocol domains a page's events come from; `then` once Chromium has them all on.
  void EnableDomains(const std::string& session, std::function<void()> then) {
    Send("Page.enable", Json::object(), session);
    Send("Page.setLifecycleEventsEnabled", {{"enabled", true}}, session);
    Send("Network.enable", Json::object(), session);
    Send("Page.addScriptToEvaluateOnNewDocument", {{"source", kPageScript}}, session);
    // Documents only: on_before_browse is asked for navigations, before their request leaves.
    Send("Fetch.enable",
         {{"patterns", Json::array({{{"urlPattern", "*"}, {"resourceType", "Document"}, {"requestStage", "Request"}}})}},
         session);
    // Frames of other sites in processes of their own come as targets of their own, waiting like pages.
    Send("Target.setAutoAttach", {{"autoAttach", true}, {"waitForDebuggerOnStart", true}, {"flatten", true}}, session,
         [then](const Json*, const std::string&) { then(); });
  }

  // Runs a script of a page command in the page; a script that fails is a malformed command.
  void Evaluate(Page& page, const std::string& script, bool gesture) {
    Send("Runtime.evaluate", {{"expression", script}, {"userGesture", gesture}}, page.session,
         [script](const Json* r, const std::string& error) {
           if (!r || r->contains("exceptionDetails"))
             Fault("page command script failed: " + script + " " + (r ? r->dump() : error));
         });
  }

  void Run(const std::string& session) { Send("Runtime.runIfWaitingForDebugger", Json::object(), session); }

  // A page's session is known: its domains go on, then it runs and the engine's navigations go ahead.
  void Bind(Page& page, const std::string& session) {
    BrowserCore& c = page.browser->core();
    page.session = session;
    by_session[session] = c.id;
    page.frames[page.target] = c.main_id;
    const int id = c.id;
    EnableDomains(session, [this, id] {
      Page* p = PageOf(id);
      if (!p) return;
      BrowserCore& core = p->browser->core();
      // The page is laid out at its window's size, and its pictures come to the window.
      FitToWindow(*p);
      StartScreencast(*p);
      Run(p->session);
      p->ready = true;
      // A new browser loads its first address; a popup's page already goes to its own.
      if (core.page_target.empty()) Go(*p, core.main_id, core.first_url, false);
      auto queued = std::move(p->queued);
      for (auto& [frame, url, gesture] : queued) Go(*p, frame, url, gesture);
    });
  }

  void OnAttached(const std::string& parent_session, const Json& params) {
    const std::string session = Str(params, "sessionId");
    const Json info = params.value("targetInfo", Json::object());
    const std::string target = Str(info, "targetId"), type = Str(info, "type"), opener = Str(info, "openerId");
    bool foreign_target = false;
    {
      std::lock_guard<std::mutex> l(mu);
      foreign_target = foreign.count(target) != 0;
    }
    if (type == "iframe") {
      // A frame of another site: its events belong to its page's browser.
      if (Page* p = BySession(parent_session)) {
        by_session[session] = p->browser->Id();
        EnableDomains(session, [this, session] { Run(session); });
      } else {
        Run(session);
      }
      return;
    }
    if (type != "page" || foreign_target) {
      Run(session);
      return;
    }
    // A page may come twice, from the browser's auto-attach and from its opener's: the first session is the one.
    if (waiting.count(target)) return;
    if (Page* p = ByTarget(target)) {
      if (p->session.empty()) Bind(*p, session);
      return;
    }
    // A window opened with "noopener" (a target=_blank link) names no opener: it is the page's that announced it.
    std::string from = opener;
    if (from.empty())
      for (auto& [id, p] : pages)
        if (!p.window_opens.empty() && !p.target.empty()) from = p.target;
    if (from.empty() && !creating) {
      // Nobody's: the tab Chromium opens at its start.
      Send("Target.closeTarget", {{"targetId", target}}, {});
      return;
    }
    waiting[target] = Waiting{session, from};
    if (!from.empty() && ByTarget(from)) {
      // A popup: its domains go on now, and it waits while its opener's browser asks the client.
      EnableDomains(session, [] {});
      OfferPopups(from);
    }
  }

  // The opener's page said what it opens (Page.windowOpen) and Chromium made the page: the client decides.
  void OfferPopups(const std::string& opener_target) {
    Page* opener = ByTarget(opener_target);
    if (!opener) return;
    for (auto it = waiting.begin(); it != waiting.end() && !opener->window_opens.empty();) {
      if (it->second.opener != opener_target) {
        ++it;
        continue;
      }
      const std::string target = it->first;
      const WindowOpen wo = opener->window_opens.front();
      opener->window_opens.pop_front();
      const int opener_id = opener->browser->Id();
      lzg::Ref<Browser> b = opener->browser;
      // Creating the popup browser attaches it (Attach), which takes its waiting page.
      const std::string session = it->second.session;
      if (!PageOpenPopup(b.get(), wo.disposition, wo.gesture, wo.url, target)) {
        // Refused: the page goes unseen. Its opener's script waits inside window.open until the new page runs,
        // so it runs, and closes at once: its first request stays held (Fetch) and no script of it runs.
        waiting.erase(target);
        Run(session);
        Send("Target.closeTarget", {{"targetId", target}}, {});
      }
      opener = PageOf(opener_id);
      if (!opener) return;
      it = waiting.begin();
    }
  }

  // --- What the engine asks ----------------------------------------------------------------------------

  void Go(Page& page, int64 frame, const std::wstring& url, bool gesture) {
    Browser* b = page.browser.get();
    const std::string url8 = ToUtf8(url);
    if (!EngineHandlesScheme(url8)) {
      if (!PageBeforeBrowse(b, frame, url, gesture, false)) PageHandToOtherProgram(b, frame, url);
      return;
    }
    Json params = {{"url", url8}};
    for (const auto& [cdp, id] : page.frames)
      if (id == frame && frame != b->core().main_id) params["frameId"] = cdp;
    if (FetchedOverNetwork(url8)) {
      // Chromium holds the request: on_before_browse comes from there.
      page.next_gesture[frame] = gesture;
    } else {
      if (PageBeforeBrowse(b, frame, url, gesture, false)) return;
      PageSwitchRenderer(b, frame, url);
    }
    Send("Page.navigate", params, page.session);
  }

  // --- Chromium's events -------------------------------------------------------------------------------

  void OnEvent(const std::string& session, const std::string& method, const Json& params) {
    // The pages' comings and goings and their documents' steps, for a look at a run.
    const std::string step = method == "Page.lifecycleEvent" ? Str(params, "name") : std::string();
    const bool load = step == "load" || step == "init" || step == "commit";
    if ((method.rfind("Target.", 0) == 0 && method != "Target.targetInfoChanged") || method == "Page.windowOpen" ||
        method == "Page.frameNavigated" || method == "Network.loadingFailed" || load) {
      const Json& frame = params.value("frame", params);
      Trace("chromium_event").Add("method", method).Add("session", session)
          .Add("target", Str(params.value("targetInfo", params), "targetId"))
          .Add("opener", Str(params.value("targetInfo", Json::object()), "openerId"))
          .Add("frame", Str(frame, method == "Page.frameNavigated" ? "id" : "frameId"))
          .Add("loader", Str(frame, "loaderId")).Add("url", Str(frame, "url")).Add("error", Str(params, "errorText"))
          .Add("step", step).Add("request", Str(params, "requestId"));
    }
    if (method == "Target.attachedToTarget") return OnAttached(session, params);
    if (method == "Target.targetDestroyed") return OnTargetGone(Str(params, "targetId"));
    if (method == "Target.targetCrashed") return OnCrashed(Str(params, "targetId"), Str(params, "status"));
    Page* page = BySession(session);
    if (!page) return;
    if (method == "Fetch.requestPaused") return OnRequest(*page, params);
    if (method == "Network.requestWillBeSent") {
      if (Str(params, "type") != "Document") return;
      Nav& n = page->navs[Str(params, "requestId")];
      n.gesture = params.value("hasUserGesture", false);
      return;
    }
    if (method == "Network.responseReceived") {
      auto it = page->navs.find(Str(params, "requestId"));
      if (it != page->navs.end()) it->second.status = params.value("response", Json::object()).value("status", 0);
      return;
    }
    if (method == "Network.loadingFailed") return OnFailed(*page, params);
    if (method == "Page.frameAttached") {
      FrameId(*page, Str(params, "frameId"));
      return;
    }
    if (method == "Page.frameDetached") {
      if (Str(params, "reason") == "swap") return;  // the frame goes on in another process
      return ForgetFrame(*page, Str(params, "frameId"));
    }
    if (method == "Page.frameNavigated") return OnCommit(*page, params.value("frame", Json::object()));
    if (method == "Page.lifecycleEvent") {
      const std::string name = Str(params, "name");
      OnDocumentStarted(*page, Str(params, "frameId"), Str(params, "loaderId"));
      if (name == "load") OnLoaded(*page, Str(params, "frameId"), Str(params, "loaderId"));
      return;
    }
    if (method == "Page.frameRequestedNavigation") return OnRequested(*page, params);
    if (method == "Page.windowOpen") {
      WindowOpen wo;
      wo.url = Utf8ToWide(Str(params, "url"));
      wo.gesture = params.value("userGesture", false);
      // A window with its toolbars is a tab to the engine; one that asks for fewer (a size, "popup") a popup.
      bool menubar = false, toolbar = false;
      for (const Json& f : params.value("windowFeatures", Json::array())) {
        menubar = menubar || (f.is_string() && f.get<std::string>() == "menubar");
        toolbar = toolbar || (f.is_string() && f.get<std::string>() == "toolbar");
      }
      wo.disposition = menubar && toolbar ? WOD_NEW_FOREGROUND_TAB : WOD_NEW_POPUP;
      page->window_opens.push_back(wo);
      return OfferPopups(page->target);
    }
    if (method == "Page.javascriptDialogOpening") {
      // Without a dialog handler the engine answers for the user: leave the page, dismiss the message.
      Send("Page.handleJavaScriptDialog", {{"accept", true}}, session);
      return;
    }
  }

  // The engine's frame of a Chromium frame, made on first sight.
  int64 FrameId(Page& page, const std::string& cdp) {
    auto it = page.frames.find(cdp);
    if (it != page.frames.end()) return it->second;
    BrowserCore& c = page.browser->core();
    FrameData f;
    {
      std::lock_guard<std::mutex> l(c.mu);
      f.id = (static_cast<int64>(c.id) << 32) | c.next_frame++;
      // The engine names a frame without a name by its place, as the 74 engine does.
      f.name = L"<!--framePath //<!--frame" + std::to_wstring(c.frames.size() - 1) + L"-->-->";
      c.frames.push_back(f);
    }
    page.frames[cdp] = f.id;
    return f.id;
  }

  void ForgetFrame(Page& page, const std::string& cdp) {
    auto it = page.frames.find(cdp);
    if (it == page.frames.end() || it->second == page.browser->core().main_id) return;
    const int64 id = it->second;
    page.frames.erase(it);
    page.docs.erase(id);
    BrowserCore& c = page.browser->core();
    std::lock_guard<std::mutex> l(c.mu);
    for (auto f = c.frames.begin(); f != c.frames.end(); ++f)
      if (f->id == id) {
        c.frames.erase(f);
        break;
      }
  }

  // Chromium holds a document's request: on_before_browse, the request's questions, then on or off it goes.
  void OnRequest(Page& page, const Json& params) {
    Browser* b = page.browser.get();
    const std::string request = Str(params, "requestId"), network = Str(params, "networkId");
    const int64 frame = FrameId(page, Str(params, "frameId"));
    const std::wstring url = Utf8ToWide(Str(params.value("request", Json::object()), "url"));
    const bool redirect = params.contains("redirectedRequestId");
    Nav& n = page.navs[network];
    n.frame = frame;
    n.url = url;
    if (!redirect) {
      auto g = page.next_gesture.find(frame);
      if (g != page.next_gesture.end()) {
        n.gesture = n.gesture || g->second;
        page.next_gesture.erase(g);
      }
    }
    const std::string session = page.session;
    if (PageBeforeBrowse(b, frame, url, n.gesture, redirect)) {
      n.allowed = false;
      Send("Fetch.failRequest", {{"requestId", request}, {"errorReason", "Aborted"}}, session);
      return;
    }
    PageSwitchRenderer(b, frame, url);
    auto self = b->Self_();
    const int id = b->Id();
    IoThread().Post([this, self, frame, url, request, network, session, id] {
      const bool allowed = PageResourcePhase(self.get(), frame, url);
      UiThread().Post([this, self, frame, url, request, network, session, id, allowed] {
        if (over) return;
        Page* p = PageOf(id);
        if (!allowed) {
          Send("Fetch.failRequest", {{"requestId", request}, {"errorReason", "Aborted"}}, session);
          PageLoadError(self.get(), frame, url, ERR_ABORTED);
          if (p) p->navs[network].allowed = false;
          return;
        }
        if (p) p->navs[network].allowed = true;
        Send("Fetch.continueRequest", {{"requestId", request}}, session);
      });
    });
  }

  void SetLoading(Page& page, bool loading) {
    if (page.loading == loading) return;
    page.loading = loading;
    PageLoadingState(page.browser.get(), loading ? 1 : 0);
  }

  // A document of one of our navigations began in its frame. Chromium does not always report a main frame's
  // commit (Page.frameNavigated, and its first lifecycle steps) when the page changes process on the way; any
  // lifecycle step of the document then stands for the commit, the navigation's address being known.
  void OnDocumentStarted(Page& page, const std::string& cdp, const std::string& loader) {
    auto nav = page.navs.find(loader);
    if (nav == page.navs.end() || !nav->second.allowed || nav->second.committed) return;
    Json frame = {{"id", cdp}, {"loaderId", loader}, {"url", ToUtf8(nav->second.url)}};
    OnCommit(page, frame);
  }

  // A frame committed a document: its load starts (the engine's error document after a failure does not).
  void OnCommit(Page& page, const Json& frame) {
    Browser* b = page.browser.get();
    BrowserCore& c = b->core();
    const int64 id = FrameId(page, Str(frame, "id"));
    const std::string url = Str(frame, "url"), loader = Str(frame, "loaderId"), name = Str(frame, "name");
    const bool main = id == c.main_id;
    if (url == kErrorDocumentUrl) {
      page.docs.erase(id);
      return;
    }
    if (auto d = page.docs.find(id); d != page.docs.end() && d->second.loader == loader) {
      // Its start was seen already: the frame's name and final address only.
      std::lock_guard<std::mutex> l(c.mu);
      for (auto& f : c.frames)
        if (f.id == id) {
          f.url = Utf8ToWide(url);
          if (!main && !name.empty()) f.name = Utf8ToWide(name);
        }
      return;
    }
    auto nav = page.navs.find(loader);
    int status = 200;
    if (nav != page.navs.end()) {
      nav->second.committed = true;
      if (nav->second.status) status = nav->second.status;
    }
    {
      std::lock_guard<std::mutex> l(c.mu);
      if (main) {
        c.load_error = 0;
        c.failed_url.clear();
        c.history++;
        // The new document's frames come anew.
        c.frames.resize(1);
      }
      for (auto& f : c.frames)
        if (f.id == id) {
          f.url = Utf8ToWide(url);
          if (!main && !name.empty()) f.name = Utf8ToWide(name);
        }
    }
    if (main && page.screencast_stale) {
      page.screencast_stale = false;
      StartScreencast(page);
    }
    if (main) {
      for (auto it = page.frames.begin(); it != page.frames.end();)
        it = it->second == c.main_id ? std::next(it) : page.frames.erase(it);
      page.docs.clear();
      page.main_loading = true;
    }
    page.docs[id] = FrameDoc{loader, status, false};
    SetLoading(page, true);
    PageLoadStart(b, id);
    if (HWND h = c.hwnd.load()) InvalidateRect(h, nullptr, TRUE);
  }

  void OnLoaded(Page& page, const std::string& cdp, const std::string& loader) {
    auto f = page.frames.find(cdp);
    if (f == page.frames.end()) return;
    auto d = page.docs.find(f->second);
    if (d == page.docs.end() || d->second.loader != loader || d->second.ended) return;
    d->second.ended = true;
    const bool main = f->second == page.browser->core().main_id;
    PageLoadEnd(page.browser.get(), f->second, d->second.status);
    if (main) page.main_loading = false;
    if (!page.main_loading) SetLoading(page, false);
  }

  // A request failed. Its type says nothing here (a document cut off after its headers may come as "Other"):
  // only the navigations' requests are the engine's business.
  void OnFailed(Page& page, const Json& params) {
    auto it = page.navs.find(Str(params, "requestId"));
    // Not a navigation the client let through: one it cancelled, or another program's address.
    if (it == page.navs.end() || !it->second.allowed) return;
    const Nav n = it->second;
    page.navs.erase(it);
    Browser* b = page.browser.get();
    BrowserCore& c = b->core();
    std::string text = Str(params, "errorText");
    if (text.rfind("net::", 0) == 0) text.erase(0, 5);
    const int code = NetErrorCode(text);
    const bool main = n.frame == c.main_id;
    if (code == ERR_ABORTED && !n.committed) {
      // Replaced by another navigation or stopped: an aborted load, and nothing else.
      PageLoadError(b, n.frame, n.url, ERR_ABORTED);
      return;
    }
    if (code <= -200 && code > -300 && !n.committed) {
      // A certificate error: the 74 engine asks the request handler's on_certificate_error for the main frame
      // (a sub-frame's is cancelled without a question); unbound or answered 0, it cancels the request, and the
      // client hears of an aborted load only, and no error document.
      Trace("certificate_error").Add("id", c.id).Add("frame", PageFrameLabel(b, n.frame)).Add("url", n.url)
          .Add("error", code).Add("text", text);
      if (main && PageCertificateAccepted(b, n.url, code))
        Fault("a bad certificate let through on a real page: Chromium has already refused it");
      PageLoadError(b, n.frame, n.url, ERR_ABORTED);
      return;
    }
    if (!n.committed) {
      // Before anything arrived: the error, then the engine's error document's load end.
      if (main || !page.main_loading) {
        SetLoading(page, false);
        page.main_loading = main ? false : page.main_loading;
        page.loading = false;
        PageFailBeforeCommit(b, n.frame, n.url, code, text);
      } else {
        {
          std::lock_guard<std::mutex> l(c.mu);
          for (auto& f : c.frames)
            if (f.id == n.frame) f.url = Utf8ToWide(kErrorDocumentUrl);
        }
        PageLoadError(b, n.frame, n.url, code, text);
        PageLoadEnd(b, n.frame, 0);
      }
      if (main) page.docs.clear();
      return;
    }
    // After the document committed: the error, and the load end with the error as its status.
    auto d = page.docs.find(n.frame);
    if (d != page.docs.end()) d->second.ended = true;
    if (main) {
      std::lock_guard<std::mutex> l(c.mu);
      c.load_error = code;
      c.failed_url = n.url;
    }
    PageLoadError(b, n.frame, n.url, code, text);
    PageLoadEnd(b, n.frame, code);
    if (main) page.main_loading = false;
    if (!page.main_loading) SetLoading(page, false);
    if (HWND h = c.hwnd.load()) InvalidateRect(h, nullptr, TRUE);
  }

  // The page asks to go somewhere: an address of another program makes no request, so it is handled here.
  void OnRequested(Page& page, const Json& params) {
    const std::string url = Str(params, "url");
    if (EngineHandlesScheme(url)) return;
    Browser* b = page.browser.get();
    const int64 frame = FrameId(page, Str(params, "frameId"));
    const std::wstring wurl = Utf8ToWide(url);
    const bool gesture = Str(params, "reason") == "anchorClick";
    if (!PageBeforeBrowse(b, frame, wurl, gesture, false)) PageHandToOtherProgram(b, frame, wurl);
  }

  void OnTargetGone(const std::string& target) {
    waiting.erase(target);
    Page* page = ByTarget(target);
    if (!page || page->gone) return;
    page->gone = true;
    if (page->closing) return FinishUnload(page->browser->Id());
    // The page closed itself (window.close): its browser closes, its unload handlers already run.
    PageRequestClose(page->browser.get());
  }

  void OnCrashed(const std::string& target, const std::string& status) {
    Page* page = ByTarget(target);
    if (!page) return;
    page->screencast_stale = true;
    const bool oom = page->crash_oom || status == "oom";
    page->crash_oom = false;
    PageRendererCrashed(page->browser.get(), oom);
  }

  void FinishUnload(int id) {
    Page* page = PageOf(id);
    if (!page || !page->closing) return;
    page->closing = false;
    BrowserCore& c = page->browser->core();
    if (page->unload_handlers) {
      // The beforeunload round trip: the close's last callback comes later, on its own.
      std::lock_guard<std::mutex> l(c.mu);
      c.unload_delay_ms = std::max<int>(1, static_cast<int>(GetTickCount() - page->unload_started));
    }
    PageRequestClose(page->browser.get());
  }
};

// --- RealPages -----------------------------------------------------------------------------------------

namespace {
std::atomic<RealPages*> g_pages{nullptr};
}

RealPages::RealPages() : impl_(new Impl) {}
RealPages::~RealPages() = default;  // never destroyed: engine threads may still hold it

RealPages* RealPages::Get() { return g_pages.load(); }

void RealPages::Choose(const cef_settings_t& settings) {
  wchar_t exe[MAX_PATH * 2];
  const DWORD n = GetEnvironmentVariableW(L"STANDIN_CHROMIUM", exe, MAX_PATH * 2);
  if (n == 0 || n >= MAX_PATH * 2) return;
  static RealPages* pages = new RealPages();  // one engine start per process
  pages->impl_->exe = ToUtf8(std::wstring(exe, n));
  pages->impl_->folders.user_data = ToWide(&settings.user_data_path);
  pages->impl_->folders.cache = ToWide(&settings.cache_path);
  pages->impl_->over = false;
  Trace("chromium_backend").Add("exe", pages->impl_->exe);
  g_pages = pages;
}

void RealPages::ShutDown() {
  RealPages* pages = g_pages.exchange(nullptr);
  if (!pages) return;
  Impl& s = *pages->impl_;
  s.over = true;
  if (s.starter.joinable()) s.starter.join();
  std::string error;
  // A clean end: Chromium writes its cookies and goes; the shell then takes back what it laid out.
  if (s.devtools.Connected()) s.devtools.Call("Browser.close", Json::object(), {}, nullptr, &error, 5000);
  s.devtools.Close();
  s.StopDecoder();
  s.chromium.Stop(15000);
  Trace("chromium_stop");
}

void RealPages::UseCookieFolder(const std::wstring& folder) {
  {
    std::lock_guard<std::mutex> l(impl_->mu);
    if (impl_->state != Impl::State::kIdle || !impl_->folders.cookies.empty()) return;
    impl_->folders.cookies = folder;
  }
  impl_->EnsureStarted();
}

void RealPages::Attach(lzg::Ref<Browser> b) {
  Impl& s = *impl_;
  BrowserCore& c = b->core();
  Impl::Page& page = s.pages[c.id];
  page.browser = b;
  if (!c.page_target.empty()) {
    // A popup: the page its opener opened waits for it.
    auto w = s.waiting.find(c.page_target);
    if (w == s.waiting.end()) return;
    page.target = c.page_target;
    s.by_target[page.target] = c.id;
    const std::string session = w->second.session;
    s.waiting.erase(w);
    s.Bind(page, session);
    return;
  }
  if (s.Up()) {
    s.CreateTarget(page);
    return;
  }
  if (c.first_url != L"about:blank") {
    s.EnsureStarted();
  } else if (!s.start_timer) {
    // The client may still give its cookie folder: Chromium waits for it a while.
    s.start_timer = true;
    UiThread().PostDelayed(3000, [&s] {
      if (!s.over) s.EnsureStarted();
    });
  }
}

void RealPages::Navigate(Browser* b, int64 frame, const std::wstring& url, bool gesture) {
  Impl& s = *impl_;
  Impl::Page* page = s.PageOf(b->Id());
  if (!page) return;
  if (!page->ready) {
    page->queued.emplace_back(frame, url, gesture);
    if (url != L"about:blank") s.EnsureStarted();
    return;
  }
  s.Go(*page, frame, url, gesture);
}

void RealPages::Unload(Browser* b) {
  Impl& s = *impl_;
  Impl::Page* page = s.PageOf(b->Id());
  if (!page || !page->ready || page->gone) {
    PageRequestClose(b);
    return;
  }
  if (page->closing) return;
  page->closing = true;
  page->unload_started = GetTickCount();
  const int id = b->Id();
  // A page with unload handlers closes through its renderer, a round trip (the 74 engine's too, dialog or not);
  // Chromium then runs them and closes the page. One that hangs there is closed anyway.
  s.Send("Runtime.evaluate", {{"expression", "window"}}, page->session, [&s, id](const Json* r, const std::string&) {
    Impl::Page* p = s.PageOf(id);
    if (!p) return;
    const std::string object = r ? Str(r->value("result", Json::object()), "objectId") : std::string();
    auto close = [&s, id] {
      if (Impl::Page* q = s.PageOf(id)) s.Send("Page.close", Json::object(), q->session);
    };
    if (object.empty()) return close();
    s.Send("DOMDebugger.getEventListeners", {{"objectId", object}}, p->session,
           [&s, id, close](const Json* listeners, const std::string&) {
             if (Impl::Page* q = s.PageOf(id); q && listeners)
               for (const Json& l : listeners->value("listeners", Json::array()))
                 q->unload_handlers = q->unload_handlers || Str(l, "type") == "beforeunload" || Str(l, "type") == "unload";
             close();
           });
  });
  UiThread().PostDelayed(5000, [&s, id] {
    if (!s.over) s.FinishUnload(id);
  });
}

void RealPages::Closed(Browser* b) {
  Impl& s = *impl_;
  auto it = s.pages.find(b->Id());
  if (it == s.pages.end()) return;
  Impl::Page& page = it->second;
  if (!page.gone && !page.target.empty() && page.target != "?")
    s.Send("Target.closeTarget", {{"targetId", page.target}}, {});
  s.by_target.erase(page.target);
  for (auto i = s.by_session.begin(); i != s.by_session.end();)
    i = i->second == b->Id() ? s.by_session.erase(i) : std::next(i);
  s.pages.erase(it);
}

void RealPages::Crash(Browser* b, bool oom) {
  Impl::Page* page = impl_->PageOf(b->Id());
  if (!page || !page->ready || page->gone) return;
  page->crash_oom = oom;
  impl_->Send("Page.crash", Json::object(), page->session);
}

void RealPages::OpenFromPage(Browser* b, int disposition, bool gesture, const std::wstring& url) {
  Impl::Page* page = impl_->PageOf(b->Id());
  if (!page || !page->ready) return;
  // The page's script opens the address, with the user's gesture when the command says so.
  const std::string features = disposition == WOD_NEW_POPUP ? "popup" : "";
  const std::string script =
      "window.open(" + Json(ToUtf8(url)).dump() + ", '', " + Json(features).dump() + "); undefined";
  impl_->Evaluate(*page, script, gesture);
}

void RealPages::Resized(Browser* b) {
  Impl::Page* page = impl_->PageOf(b->Id());
  if (page && page->ready && !page->gone) impl_->FitToWindow(*page);
}

void RealPages::Mouse(Browser* b, UINT msg, WPARAM wp, LPARAM lp) {
  Impl::Page* page = impl_->PageOf(b->Id());
  if (!page || !page->ready || page->gone) return;
  POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  std::string type = "mouseMoved", button = "none";
  int clicks = 0, dx = 0, dy = 0;
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
      page->clicks = 1;
      [[fallthrough]];
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
      if (msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK) page->clicks = 2;
      type = "mousePressed";
      clicks = page->clicks;
      break;
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP:
      type = "mouseReleased";
      clicks = page->clicks;
      break;
    case WM_MOUSEWHEEL: case WM_MOUSEHWHEEL:
      // Wheel messages carry screen coordinates; one notch up scrolls the page up.
      type = "mouseWheel";
      if (HWND h = b->core().hwnd.load()) ScreenToClient(h, &pt);
      (msg == WM_MOUSEWHEEL ? dy : dx) = (msg == WM_MOUSEWHEEL ? -1 : 1) * GET_WHEEL_DELTA_WPARAM(wp);
      break;
    default:
      break;
  }
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_LBUTTONUP: button = "left"; break;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: case WM_RBUTTONUP: button = "right"; break;
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_MBUTTONUP: button = "middle"; break;
    default: break;
  }
  const WPARAM keys = msg == WM_MOUSEWHEEL || msg == WM_MOUSEHWHEEL ? GET_KEYSTATE_WPARAM(wp) : wp;
  const int buttons = ((keys & MK_LBUTTON) ? 1 : 0) | ((keys & MK_RBUTTON) ? 2 : 0) | ((keys & MK_MBUTTON) ? 4 : 0);
  const int modifiers = ((keys & MK_CONTROL) ? 2 : 0) | ((keys & MK_SHIFT) ? 8 : 0) |
                        ((GetKeyState(VK_MENU) & 0x8000) ? 1 : 0);
  Json params = {{"type", type}, {"x", pt.x}, {"y", pt.y}, {"modifiers", modifiers}, {"button", button},
                 {"buttons", buttons}, {"clickCount", clicks}};
  if (type == "mouseWheel") {
    params["deltaX"] = dx;
    params["deltaY"] = dy;
  }
  impl_->SendMouse(*page, params);
}

void RealPages::Key(Browser* b, const MSG& msg, uint32 modifiers) {
  Impl::Page* page = impl_->PageOf(b->Id());
  if (!page) {
    PageKeyAnswered(b, msg, modifiers, false);
    return;
  }
  page->keys.push_back(Impl::Page::Key{msg, modifiers});
  impl_->NextKey(b->Id());
}

void RealPages::Text(Browser* b, const std::wstring& text, bool composing, int cursor) {
  Impl::Page* page = impl_->PageOf(b->Id());
  if (!page || !page->ready || page->gone) return;
  if (composing)
    impl_->Send("Input.imeSetComposition",
                {{"text", ToUtf8(text)}, {"selectionStart", cursor}, {"selectionEnd", cursor}}, page->session);
  else if (!text.empty())
    impl_->Send("Input.insertText", {{"text", ToUtf8(text)}}, page->session);
}

void RealPages::Click(Browser* b, const std::string& element) {
  Impl::Page* page = impl_->PageOf(b->Id());
  if (!page || !page->ready) return;
  const std::string script = "document.getElementById(" + Json(element).dump() + ").click(); undefined";
  impl_->Evaluate(*page, script, true);
}

}  // namespace standin
