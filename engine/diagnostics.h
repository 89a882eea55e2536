// The engine's log as a further receiver of the client's diagnostics (base/debug_output.h). Any thread.
#pragma once

#include "base/debug_output.h"

namespace lzg {

// The engine's log takes our lines only while the engine object exists with the library it bound itself: the
// object opens it then, and closes it as its teardown begins (or as a sub-process's role has ended), before any
// call that takes the engine down. During cef_shutdown and after it, a call into the engine is undefined. Closing
// waits for a line under way on another thread.
void OpenEngineLog();
void CloseEngineLog();

}  // namespace lzg
