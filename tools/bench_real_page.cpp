// The client on a real page, measured (scripts/bench-real-page.sh runs it beside tools/native_screencast.cpp): the
// shipped client under the engine stand-in on a real Chromium (STANDIN_CHROMIUM), on the demo game (tools/demo)
// at 1334 x 750, and what the player sees of it on the screen:
//   first_frame_ms  from the client's start to the game's first frame on the screen (a probe pixel of the page)
//   fps             frames a second painted into the game window, after a warm-up
//   click_ms        a click on the game's button to the first changed frame on the screen (the lamp it lights)
//   cpu, private    the client's processor time and private memory while the game animates
// Usage: bench_real_page.exe --url <demo address> [--seconds N] [--clicks N]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/chromium_processes.h"
#include "tests/support/client_run.h"

namespace {

using e2e::TraceEvent;

double Now() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}

COLORREF ScreenPixel(HWND w, POINT at) {
  ClientToScreen(w, &at);
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, at.x, at.y);
  ReleaseDC(nullptr, screen);
  return c;
}

bool Near(COLORREF c, int r, int g, int b) {
  return std::abs(GetRValue(c) - r) < 16 && std::abs(GetGValue(c) - g) < 16 && std::abs(GetBValue(c) - b) < 16;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

// Wine answers nothing of another process's processor times: the client's Linux process is read from /proc
// (through Wine's Z: drive), found by its command line, the client's path without a sub-process's "--type=".
std::wstring ClientUnixPid(const e2e::ClientRun& run) {
  std::string exe = testutil::ToUtf8(run.Dir() + L"lzgmin.exe");
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(L"Z:\\proc\\*", &fd);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::wstring found;
  do {
    const std::wstring name = fd.cFileName;
    if (name.empty() || name.find_first_not_of(L"0123456789") != std::wstring::npos) continue;
    const std::string line = testutil::LinuxCommandLine(name);
    if (line.find(exe) != std::string::npos && line.find("--type=") == std::string::npos) found = name;
  } while (found.empty() && FindNextFileW(h, &fd));
  FindClose(h);
  return found;
}

// The Linux process's processor time (user and system) in ms, from /proc/<pid>/stat.
double CpuMs(const std::wstring& unix_pid) {
  std::string stat;
  testutil::ReadBytes(L"Z:\\proc\\" + unix_pid + L"\\stat", stat);
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> fields;
  size_t pos = close + 2;
  while (pos < stat.size()) {
    const size_t sp = stat.find(' ', pos);
    fields.push_back(stat.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos));
    if (sp == std::string::npos) break;
    pos = sp + 1;
  }
  // Fields 14 and 15 of the file (utime, stime) are the 12th and 13th after the name, in ticks of 10 ms.
  if (fields.size() < 13) return 0;
  return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) * 10.0;
}

// The first time (the client's own clock) of an event of the main process matching `pred`; -1 when none.
double FirstOf(const e2e::ClientRun& run, const std::string& name, const std::function<bool(const TraceEvent&)>& pred) {
  for (auto& e : run.Events(name))
    if (!pred || pred(e)) return e.ms;
  return -1;
}

// The painted frames the client's main process traced so far, the time of the last (its own clock), and the
// frames its engine had received from Chromium by then.
size_t PaintedFrames(const e2e::ClientRun& run, double* last_ms, int* received) {
  auto painted = run.Events("page_frame_painted");
  if (last_ms) *last_ms = painted.empty() ? 0 : painted.back().ms;
  if (received) *received = painted.empty() ? 0 : std::atoi(painted.back().Get("received").c_str());
  return painted.size();
}

int Fail(const char* what) {
  std::fprintf(stderr, "bench_real_page: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string url;
  double seconds = 10;
  int clicks = 20;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--url") url = argv[i + 1];
    if (a == "--seconds") seconds = std::atof(argv[i + 1]);
    if (a == "--clicks") clicks = std::atoi(argv[i + 1]);
  }
  if (url.empty()) return Fail("--url <demo address> is needed");
  wchar_t chromium[MAX_PATH];
  if (!GetEnvironmentVariableW(L"STANDIN_CHROMIUM", chromium, MAX_PATH)) return Fail("STANDIN_CHROMIUM is not set");

  e2e::ClientRun run;
  run.WriteConfig(L"[dump]\r\ndoUrl2=" + testutil::FromUtf8(url) +
                  L"\r\nistui=1\r\nWidth_0=1334\r\nHeight_0=750\r\nSizeIndex_0=2\r\n");
  const double start = Now();
  if (!run.Start(L"", {L"STANDIN_TRACE_FRAMES=1"})) return Fail("the client did not start");

  // The game's first frame on the screen: the lamp's colour (#345) at its place, the window's right top.
  HWND browser = nullptr;
  POINT lamp{};
  double first_frame = -1;
  while (Now() - start < 60000) {
    if (!browser && (browser = run.BrowserWindow()) != nullptr) {
      RECT rc;
      GetClientRect(browser, &rc);
      lamp = POINT{rc.right - 104, 104};
    }
    if (browser && Near(ScreenPixel(browser, lamp), 0x33, 0x44, 0x55)) {
      first_frame = Now() - start;
      break;
    }
    Sleep(2);
  }
  if (first_frame < 0) return Fail("the game never showed on the screen");
  RECT rc;
  GetClientRect(browser, &rc);

  // Frames painted while the game animates, and what the client costs meanwhile.
  Sleep(3000);
  HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, run.Pid());
  const std::wstring unix_pid = ClientUnixPid(run);
  double t0 = 0, t1 = 0;
  int r0 = 0, r1 = 0;
  const size_t n0 = PaintedFrames(run, &t0, &r0);
  const double cpu0 = CpuMs(unix_pid), wall0 = Now();
  Sleep(static_cast<DWORD>(seconds * 1000));
  const size_t n1 = PaintedFrames(run, &t1, &r1);
  const double cpu1 = CpuMs(unix_pid), wall1 = Now();
  PROCESS_MEMORY_COUNTERS_EX mem{};
  mem.cb = sizeof mem;
  GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&mem), sizeof mem);
  CloseHandle(process);
  // Wine reports a process's commit charge as its page-file use where it leaves the private bytes 0.
  const double private_mib = static_cast<double>(mem.PrivateUsage ? mem.PrivateUsage : mem.PagefileUsage) / 1048576.0;
  const double fps = t1 > t0 ? static_cast<double>(n1 - n0) * 1000.0 / (t1 - t0) : 0;

  // Clicks on the game's button (#go, 96 x 44 at 48, 96): each turns the lamp another colour.
  std::vector<double> latencies;
  const POINT button{96, 118};
  for (int i = 0; i < clicks; ++i) {
    const COLORREF before = ScreenPixel(browser, lamp);
    const double at = Now();
    PostMessageW(browser, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.x, button.y));
    PostMessageW(browser, WM_LBUTTONUP, 0, MAKELPARAM(button.x, button.y));
    double seen = -1;
    while (Now() - at < 3000) {
      const COLORREF now = ScreenPixel(browser, lamp);
      if (!Near(now, GetRValue(before), GetGValue(before), GetBValue(before))) {
        seen = Now() - at;
        break;
      }
      Sleep(1);
    }
    if (seen >= 0) latencies.push_back(seen);
    Sleep(250);
  }

  std::printf("client size=%ldx%ld first_frame_ms=%.0f fps=%.1f received_fps=%.1f frames=%zu seconds=%.1f cpu_percent=%.0f "
              "private_mib=%.1f click_median_ms=%.0f click_p95_ms=%.0f clicks_seen=%zu/%d\n",
              rc.right, rc.bottom, first_frame, fps, t1 > t0 ? (r1 - r0) * 1000.0 / (t1 - t0) : 0.0, n1 - n0,
              (t1 - t0) / 1000.0,
              100.0 * (cpu1 - cpu0) / (wall1 - wall0), private_mib,
              Percentile(latencies, 0.5), Percentile(latencies, 0.95), latencies.size(), clicks);
  // Where the start's time went, on the client's own clock (ms since its process started).
  std::printf("client phases: browser_ms=%.0f chromium_up_ms=%.0f home_loaded_ms=%.0f first_painted_ms=%.0f\n",
              FirstOf(run, "create_browser", nullptr), FirstOf(run, "chromium_start", nullptr),
              FirstOf(run, "on_load_end", [&](const TraceEvent& e) { return e.Get("url") == url; }),
              FirstOf(run, "page_frame_painted", nullptr));
  if (!run.ExitThroughDialog()) return Fail("the client did not end through the exit dialog");
  return 0;
}
