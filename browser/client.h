// The client and handler objects the browser host hands to the engine. Each is a bridged engine struct
// (engine/bridge.h), reference-counted and shared by the host and the engine, with only the members bound that
// the client answers: for a null member the engine gives its own default. Every handler has one shape: it turns
// the engine's arguments into values, calls one ClientEvents operation of the host and turns the answer back.
// After Detach they answer every callback with the engine's default (popups excepted: those are cancelled) and
// reach nothing. Callbacks arrive on the engine's UI thread, except can_get_cookies (IO thread).
#pragma once

#include <windows.h>

#include <string>

#include "engine/bridge.h"
#include "engine/cef_capi.h"

namespace lzg {

// The answer before the page sees a key: taken here, or marked as a shortcut that OnKeyEvent handles.
struct PreKeyAnswer {
  bool handled = false;
  bool is_shortcut = false;
};

// What the handler objects report to the browser host: one operation per engine callback the client answers.
// The host implements it; handler objects hold it without owning it. Called on the engine's UI thread; counted
// arguments (browser, frame, request) are borrowed for the call: the handler object owns the engine's reference
// and releases it afterwards.
class ClientEvents {
 public:
  // ---- life span ----
  // True cancels the popup.
  virtual bool OnBeforePopup(cef_browser_t* browser, const std::wstring& target_url,
                             cef_window_open_disposition_t disposition) = 0;
  virtual void OnAfterCreated(cef_browser_t* browser) = 0;
  // True: the engine waits for the browser's window to go.
  virtual bool DoClose(cef_browser_t* browser) = 0;
  virtual void OnBeforeClose(cef_browser_t* browser) = 0;

  // ---- keyboard ----
  virtual PreKeyAnswer OnPreKeyEvent(cef_browser_t* browser, const cef_key_event_t& event, const MSG* os_event,
                                     bool is_shortcut) = 0;
  // True: handled, no default processing.
  virtual bool OnKeyEvent(cef_browser_t* browser, const cef_key_event_t& event, const MSG* os_event) = 0;

  // ---- load ----
  virtual void OnLoadEnd(cef_browser_t* browser, cef_frame_t* frame, int http_status) = 0;
  virtual void OnLoadError(cef_browser_t* browser, cef_frame_t* frame, cef_errorcode_t error,
                           const std::wstring& error_text, const std::wstring& failed_url) = 0;

  // ---- request ----
  // True cancels the navigation.
  virtual bool OnBeforeBrowse(cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request,
                              bool user_gesture) = 0;
  // A modified click asked for a new tab or window; true drops it, false loads it in place.
  virtual bool OnOpenUrlFromTab(cef_browser_t* browser, const std::wstring& target_url,
                                cef_window_open_disposition_t disposition) = 0;
  // A main frame's server certificate was refused (the engine asks only for a main frame); the request is
  // cancelled whatever the host does.
  virtual void OnCertificateError(cef_browser_t* browser, cef_errorcode_t cert_error,
                                  const std::wstring& request_url) = 0;
  virtual void OnRenderProcessTerminated(cef_browser_t* browser, cef_termination_status_t status) = 0;

 protected:
  ~ClientEvents() = default;
};

// The non-owning link from a handler object to the host. A callback holds it for its duration, so that clearing
// the link (the host going away on the main thread) waits for a callback that is running on an engine thread.
// Reentrant on one thread: the host clears links from inside its own callbacks.
class EventsLink {
 public:
  explicit EventsLink(ClientEvents* events) noexcept : events_(events) { InitializeCriticalSection(&lock_); }
  ~EventsLink() { DeleteCriticalSection(&lock_); }
  EventsLink(const EventsLink&) = delete;
  EventsLink& operator=(const EventsLink&) = delete;

  void Clear() noexcept {
    EnterCriticalSection(&lock_);
    events_ = nullptr;
    LeaveCriticalSection(&lock_);
  }
  // Runs f(events) while linked; false when the link is cleared.
  template <class F>
  bool With(F&& f) {
    struct Hold {
      CRITICAL_SECTION* cs;
      ~Hold() { LeaveCriticalSection(cs); }
    } hold{&lock_};
    EnterCriticalSection(&lock_);
    if (!events_) return false;
    f(*events_);
    return true;
  }

 private:
  CRITICAL_SECTION lock_;
  ClientEvents* events_;
};

// The shape every handler object shares: its engine struct, and the link to the host that it reports to.
template <class Struct, class Self>
class ClientHandler : public CefObject<Struct, Self> {
 public:
  explicit ClientHandler(ClientEvents* events) : events_(events) {}
  void Detach() { events_.Clear(); }

 protected:
  EventsLink events_;
};

class LifeSpanHandler : public ClientHandler<cef_life_span_handler_t, LifeSpanHandler> {
  using Self = LifeSpanHandler;

 public:
  explicit LifeSpanHandler(ClientEvents* events);
  int OnBeforePopup(cef_browser_t* browser, cef_frame_t* frame, const cef_string_t* target_url,
                    const cef_string_t* target_frame_name, cef_window_open_disposition_t target_disposition,
                    int user_gesture, const cef_popup_features_t* popup_features, cef_window_info_t* window_info,
                    cef_client_t** client, cef_browser_settings_t* settings, int* no_javascript_access);
  void OnAfterCreated(cef_browser_t* browser);
  int DoClose(cef_browser_t* browser);
  void OnBeforeClose(cef_browser_t* browser);
};

class KeyboardHandler : public ClientHandler<cef_keyboard_handler_t, KeyboardHandler> {
  using Self = KeyboardHandler;

 public:
  explicit KeyboardHandler(ClientEvents* events);
  int OnPreKeyEvent(cef_browser_t* browser, const cef_key_event_t* event, cef_event_handle_t os_event,
                    int* is_keyboard_shortcut);
  int OnKeyEvent(cef_browser_t* browser, const cef_key_event_t* event, cef_event_handle_t os_event);
};

class LoadHandler : public ClientHandler<cef_load_handler_t, LoadHandler> {
  using Self = LoadHandler;

 public:
  explicit LoadHandler(ClientEvents* events);
  void OnLoadEnd(cef_browser_t* browser, cef_frame_t* frame, int http_status);
  void OnLoadError(cef_browser_t* browser, cef_frame_t* frame, cef_errorcode_t error, const cef_string_t* error_text,
                   const cef_string_t* failed_url);
};

class RequestHandler : public ClientHandler<cef_request_handler_t, RequestHandler> {
  using Self = RequestHandler;

 public:
  explicit RequestHandler(ClientEvents* events);
  int OnBeforeBrowse(cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request, int user_gesture,
                     int is_redirect);
  int OnOpenUrlFromTab(cef_browser_t* browser, cef_frame_t* frame, const cef_string_t* target_url,
                       cef_window_open_disposition_t target_disposition, int user_gesture);
  // A null member here would block every cookie: the engine's default for it is "no".
  int CanGetCookies(cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request);
  int CanSetCookie(cef_browser_t* browser, cef_frame_t* frame, cef_request_t* request, const cef_cookie_t* cookie);
  // Always 0: the request is cancelled, a bad certificate never let through. Unbound, the engine would cancel it
  // too, but silently (only a load error -3, which is also every cancelled load's).
  int OnCertificateError(cef_browser_t* browser, cef_errorcode_t cert_error, const cef_string_t* request_url,
                         cef_sslinfo_t* ssl_info, cef_request_callback_t* callback);
  void OnRenderProcessTerminated(cef_browser_t* browser, cef_termination_status_t status);
};

// The browser's cef_client_t: hands the engine its four handler objects, each with a new reference.
class Client : public CefObject<cef_client_t, Client> {
  using Self = Client;

 public:
  explicit Client(ClientEvents* events);
  // Detaches every handler object from the host.
  void Detach();

  cef_life_span_handler_t* GetLifeSpanHandler() { return life_span_->ToCef(); }
  cef_keyboard_handler_t* GetKeyboardHandler() { return keyboard_->ToCef(); }
  cef_load_handler_t* GetLoadHandler() { return load_->ToCef(); }
  cef_request_handler_t* GetRequestHandler() { return request_->ToCef(); }

 private:
  Ref<LifeSpanHandler> life_span_;
  Ref<KeyboardHandler> keyboard_;
  Ref<LoadHandler> load_;
  Ref<RequestHandler> request_;
};

}  // namespace lzg
