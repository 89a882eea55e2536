// Small helpers shared by the engine tests: temporary folders, files, the text
// this process sends to the debugger output, and the error box a process shows.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

#include "tests/support/error_box.h"
#include "tests/support/test_util.h"

namespace enginetest {

// A fresh folder under %TEMP%, removed with everything in it at the end.
using TempDir = testutil::TempDir;

inline void WriteFile(const std::wstring& path, const std::string& content = "x") {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(std::filesystem::path(path), std::ios::binary) << content;
}

// Captures what OutputDebugString sends while no debugger is attached: the
// system raises a continuable exception carrying the text, which a vectored
// handler sees before it is swallowed.
class DebugOutputCapture {
 public:
  DebugOutputCapture() {
    std::lock_guard<std::mutex> lock(Mutex());
    Text().clear();
    handler_ = AddVectoredExceptionHandler(1, &Handler);
  }
  ~DebugOutputCapture() { RemoveVectoredExceptionHandler(handler_); }
  std::wstring text() const {
    std::lock_guard<std::mutex> lock(Mutex());
    return Text();
  }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  static std::wstring& Text() {
    static std::wstring t;
    return t;
  }
  static LONG CALLBACK Handler(EXCEPTION_POINTERS* e) {
    const EXCEPTION_RECORD* r = e->ExceptionRecord;
    if (r->NumberParameters < 2) return EXCEPTION_CONTINUE_SEARCH;
    std::wstring piece;
    if (r->ExceptionCode == 0x4001000A) {  // wide text
      piece = reinterpret_cast<const wchar_t*>(r->ExceptionInformation[1]);
    } else if (r->ExceptionCode == 0x40010006) {  // ANSI text, in the system code page
      const char* s = reinterpret_cast<const char*>(r->ExceptionInformation[1]);
      int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
      if (n > 1) {
        piece.resize(n - 1);
        MultiByteToWideChar(CP_ACP, 0, s, -1, piece.data(), n);
      }
    } else {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    std::lock_guard<std::mutex> lock(Mutex());
    Text() += piece + L"\n";
    return EXCEPTION_CONTINUE_SEARCH;
  }
  void* handler_ = nullptr;
};

// The "Error" box of a process: tests/support/error_box.h.
using testutil::AnswerErrorBox;
using testutil::ErrorBox;

}  // namespace enginetest
