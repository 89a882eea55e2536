#include "base/debug_output.h"

#include <windows.h>

#include <mutex>
#include <shared_mutex>

#include "base/log.h"

namespace lzg {
namespace {

// Lines to the further log share it; changing it takes it alone.
std::shared_mutex g_sink_mu;
DebugMessageSink g_sink = nullptr;

}  // namespace

void OutputDebugMessage(const std::wstring& text) {
  try {
    OutputDebugStringW(text.c_str());
    log::Write(text);
    std::shared_lock<std::shared_mutex> l(g_sink_mu);
    if (g_sink) g_sink(text);
  } catch (...) {
    // The reporting path itself must never fail its caller.
  }
}

void ReportFailure(const std::wstring& operation, const std::wstring& message) {
  OutputDebugMessage(operation + L" error : " + message);
}

void SetDebugMessageSink(DebugMessageSink sink) {
  std::unique_lock<std::shared_mutex> l(g_sink_mu);
  g_sink = sink;
}

}  // namespace lzg
