#include "standin/chromium_process.h"

#include <shlobj.h>

#include <string>
#include <vector>

#include "standin/text.h"
#include "standin/trace.h"

namespace standin {

namespace {

// The shell around Chromium. Its arguments: Chromium's executable, the user-data folder, the cookie folder (or
// "-"), 1 when the user-data folder is a temporary one, the name of a thread of the browser process (below), then
// Chromium's own arguments. Wine splits the command line with Windows rules, where only double quotes group: the
// script has none, and with IFS empty and globbing off no expansion in it splits or globs a path.
// - The cookie database is Chromium's profile file Default/Cookies (and its journal); linked to the client's
//   cookie folder, it lives there.
// - Wine hands a Linux program none of our handles (its stdin is /dev/null), starts it as a child of init, and
//   its process handle cannot be waited for. So the browser process names a thread of its own with a token that
//   nothing else carries (Wine gives a thread's description to its Linux thread as its name); the shell finds
//   that thread in /proc and watches it, and a stop file. It says it runs by a file of its own, removed last.
// - Chromium runs in a process group of its own (the executable may be a wrapper script that does not exec it),
//   which gets SIGTERM (a clean end that writes its cookies) when that thread has gone (the browser process
//   ended, however) or the stop file appears, SIGKILL 5 s later; then the shell takes back the links, the files
//   and a temporary profile.
constexpr wchar_t kShellScript[] =
    L"exec 2>/dev/null; set -f; IFS=; exe=$1 udd=$2 ck=$3 tmp=$4 token=$5; shift 5; "
    L"echo $$ > $udd/standin-shell; rm -f $udd/DevToolsActivePort $udd/standin-stop; "
    L"set +f; life=$(grep -lx $token /proc/[0-9]*/task/[0-9]*/comm 2>/dev/null); set -f; "
    L"case $life in /proc/*) ;; *) rm -f $udd/standin-shell; exit 1;; esac; "
    L"if [ $ck != - ]; then mkdir -p $udd/Default; "
    L"for f in Cookies Cookies-journal; do ln -sfn $ck/$f $udd/Default/$f; done; fi; "
    L"[ $(id -u) = 0 ] && set -- --no-sandbox $@; "
    L"setsid $exe $@ </dev/null >/dev/null 2>&1 & c=$!; "
    L"(while [ ! -e $udd/standin-stop ] && read n 2>/dev/null <$life && [ $n = $token ]; do sleep 0.3; done; "
    L"kill -TERM -$c; sleep 5; kill -KILL -$c) >/dev/null 2>&1 & w=$!; "
    L"wait $c; kill $w 2>/dev/null; "
    L"for f in Cookies Cookies-journal; do [ -L $udd/Default/$f ] && rm -f $udd/Default/$f; done; "
    L"rm -f $udd/DevToolsActivePort $udd/standin-stop; "
    L"[ $tmp = 1 ] && rm -rf $udd; rm -f $udd/standin-shell; exit 0";

std::wstring Quoted(const std::wstring& arg) { return L"\"" + arg + L"\""; }

// A folder and the folders above it, as the engine makes its storage folders.
bool MakeFolder(const std::wstring& folder) {
  std::wstring full = folder;
  for (wchar_t& c : full)
    if (c == L'/') c = L'\\';
  const int r = SHCreateDirectoryExW(nullptr, full.c_str(), nullptr);
  return r == ERROR_SUCCESS || r == ERROR_ALREADY_EXISTS || r == ERROR_FILE_EXISTS;
}

// DevToolsActivePort: the port, then the browser endpoint's path. Empty until Chromium has written both.
bool ReadActivePort(const std::wstring& file, unsigned short* port, std::string* path) {
  HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buf[512];
  DWORD n = 0;
  const BOOL ok = ReadFile(h, buf, sizeof buf - 1, &n, nullptr);
  CloseHandle(h);
  if (!ok) return false;
  const std::string text(buf, n);
  const size_t nl = text.find('\n');
  if (nl == std::string::npos) return false;
  const int p = ParseCount(text.substr(0, nl), 0, 65535);
  std::string rest = text.substr(nl + 1);
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.pop_back();
  if (p <= 0 || rest.rfind("/devtools/browser/", 0) != 0) return false;
  *port = static_cast<unsigned short>(p);
  *path = rest;
  return true;
}

}  // namespace

std::string UnixPath(const std::wstring& windows_path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  static const auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!to_unix || windows_path.empty()) return {};
  char* unix_path = to_unix(windows_path.c_str());
  if (!unix_path) return {};
  std::string out = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return out;
}

ChromiumProcess::~ChromiumProcess() { Stop(5000); }

bool ChromiumProcess::Start(const std::string& exe, const Folders& folders, DWORD wait_ms, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    Stop(5000);
    return false;
  };
  if (started_) return fail("already started");
  std::wstring user_data = folders.user_data;
  if (user_data.empty()) {
    // No user-data folder: a temporary profile, which the shell removes after Chromium's end.
    wchar_t temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    if (!n || n >= MAX_PATH) return fail("no temporary folder");
    user_data = std::wstring(temp) + L"standin-chromium-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount());
    temp_profile_ = user_data;
  }
  if (!MakeFolder(user_data))
    return fail("cannot make the user-data folder " + ToUtf8(user_data));
  if (!StartLifeThread()) return fail("cannot name a thread for Chromium's shell to watch");
  const std::string udd = UnixPath(user_data);
  if (udd.empty()) return fail("no Linux path for " + ToUtf8(user_data) + " (not under Wine?)");
  std::string cookies = "-";
  if (!folders.cookies.empty()) {
    MakeFolder(folders.cookies);
    cookies = UnixPath(folders.cookies);
    if (cookies.empty()) return fail("no Linux path for " + ToUtf8(folders.cookies));
  }
  std::vector<std::string> args = {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                   "--remote-debugging-port=0", "--user-data-dir=" + udd};
  if (!folders.cache.empty()) {
    MakeFolder(folders.cache);
    const std::string cache = UnixPath(folders.cache);
    if (cache.empty()) return fail("no Linux path for " + ToUtf8(folders.cache));
    args.push_back("--disk-cache-dir=" + cache);
  }
  args.push_back("about:blank");

  command_line_ = L"/bin/sh -c " + Quoted(kShellScript) + L" sh " + Quoted(Utf8ToWide(exe)) + L" " +
                  Quoted(Utf8ToWide(udd)) + L" " + Quoted(Utf8ToWide(cookies)) + L" " +
                  (temp_profile_.empty() ? L"0" : L"1") + L" " + token_;
  for (const std::string& a : args) command_line_ += L" " + Quoted(Utf8ToWide(a));

  user_data_ = user_data;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring line = command_line_;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
    return fail("cannot start /bin/sh: error " + std::to_string(GetLastError()));
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  started_ = true;

  const std::wstring port_file = user_data + L"\\DevToolsActivePort";
  const DWORD begin = GetTickCount();
  for (;;) {
    if (ReadActivePort(port_file, &port_, &browser_path_)) return true;
    if (GetTickCount() - begin > wait_ms) return fail("Chromium's DevTools port did not come within " +
                                                      std::to_string(wait_ms) + " ms");
    Sleep(25);
  }
}

void ChromiumProcess::Stop(DWORD wait_ms) {
  if (started_) {
    started_ = false;
    const std::wstring stop = user_data_ + L"\\standin-stop";
    HANDLE h = CreateFileW(stop.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    // The shell removes its file last, after Chromium's end and its clean-up.
    const DWORD begin = GetTickCount();
    while (ShellRunning()) {
      if (GetTickCount() - begin > wait_ms) {
        Fault("Chromium's shell did not end within " + std::to_string(wait_ms) + " ms");
        break;
      }
      Sleep(25);
    }
  }
  if (life_) {
    SetEvent(life_end_);
    WaitForSingleObject(life_, 5000);
    CloseHandle(life_);
    CloseHandle(life_end_);
    life_ = life_end_ = nullptr;
  }
  port_ = 0;
  browser_path_.clear();
  temp_profile_.clear();
}

bool ChromiumProcess::StartLifeThread() {
  if (life_) return true;
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  const auto set_description = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (!set_description) return false;
  // 15 characters at most, a Linux thread name's length; unique across processes and Wine servers.
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  wchar_t token[16];
  swprintf(token, 16, L"sc%05lx%08lx", GetCurrentProcessId() & 0xFFFFF,
           static_cast<unsigned long>(now.LowPart ^ GetTickCount()));
  token_ = token;
  struct Start {
    SetDescription set;
    const wchar_t* name;
    HANDLE named;
    HANDLE end;
    static DWORD WINAPI Main(void* p) {
      auto* s = static_cast<Start*>(p);
      HANDLE end = s->end;
      s->set(GetCurrentThread(), s->name);
      SetEvent(s->named);
      WaitForSingleObject(end, INFINITE);
      return 0;
    }
  };
  life_end_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE named = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Start start{set_description, token_.c_str(), named, life_end_};
  life_ = CreateThread(nullptr, 0, &Start::Main, &start, 0, nullptr);
  if (life_) WaitForSingleObject(named, 5000);
  CloseHandle(named);
  return life_ != nullptr;
}

bool ChromiumProcess::ShellRunning() const {
  return GetFileAttributesW((user_data_ + L"\\standin-shell").c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace standin
