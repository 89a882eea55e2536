// A real page on the player's screen: the game window shows Chromium's own pixels of the page, at the window's
// size, and the player's mouse and keys reach the page in the engine's order. The page (tests/site play.html)
// tells its server what it saw, so the tests read the page's side from the server's requests.
#include <windows.h>
#include <wincrypt.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "resources/pixels.h"
#include "standin/devtools_client.h"
#include "tests/support/chromium_processes.h"
#include "tests/support/client_test.h"
#include "tests/support/test_site.h"

namespace {

using e2e::ClientRun;
using e2e::TraceEvent;
using Json = nlohmann::json;

// Where play.html puts its controls (CSS pixels, the page at scale 1).
constexpr POINT kButton{120, 184};
constexpr POINT kField{360, 180};
constexpr POINT kLink{550, 180};
constexpr POINT kBlankLink{700, 180};

std::wstring Config(const std::string& home) {
  return L"[dump]\r\ndoUrl2=" + testutil::FromUtf8(home) +
         L"\r\nistui=1\r\nWidth_0=800\r\nHeight_0=600\r\nSizeIndex_0=4\r\ntitle_0=真实页面\r\n";
}

// The screen's pixels of a window's client area, top row first.
lzg::Pixels CaptureClient(HWND w) {
  lzg::Pixels out;
  RECT rc{};
  GetClientRect(w, &rc);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  out.width = rc.right;
  out.height = rc.bottom;
  if (out.width <= 0 || out.height <= 0) return out;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = out.width;
  bi.bmiHeader.biHeight = -out.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, out.width, out.height, screen, origin.x, origin.y, SRCCOPY | CAPTUREBLT);
  GdiFlush();
  const auto* px = static_cast<const uint32_t*>(bits);
  out.bgra.assign(px, px + static_cast<size_t>(out.width) * out.height);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return out;
}

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }
int Difference(uint32_t a, uint32_t b) {
  int d = 0;
  for (int s : {0, 8, 16}) d = std::max(d, std::abs(Channel(a, s) - Channel(b, s)));
  return d;
}

// The client's Chromium, reached as any DevTools client reaches it: a page's own capture of itself.
class ChromiumView {
 public:
  explicit ChromiumView(const ClientRun& run) {
    auto started = run.Events("chromium_start");
    if (started.empty()) return;
    const int port = std::atoi(started[0].Get("port").c_str());
    std::string error;
    connected_ = client_.Connect(static_cast<unsigned short>(port), started[0].Get("path"),
                                 [](const std::string&, const std::string&, const Json&) {}, [](const std::string&) {},
                                 &error);
  }
  bool Connected() const { return connected_; }

  // The page at `url` captures itself (Page.captureScreenshot, lossless).
  lzg::Pixels Capture(const std::string& url) {
    lzg::Pixels out;
    Json targets, attached, shot;
    std::string error;
    if (!client_.Call("Target.getTargets", Json::object(), {}, &targets, &error)) return out;
    std::string target;
    for (const Json& t : targets.value("targetInfos", Json::array()))
      if (t.value("type", "") == "page" && t.value("url", "") == url) target = t.value("targetId", "");
    if (target.empty()) return out;
    if (!client_.Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, {}, &attached, &error))
      return out;
    const std::string session = attached.value("sessionId", "");
    if (!client_.Call("Page.captureScreenshot", {{"format", "jpeg"}, {"quality", 100}}, session, &shot, &error))
      return out;
    client_.Call("Target.detachFromTarget", {{"sessionId", session}}, {}, nullptr, &error);
    const std::string data = shot.value("data", "");
    DWORD size = 0;
    CryptStringToBinaryA(data.data(), static_cast<DWORD>(data.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr,
                         nullptr);
    std::vector<unsigned char> bytes(size);
    if (size == 0 || !CryptStringToBinaryA(data.data(), static_cast<DWORD>(data.size()), CRYPT_STRING_BASE64,
                                           bytes.data(), &size, nullptr, nullptr))
      return out;
    lzg::DecodeJpeg(bytes.data(), size, out);
    return out;
  }

 private:
  standin::DevToolsClient client_;
  bool connected_ = false;
};

class RealPlay : public e2e::ClientTest {
 protected:
  void SetUp() override { ASSERT_TRUE(site_.Started()) << "the test site did not start"; }
  void TearDown() override {
    if (run_.Running()) {
      run_.KillOtherInstances();
      testutil::Terminate(run_.Pid());
    }
    const std::vector<std::string> left = testutil::ChromiumProcessesLeft(testutil::UnixPathOf(run_.Dir()), 10000);
    EXPECT_TRUE(left.empty()) << left.size() << " Chromium process(es) left: " << left[0];
    if (HasFailure()) e2e::PrintTrace(run_, 100);
    wchar_t temp[MAX_PATH];
    if (GetTempPathW(MAX_PATH, temp)) {
      testutil::RemoveTree(std::wstring(temp) + L"lzgmin");
      testutil::RemoveTree(std::wstring(temp) + L"lzgmin3game");
    }
  }

  // The client on `page` of the site, with every frame it paints traced; true once the page is on the screen.
  testing::AssertionResult Play(const std::string& page = "/play.html") {
    home_ = site_.Url("site", page);
    run_.WriteConfig(Config(home_));
    if (!run_.Start(L"", {testutil::ChromiumForTests(), L"STANDIN_TRACE_FRAMES=1"}))
      return testing::AssertionFailure() << "no start";
    if (!run_.WaitEvents("on_load_end", 1, [&](const TraceEvent& e) {
          return e.Get("frame") == "main" && e.Get("url") == home_;
        }, 30000))
      return testing::AssertionFailure() << "the page did not load";
    if (!run_.WaitEvents("page_frame_painted", 1, nullptr, 15000))
      return testing::AssertionFailure() << "no frame of the page was painted";
    browser_ = run_.BrowserWindow();
    if (!browser_) return testing::AssertionFailure() << "no browser window";
    return testing::AssertionSuccess();
  }

  // The page reported `what` ("/report?<what>") to its server, within `ms`.
  bool Reported(const std::string& what, DWORD ms = 10000) const {
    return testutil::WaitUntil([&] { return ReportCount(what) > 0; }, ms);
  }
  size_t ReportCount(const std::string& what) const {
    size_t n = 0;
    for (const std::string& r : site_.Requests()) n += r.rfind("/report?" + what + "\t", 0) == 0;
    return n;
  }

  // `count` further instances have loaded `url`.
  bool InstanceLoaded(const std::string& url, size_t count) const {
    return testutil::WaitUntil([&] {
      size_t n = 0;
      for (auto& e : run_.Trace()) n += e.pid != run_.Pid() && e.event == "load_url" && e.Get("url") == url;
      return n >= count;
    }, 30000);
  }

  void Click(POINT at, WPARAM keys = 0, UINT down = WM_LBUTTONDOWN, UINT up = WM_LBUTTONUP) const {
    const WPARAM button = down == WM_MBUTTONDOWN ? MK_MBUTTON : MK_LBUTTON;
    PostMessageW(browser_, WM_MOUSEMOVE, keys, MAKELPARAM(at.x, at.y));
    PostMessageW(browser_, down, keys | button, MAKELPARAM(at.x, at.y));
    PostMessageW(browser_, up, keys, MAKELPARAM(at.x, at.y));
  }

  // Key events of the main process for a key message (hex) at a stage.
  std::vector<TraceEvent> KeySteps(const std::string& stage, const std::string& code, const std::string& msg) const {
    std::vector<TraceEvent> out;
    for (auto& e : run_.Events("key_event"))
      if (e.Get("stage") == stage && e.Get("code") == code && e.Get("msg") == msg) out.push_back(e);
    return out;
  }

  testutil::TestSite site_;
  std::string home_;
  HWND browser_ = nullptr;
};

TEST_F(RealPlay, TheWindowShowsChromiumsPixelsOfThePageAtTheWindowsSize) {
  ASSERT_TRUE(Play());
  RECT rc{};
  GetClientRect(browser_, &rc);
  ASSERT_TRUE(run_.WaitEvents("page_frame_painted", 1, [&](const TraceEvent& e) {
    return e.Get("width") == std::to_string(rc.right) && e.Get("height") == std::to_string(rc.bottom);
  })) << "no frame at the window's size " << rc.right << "x" << rc.bottom;
  EXPECT_TRUE(Reported("size=" + std::to_string(rc.right) + "x" + std::to_string(rc.bottom)));
  Sleep(1500);  // the page is still: the last frame is the page as it stays
  const lzg::Pixels window = CaptureClient(browser_);
  ChromiumView view(run_);
  ASSERT_TRUE(view.Connected());
  const lzg::Pixels page = view.Capture(home_);
  ASSERT_EQ(page.width, window.width);
  ASSERT_EQ(page.height, window.height);
  // The frames are JPEGs of quality 80: close to the page's own pixels, not equal to them.
  size_t distant = 0;
  double sum = 0;
  for (size_t i = 0; i < page.bgra.size(); ++i) {
    const int d = Difference(page.bgra[i], window.bgra[i]);
    sum += d;
    distant += d > 48;
  }
  const double mean = sum / static_cast<double>(page.bgra.size());
  EXPECT_LT(mean, 4.0) << "mean difference per pixel";
  EXPECT_LT(distant, page.bgra.size() / 200) << "pixels far from the page's own";
  // The page is there at all: its red band at the top left, its dark band at the top right.
  const uint32_t red = window.bgra[static_cast<size_t>(20) * window.width + 20];
  EXPECT_GT(Channel(red, 16), 160);
  EXPECT_LT(Channel(red, 8), 100);
  if (HasFailure()) {
    RECT screen{};
    GetWindowRect(browser_, &screen);
    e2e::SaveScreenshot(screen, L"real_play_window");
  }
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPlay, AfterAPresetThePageLaysOutAtTheNewSize) {
  ASSERT_TRUE(Play());
  const HWND game = run_.Game();
  for (int preset : {1, 2}) {  // 1000 x 720, then 1334 x 750
    PostMessageW(game, WM_COMMAND, 0x100 + preset, 0);
    RECT rc{};
    ASSERT_TRUE(testutil::WaitUntil([&] {
      RECT r{};
      GetClientRect(browser_, &r);
      rc = r;
      return r.right >= 1000;
    })) << "preset " << preset;
    Sleep(300);
    GetClientRect(browser_, &rc);
    const std::string size = std::to_string(rc.right) + "x" + std::to_string(rc.bottom);
    EXPECT_TRUE(Reported("size=" + size)) << "the page did not lay out at " << size;
    EXPECT_TRUE(run_.WaitEvents("page_frame_painted", 1, [&](const TraceEvent& e) {
      return e.Get("width") + "x" + e.Get("height") == size;
    })) << "no frame of " << size << " painted";
  }
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPlay, AClickOnTheButtonReachesThePagesScriptAndItsChangeComesToTheScreen) {
  ASSERT_TRUE(Play());
  const POINT probe{20, 400};  // the page's background
  const uint32_t before = CaptureClient(browser_).bgra[static_cast<size_t>(probe.y) * 800 + probe.x];
  Click(kButton);
  ASSERT_TRUE(Reported("click=1"));
  // The page turned its background green (#264): the window shows it.
  EXPECT_TRUE(testutil::WaitUntil([&] {
    const lzg::Pixels now = CaptureClient(browser_);
    const uint32_t p = now.bgra[static_cast<size_t>(probe.y) * now.width + probe.x];
    return Difference(p, 0x226644) < 24;
  }, 5000)) << "before " << std::hex << before;
  // The wheel scrolls the page.
  POINT at{300, 300};  // a wheel message's point is on the screen
  ClientToScreen(browser_, &at);
  PostMessageW(browser_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), MAKELPARAM(at.x, at.y));
  EXPECT_TRUE(Reported("wheel=down"));
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPlay, KeysGoToThePageFirstAndEscapeTheClientAsksToExitUnlessThePageKeepsIt) {
  ASSERT_TRUE(Play());
  testutil::PostKey(browser_, WM_KEYDOWN, 'A');
  PostMessageW(browser_, WM_CHAR, 'a', 1);
  testutil::PostKey(browser_, WM_KEYUP, 'A');
  ASSERT_TRUE(Reported("keydown=a"));
  ASSERT_TRUE(Reported("keyup=a"));
  // Each came past on_pre_key_event, then the page (which left it), then on_key_event.
  ASSERT_TRUE(testutil::WaitUntil([&] { return KeySteps("post", "65", "101").size() == 1; }));
  for (const char* msg : {"100", "101"}) {
    ASSERT_EQ(KeySteps("pre", "65", msg).size(), 1u);
    ASSERT_EQ(KeySteps("page", "65", msg).size(), 1u);
    EXPECT_EQ(KeySteps("page", "65", msg)[0].Get("consumed"), "0");
    EXPECT_LT(KeySteps("pre", "65", msg)[0].ms, KeySteps("page", "65", msg)[0].ms);
  }
  // Escape: the page sees it, then the client asks to exit.
  testutil::PostKey(browser_, WM_KEYDOWN, VK_ESCAPE);
  testutil::PostKey(browser_, WM_KEYUP, VK_ESCAPE);
  ASSERT_TRUE(testutil::WaitUntil([&] { return run_.DialogVisible(); }));
  EXPECT_TRUE(Reported("keyup=Escape"));
  ASSERT_EQ(KeySteps("page", "27", "101").size(), 1u);
  ASSERT_EQ(KeySteps("post", "27", "101").size(), 1u);
  EXPECT_EQ(KeySteps("post", "27", "101")[0].Get("result"), "1");
  EXPECT_LE(KeySteps("page", "27", "101")[0].ms, KeySteps("post", "27", "101")[0].ms);
  ASSERT_TRUE(run_.ClickStay());
  ASSERT_TRUE(testutil::WaitUntil([&] { return !run_.DialogVisible(); }));

  // A page that keeps Escape (its script prevents the default): the client never hears of it.
  const std::string keeps = site_.Url("site", "/play.html?keep=Escape");
  ASSERT_TRUE(run_.PageCommand(testutil::FromUtf8("navigate " + keeps)));
  ASSERT_TRUE(run_.WaitEvents("on_load_end", 1, [&](const TraceEvent& e) { return e.Get("url") == keeps; }, 20000));
  const size_t posts = KeySteps("post", "27", "101").size();
  testutil::PostKey(browser_, WM_KEYDOWN, VK_ESCAPE);
  testutil::PostKey(browser_, WM_KEYUP, VK_ESCAPE);
  ASSERT_TRUE(testutil::WaitUntil([&] { return KeySteps("page", "27", "101").size() == 2; }));
  EXPECT_EQ(KeySteps("page", "27", "101")[1].Get("consumed"), "1");
  EXPECT_EQ(ReportCount("keyup=Escape"), 2u);
  Sleep(800);
  EXPECT_FALSE(run_.DialogVisible());
  EXPECT_EQ(KeySteps("post", "27", "101").size(), posts);
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPlay, ACtrlClickOnALinkStartsANewInstanceAndKeepsTheGameAPlainClickOnANewWindowLinkIsAPopup) {
  ASSERT_TRUE(Play());
  const size_t starts = run_.Events("on_load_start").size();
  Click(kLink, MK_CONTROL);
  ASSERT_TRUE(run_.WaitEvents("on_open_urlfrom_tab", 1));
  const TraceEvent open = run_.Events("on_open_urlfrom_tab")[0];
  const std::string target = site_.Url("site", "/popup.html?from-play");
  EXPECT_EQ(open.Get("url"), target);
  EXPECT_EQ(open.Get("disposition"), "4");
  EXPECT_EQ(open.Get("gesture"), "1");
  EXPECT_EQ(open.Get("result"), "1");
  ASSERT_TRUE(InstanceLoaded(target, 1)) << "no new instance loaded the link's address";
  Sleep(500);
  EXPECT_EQ(run_.Events("on_load_start").size(), starts) << "the game page was left";
  // The middle button: the same, a background tab.
  Click(kLink, 0, WM_MBUTTONDOWN, WM_MBUTTONUP);
  ASSERT_TRUE(run_.WaitEvents("on_open_urlfrom_tab", 2));
  EXPECT_EQ(run_.Events("on_open_urlfrom_tab")[1].Get("disposition"), "4");
  ASSERT_TRUE(InstanceLoaded(target, 2));
  // A plain click on a target=_blank link: a popup with the player's gesture, a new instance for its address.
  Click(kBlankLink);
  ASSERT_TRUE(run_.WaitEvents("on_before_popup", 1));
  const TraceEvent popup = run_.Events("on_before_popup")[0];
  const std::string blank = site_.Url("site", "/popup.html?blank");
  EXPECT_EQ(popup.Get("url"), blank);
  EXPECT_EQ(popup.Get("gesture"), "1");
  EXPECT_EQ(popup.Get("disposition"), "3");
  ASSERT_TRUE(InstanceLoaded(blank, 1));
  Sleep(500);
  EXPECT_EQ(run_.Events("on_load_start").size(), starts) << "the game page was left";
  run_.KillOtherInstances();
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPlay, ChineseTextTypedIntoAFieldArrivesAsThatText) {
  ASSERT_TRUE(Play());
  Click(kField);
  Sleep(300);
  // One character beyond the basic plane (U+20BB7) comes as two messages, its two UTF-16 halves.
  for (wchar_t ch : std::wstring(L"中文\U00020BB7")) PostMessageW(browser_, WM_CHAR, ch, 1);
  EXPECT_TRUE(Reported("field=%E4%B8%AD%E6%96%87%F0%A0%AE%B7"));
  ASSERT_TRUE(ExitCleanly());
}

}  // namespace
