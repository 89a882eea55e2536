// The tests' own small site (tests/site: a canvas game page and its links, and servers that fail in each way a
// game server can), served on loopback by a Linux program that a test starts under Wine for as long as it needs
// it. The build copies tests/site beside the test executables.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_util.h"
#include "tests/support/wait.h"

namespace testutil {

// The Linux path of a Windows path (Wine's kernel32 export); empty outside Wine.
inline std::string UnixPathOf(const std::wstring& path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  const auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  char* unix_path = to_unix ? to_unix(path.c_str()) : nullptr;
  if (!unix_path) return {};
  std::string out = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return out;
}

// The Chromium the stand-in runs real pages on: STANDIN_CHROMIUM's value for the client's environment.
inline std::wstring ChromiumForTests() { return L"STANDIN_CHROMIUM=/usr/bin/chromium-headless-shell"; }

class TestSite {
 public:
  // Starts the servers and waits until they listen; Started() says whether they do.
  TestSite() {
    const std::wstring site = SelfDir() + L"site\\";
    const std::wstring cmd = L"/usr/bin/python3 \"" + FromUtf8(UnixPathOf(site + L"site_server.py")) +
                             L"\" --control \"" + FromUtf8(UnixPathOf(control_.Path())) + L"\" --pages \"" +
                             FromUtf8(UnixPathOf(site + L"pages")) + L"\" --cert \"" +
                             FromUtf8(UnixPathOf(site + L"selfsigned.pem")) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring line = cmd;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
      return;
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    WaitUntil([&] { return Exists(control_.File(L"running")); }, 20000);
    std::string text;
    ReadBytes(control_.File(L"ports"), text);
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t nl = text.find('\n', pos);
      const std::string line8 = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
      const size_t sp = line8.find(' ');
      if (sp != std::string::npos) ports_[line8.substr(0, sp)] = std::atoi(line8.c_str() + sp + 1);
      if (nl == std::string::npos) break;
      pos = nl + 1;
    }
  }
  // Stops the servers and waits for their end.
  ~TestSite() {
    WriteBytes(control_.File(L"stop"), "1");
    WaitUntil([&] { return !Exists(control_.File(L"running")); }, 10000);
  }
  TestSite(const TestSite&) = delete;
  TestSite& operator=(const TestSite&) = delete;

  bool Started() const { return ports_.count("site") && ports_.count("late"); }
  int Port(const std::string& server) const {
    auto it = ports_.find(server);
    return it == ports_.end() ? 0 : it->second;
  }
  // "http://127.0.0.1:<port><path>" of a server ("https://" for the TLS one); `host` names the site another way.
  std::string Url(const std::string& server, const std::string& path = "/", const std::string& host = "127.0.0.1") const {
    return std::string(server == "tls" ? "https://" : "http://") + host + ":" + std::to_string(Port(server)) + path;
  }
  // The late server starts to listen.
  void BringLateUp() const { WriteBytes(control_.File(L"late-up"), "1"); }
  // Every request the site served, as "<path>\t<Cookie header>", oldest first.
  std::vector<std::string> Requests() const {
    std::string text;
    ReadBytes(control_.File(L"requests"), text);
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t nl = text.find('\n', pos);
      if (nl == std::string::npos) break;
      out.push_back(text.substr(pos, nl - pos));
      pos = nl + 1;
    }
    return out;
  }

 private:
  TempDir control_;
  std::map<std::string, int> ports_;
};

}  // namespace testutil
