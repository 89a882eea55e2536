// Chromium processes seen from a test under Wine: they are Linux processes, read from /proc through Wine's Z:
// drive. A test that ran a Chromium checks with these that none of its Chromium processes is left.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/test_util.h"

namespace testutil {

// The command line of Linux process `pid` ("" when gone), arguments separated by spaces.
inline std::string LinuxCommandLine(const std::wstring& pid) {
  HANDLE h = CreateFileW((L"Z:\\proc\\" + pid + L"\\cmdline").c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string out;
  char buf[4096];
  DWORD n = 0;
  // /proc files have no size: read to the end.
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.append(buf, n);
  CloseHandle(h);
  for (char& c : out)
    if (c == '\0') c = ' ';
  return out;
}

// The Linux processes with DevTools on a port (a Chromium of the stand-in, or a helper of it) whose command line
// also holds `needle`, as "<pid> <command line>".
inline std::vector<std::string> ChromiumProcesses(const std::string& needle) {
  std::vector<std::string> out;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(L"Z:\\proc\\*", &fd);
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::wstring name = fd.cFileName;
    if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    const std::string line = LinuxCommandLine(name);
    if (line.find("--remote-debugging") != std::string::npos && line.find(needle) != std::string::npos)
      out.push_back(ToUtf8(name) + " " + line);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return out;
}

// Waits up to `ms` until no such process is left; those still there then.
inline std::vector<std::string> ChromiumProcessesLeft(const std::string& needle, DWORD ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    std::vector<std::string> left = ChromiumProcesses(needle);
    if (left.empty() || GetTickCount() - start >= ms) return left;
    Sleep(100);
  }
}

}  // namespace testutil
