// The browser process's own Chromium (a Linux program, started through Wine) and the folders it keeps its data
// in. Chromium runs under a small shell that watches this process: when it ends, however it ends, the shell ends
// Chromium, so no Chromium outlives the browser process that started it. The shell also lays out the storage
// before Chromium starts and takes back what it laid out after Chromium's end.
#pragma once

#include <windows.h>

#include <string>

namespace standin {

// The Linux path of a Windows path (Wine's kernel32 export `wine_get_unix_file_name`); empty outside Wine or for
// a path Wine cannot map.
std::string UnixPath(const std::wstring& windows_path);

class ChromiumProcess {
 public:
  // The client's storage folders (Windows paths, empty: none given).
  struct Folders {
    std::wstring user_data;  // Chromium's user-data folder (its profile); a temporary one when empty
    std::wstring cache;      // its disk cache
    std::wstring cookies;    // where its cookie database lives
  };

  ChromiumProcess() = default;
  ~ChromiumProcess();  // Stop()
  ChromiumProcess(const ChromiumProcess&) = delete;
  ChromiumProcess& operator=(const ChromiumProcess&) = delete;

  // Starts `exe` (a Linux path) headless, off the network but for loopback, with DevTools on a free loopback port,
  // and waits up to `wait_ms` until that port is known. False with the reason when it cannot.
  bool Start(const std::string& exe, const Folders& folders, DWORD wait_ms, std::string* error);
  unsigned short Port() const { return port_; }
  // The browser endpoint's path ("/devtools/browser/<id>").
  const std::string& BrowserPath() const { return browser_path_; }
  // The command line the shell was started with (for the trace).
  const std::wstring& CommandLine() const { return command_line_; }

  // Ends Chromium: the shell ends Chromium (at once when it is still running) and what it laid out, and this
  // waits up to `wait_ms` for the shell's end. Nothing when it never started.
  void Stop(DWORD wait_ms);
  // The shell runs (until Chromium's end and its clean-up).
  bool ShellRunning() const;

 private:
  // A thread that lives until Stop, named with `token_`: the shell watches it.
  bool StartLifeThread();

  bool started_ = false;
  HANDLE life_ = nullptr;
  HANDLE life_end_ = nullptr;
  std::wstring token_;
  std::wstring user_data_;       // Windows path of Chromium's user-data folder
  std::wstring temp_profile_;    // the temporary user-data folder (Windows path), when the client gave none
  std::wstring command_line_;
  unsigned short port_ = 0;
  std::string browser_path_;
};

}  // namespace standin
