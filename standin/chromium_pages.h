// Real pages: the stand-in's second page backend. With STANDIN_CHROMIUM=<Linux path of a Chromium executable> in
// the browser process's environment when the engine starts, each browser's page is a page target of one Chromium
// of the browser process's own (chromium_process.h), driven over its DevTools protocol (devtools_client.h). The
// engine layer stays as it is (threads, counts, wrappers, windows, sub-processes, faults, trace); what the page
// does reaches the client through page_events.h, in the 74 engine's order. Without the variable the stand-in
// paints its page as before.
//
// Threads: protocol events arrive on the protocol client's thread and are handed to the engine's UI thread, where
// all of a page's state lives and every callback is made; the IO thread answers the request questions. Chromium
// starts on a thread of its own, once the first page needs it (see Attach).
#pragma once

#include <string>

#include "standin/engine.h"

namespace standin {

class RealPages {
 public:
  // The backend, when the engine runs with it; null otherwise (the painted page). Any thread.
  static RealPages* Get();
  // cef_initialize: chooses the backend when STANDIN_CHROMIUM is set, with the engine's storage folders.
  static void Choose(const cef_settings_t& settings);
  // cef_shutdown, after every browser has gone: Chromium ends (cleanly: its cookies are written), and with it the
  // backend.
  static void ShutDown();

  // The global cookie manager's storage folder (any thread). Chromium keeps its cookie database there; the first
  // folder given before Chromium starts is the one (Chromium starts then).
  void UseCookieFolder(const std::wstring& folder);

  // UI thread. A browser's window exists and on_after_created has come: its page (a new page target of the
  // browser's size loading its first address, or the popup's page that waits for it) follows once Chromium is up.
  // Chromium starts at the first cookie folder, the first address other than about:blank, or 3 s after the first
  // browser, whichever comes first: its cookie database must be in the client's folder before it starts.
  void Attach(lzg::Ref<Browser> b);
  // UI thread. The engine navigates a frame (load_url, reload, a page command). The page's own navigations reach
  // the client from Chromium's events.
  void Navigate(Browser* b, int64 frame, const std::wstring& url, bool gesture);
  // UI thread. A close of the browser: the page's unload handlers (beforeunload) run, then PageRequestClose.
  void Unload(Browser* b);
  // UI thread. The browser has closed: its page target goes.
  void Closed(Browser* b);
  // UI thread, page commands: the page's renderer crashes; the page opens an address with window.open.
  void Crash(Browser* b, bool oom);
  void OpenFromPage(Browser* b, int disposition, bool gesture, const std::wstring& url);
  // UI thread, page command: the element with that id is clicked, with the player's gesture.
  void Click(Browser* b, const std::string& element);

  // UI thread. The browser window's size changed: the page lays out again at it.
  void Resized(Browser* b);
  // UI thread. The player's mouse in the browser window (its mouse message).
  void Mouse(Browser* b, UINT msg, WPARAM wp, LPARAM lp);
  // UI thread. A key that on_pre_key_event left to the page; PageKeyAnswered follows with the page's answer, keys
  // in the order they came.
  void Key(Browser* b, const MSG& msg, uint32 modifiers);
  // UI thread. Text from the input method: its result (inserted), or the composition under way.
  void Text(Browser* b, const std::wstring& text, bool composing, int cursor);

  struct Impl;

 private:
  RealPages();
  ~RealPages();
  Impl* impl_;
};

}  // namespace standin
