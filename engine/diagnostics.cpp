#include "engine/diagnostics.h"

#include <windows.h>

#include <mutex>
#include <shared_mutex>

#include "base/guarded.h"
#include "base/log.h"
#include "base/text.h"
#include "base/utf8.h"
#include "engine/cef_library.h"

namespace lzg {
namespace {

// The file argument of our lines in the engine's log.
const char kLogSource[] = "lzg_engine";
// The engine's own scale, not cef_log_severity_t: 2 is an error.
constexpr int kEngineLogError = 2;

// Lines to the engine's log share it; closing takes it alone.
std::shared_mutex g_engine_log_mu;
bool g_engine_log_open = false;

}  // namespace

void OpenEngineLog() {
  std::unique_lock<std::shared_mutex> l(g_engine_log_mu);
  g_engine_log_open = true;
}

void CloseEngineLog() {
  std::unique_lock<std::shared_mutex> l(g_engine_log_mu);
  g_engine_log_open = false;
}

void OutputDebugMessage(const std::wstring& text) {
  try {
    OutputDebugStringW(text.c_str());
    log::Write(text);
    const std::string message = WideToAnsi(text);
    if (message.empty()) return;
    std::shared_lock<std::shared_mutex> l(g_engine_log_mu);
    if (g_engine_log_open && g_cef.cef_log) g_cef.cef_log(kLogSource, 1, kEngineLogError, message.c_str());
  } catch (...) {
    // The reporting path itself must never fail its caller.
  }
}

void ReportFailure(const std::wstring& operation, const std::wstring& message) {
  OutputDebugMessage(operation + L" error : " + message);
}

// A failure must never cross into the engine: it is reported, and the callback gives its neutral answer.
void ReportCallbackFailure(const char* operation, const char* message) noexcept {
  try {
    ReportFailure(FromUtf8(operation ? operation : ""), FromUtf8(message ? message : ""));
  } catch (...) {
  }
}

}  // namespace lzg
