// What a page does to the engine's client, in the engine's words, for a page backend other than the painted one
// (browser.cpp, which defines these): each call makes the callbacks, the trace lines and the bookkeeping that
// the painted page makes for the same step, on the thread the engine makes them on. `frame` is the engine's frame
// identifier (the main frame's is the browser's main_id).
#pragma once

#include <string>

#include "standin/engine.h"

namespace standin {

// UI thread. on_before_browse for a navigation of `frame` (a redirect's next address with `redirect`); true when
// the client cancelled it, which then has been reported as an aborted load of that frame.
bool PageBeforeBrowse(Browser* b, int64 frame, const std::wstring& url, bool gesture, bool redirect);
// UI thread. The engine's renderer sub-processes for a navigation of `frame` that goes ahead: a main frame that
// goes to another site, or a page after a crash, gets a new renderer.
void PageSwitchRenderer(Browser* b, int64 frame, const std::wstring& url);
// IO thread. The request's network questions (on_before_resource_load, get_resource_handler, can_get_cookies);
// false when the client cancelled the request.
bool PageResourcePhase(Browser* b, int64 frame, const std::wstring& url);
// UI thread, the load handler's calls. An empty `text` is the engine's own text for `error`.
void PageLoadingState(Browser* b, int loading);
void PageLoadStart(Browser* b, int64 frame);
void PageLoadEnd(Browser* b, int64 frame, int status);
void PageLoadError(Browser* b, int64 frame, const std::wstring& url, int error, const std::string& text = {});
// UI thread. A main-frame certificate error: the request handler's on_certificate_error, as the engine asks it;
// true when the client let the bad certificate through (answered 1 and called cont(1)).
bool PageCertificateAccepted(Browser* b, const std::wstring& url, int error);
// UI thread. A load of `frame` failed before anything arrived: the error, then the engine's error document's load
// end, in the frame's loading state.
void PageFailBeforeCommit(Browser* b, int64 frame, const std::wstring& url, int error, const std::string& text = {});
// UI thread. A navigation of `frame` to another program's scheme: on_protocol_execution, then its failure.
void PageHandToOtherProgram(Browser* b, int64 frame, const std::wstring& url);
// UI thread. The page closes its browser (its unload handlers have run): do_close and what follows.
void PageRequestClose(Browser* b);
// UI thread. The page's renderer ended (`oom`: out of memory): the client hears of it as the engine reports it.
void PageRendererCrashed(Browser* b, bool oom);
// UI thread. The page opens `url`: on_before_popup, then (not cancelled) a popup browser whose page is `target`.
// False when the client cancelled it.
bool PageOpenPopup(Browser* b, int disposition, bool gesture, const std::wstring& url, const std::string& target);
// UI thread. A link clicked with Ctrl, Shift or the middle button: on_open_urlfrom_tab with the disposition, then
// (not handled) the address loads in place.
void PageOpenUrlFromTab(Browser* b, int disposition, bool gesture, const std::wstring& url);
// UI thread. The page has answered a key that on_pre_key_event left to it (`consumed`: a script prevented its
// default): on_key_event when it did not, and then, unhandled, the window's default processing of the message.
void PageKeyAnswered(Browser* b, const MSG& msg, uint32 modifiers, bool consumed);
// The frame's name in the trace ("main" for the main frame).
std::string PageFrameLabel(Browser* b, int64 frame);

}  // namespace standin
