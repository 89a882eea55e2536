// The client's diagnostics: every failure caught at the engine boundary, every start-up problem and every
// recovery step goes to the debugger output, the client's log and, while the engine's log is open, to that too.
// Any thread.
#pragma once

#include <string>

namespace lzg {

void OutputDebugMessage(const std::wstring& text);

// The engine's log takes our lines only while the engine object exists with the library it bound itself: the
// object opens it then, and closes it as its teardown begins (or as a sub-process's role has ended), before any
// call that takes the engine down. During cef_shutdown and after it, a call into the engine is undefined. Closing
// waits for a line under way on another thread.
void OpenEngineLog();
void CloseEngineLog();

// Writes operation + " error : " + message.
void ReportFailure(const std::wstring& operation, const std::wstring& message);

}  // namespace lzg
