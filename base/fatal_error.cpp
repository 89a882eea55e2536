#include "base/fatal_error.h"

#include <csignal>
#include <exception>

namespace lzg {
namespace {

[[noreturn]] void RaiseFatalError(ULONG_PTR which) {
  const ULONG_PTR arguments[1] = {which};
  RaiseException(kFatalErrorException, EXCEPTION_NONCONTINUABLE, 1, arguments);
  // Never reached: a handler that asks to go on gets STATUS_NONCONTINUABLE_EXCEPTION instead.
  TerminateProcess(GetCurrentProcess(), kFatalErrorException);
  for (;;) Sleep(INFINITE);
}

void OnTerminate() { RaiseFatalError(kFatalTerminate); }

// abort() raises SIGABRT before it ends the process with code 3; the handler does not return.
void OnAbortSignal(int) { RaiseFatalError(kFatalAbort); }

}  // namespace

void HandFatalErrorsToCrashHandler() {
  std::set_terminate(&OnTerminate);
  std::signal(SIGABRT, &OnAbortSignal);
}

}  // namespace lzg
