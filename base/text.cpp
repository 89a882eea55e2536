/*
 * Converts between wide text and the ANSI code page in two calls, one to measure and one to fill,
 * and turns a system error code into text for a log line.
 */
#include "base/text.h"

#include <windows.h>

namespace lzg {

std::string WideToAnsi(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int n =
      WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  // If the measuring call fails, the result is empty text rather than an error.
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring AnsiToWide(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::wstring SystemErrorText(unsigned long code) {
  std::wstring text = L"error " + std::to_wstring(code);
  wchar_t* message = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  // If the system has no text for the code, only "error <code>" remains.
  if (n && message) {
    std::wstring said(message, n);
    while (!said.empty() && static_cast<unsigned>(said.back()) <= 32) said.pop_back();
    if (!said.empty()) text += L": " + said;
  }
  // FormatMessageW allocated this buffer, so LocalFree releases it.
  if (message) LocalFree(message);
  return text;
}

}  // namespace lzg
