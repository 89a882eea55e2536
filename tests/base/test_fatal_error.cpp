// The client's own fatal errors reach a crash handler: std::terminate and abort() in a child process of this test,
// which installs an unhandled-exception filter as the engine's crash handler does, become a non-continuable
// exception that the filter sees; without the hand-over, abort() ends the process with no exception at all.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fatal_error.h"
#include "tests/support/test_util.h"

namespace {

// ---- the child: one fatal error ----

std::wstring g_report;

// What the crash handler would put in a dump: the exception's code, its flags and its parameter.
LONG WINAPI RecordException(EXCEPTION_POINTERS* pointers) {
  const EXCEPTION_RECORD& r = *pointers->ExceptionRecord;
  const std::string text = std::to_string(r.ExceptionCode) + " " + std::to_string(r.ExceptionFlags) + " " +
                           (r.NumberParameters ? std::to_string(r.ExceptionInformation[0]) : std::string("-"));
  testutil::WriteBytes(g_report, text);
  return EXCEPTION_EXECUTE_HANDLER;
}

void Escape() noexcept(false) { throw std::runtime_error("escaped"); }
void BreakNoexcept() noexcept { Escape(); }

int RunFatalError(const std::wstring& kind, bool handed_over, const std::wstring& report) {
  g_report = report;
  SetUnhandledExceptionFilter(&RecordException);
  if (handed_over) lzg::HandFatalErrorsToCrashHandler();
  if (kind == L"terminate") std::terminate();
  if (kind == L"abort") std::abort();
  if (kind == L"noexcept") BreakNoexcept();
  if (kind == L"uncaught") Escape();
  return 0;
}

// ---- the test side ----

struct Outcome {
  DWORD exit_code = 0;
  std::string seen;  // what the filter recorded; empty when it never ran
};

Outcome RunChild(const std::wstring& kind, bool handed_over) {
  testutil::TempDir dir;
  const std::wstring report = dir / L"exception.txt";
  const std::wstring self = testutil::SelfPath();
  std::wstring cmd =
      L"\"" + self + L"\" --fatal " + kind + (handed_over ? L" handed" : L" bare") + L" \"" + report + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  Outcome out;
  if (!CreateProcessW(self.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ADD_FAILURE() << "the child did not start";
    return out;
  }
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
  GetExitCodeProcess(pi.hProcess, &out.exit_code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  testutil::ReadBytes(report, out.seen);
  return out;
}

TEST(FatalError, TerminateAndAbortBecomeANonContinuableExceptionTheCrashHandlerSees) {
  struct Case {
    const wchar_t* kind;
    ULONG_PTR which;
  } cases[] = {{L"terminate", lzg::kFatalTerminate},
               {L"noexcept", lzg::kFatalTerminate},
               {L"uncaught", lzg::kFatalTerminate},
               {L"abort", lzg::kFatalAbort}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testutil::ToUtf8(c.kind));
    const Outcome o = RunChild(c.kind, true);
    EXPECT_EQ(o.seen, std::to_string(lzg::kFatalErrorException) + " " + std::to_string(EXCEPTION_NONCONTINUABLE) +
                          " " + std::to_string(c.which));
    EXPECT_EQ(o.exit_code, lzg::kFatalErrorException);
  }
}

// The failure this guards against: the C runtime's own abort leaves the process without any exception.
TEST(FatalError, WithoutTheHandOverAbortLeavesNoException) {
  const Outcome o = RunChild(L"abort", false);
  EXPECT_EQ(o.seen, "");
  EXPECT_EQ(o.exit_code, 3u);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 5 && std::wstring(argv[1]) == L"--fatal")
    return RunFatalError(argv[2], std::wstring(argv[3]) == L"handed", argv[4]);
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(testutil::ToUtf8(argv[i]));
  std::vector<char*> pointers;
  for (std::string& a : args) pointers.push_back(a.data());
  int narrow_argc = argc;
  testing::InitGoogleTest(&narrow_argc, pointers.data());
  return RUN_ALL_TESTS();
}
