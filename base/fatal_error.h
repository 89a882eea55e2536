// The client's own fatal errors as crashes: std::terminate (an exception that escaped, a noexcept broken) and
// abort() end the process by default without an exception, so a crash handler (the engine's, with crash dumps
// on) never sees them and no dump is written. Handed over, each becomes a non-continuable exception of its own
// code, which reaches the process's unhandled-exception filter like an access violation.
#pragma once

#include <windows.h>

namespace lzg {

// The exception a fatal error is raised as (a customer code: bit 29 set; "LZG" in its low bytes). Its one
// parameter says which: kFatalTerminate or kFatalAbort.
constexpr DWORD kFatalErrorException = 0xE04C5A47;
constexpr ULONG_PTR kFatalTerminate = 1;
constexpr ULONG_PTR kFatalAbort = 2;

// For the whole process, first thing in every process of the client (engine sub-processes too): std::terminate
// and the C runtime's abort() raise kFatalErrorException. The client's log keeps what it had: a start line with
// no end line.
void HandFatalErrorsToCrashHandler();

}  // namespace lzg
