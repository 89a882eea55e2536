// The front door of the client's diagnostics: every failure caught at the engine boundary, every start-up problem
// and every recovery step goes to the debugger output, the client's log and, while one is open, to a further log
// (the engine's). Any thread.
#pragma once

#include <string>

namespace lzg {

void OutputDebugMessage(const std::wstring& text);

// Writes operation + " error : " + message.
void ReportFailure(const std::wstring& operation, const std::wstring& message);

// A further log that takes every message from now on (null: none). Clearing it waits for a line under way on
// another thread, so the log may close right after.
using DebugMessageSink = void (*)(const std::wstring& text);
void SetDebugMessageSink(DebugMessageSink sink);

}  // namespace lzg
