// The real client on real pages: the stand-in's engine layer over a real Chromium (STANDIN_CHROMIUM), on the
// tests' own site served on loopback (tests/site). The home arrives with its real status; an unreachable game
// shows the client's error page and is tried again until it arrives; another program's link, popups, a page
// that closes itself, cookies across a restart and a renderer crash, each on a real page. No Chromium process
// outlives a run, a killed client's included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/chromium_processes.h"
#include "tests/support/client_test.h"
#include "tests/support/test_site.h"

namespace {

using e2e::ClientRun;
using e2e::TraceEvent;

std::wstring Config(const std::string& home) {
  return L"[dump]\r\ndoUrl2=" + testutil::FromUtf8(home) +
         L"\r\nistui=1\r\nWidth_0=800\r\nHeight_0=600\r\nSizeIndex_0=4\r\ntitle_0=真实页面\r\n";
}

void Dump(const ClientRun& run) { e2e::PrintTrace(run, 100); }

// The main frame's load ends of the main process at `url`.
std::vector<TraceEvent> MainEnds(const ClientRun& run, const std::string& url) {
  std::vector<TraceEvent> out;
  for (auto& e : run.Events("on_load_end"))
    if (e.Get("frame") == "main" && e.Get("url") == url) out.push_back(e);
  return out;
}

// The client's records sent to the engine's log that contain `text`.
size_t Records(const ClientRun& run, const std::string& text) {
  size_t n = 0;
  for (auto& e : run.Events("log")) n += e.Get("message").find(text) != std::string::npos;
  return n;
}

class RealPages : public e2e::ClientTest {
 protected:
  void SetUp() override { ASSERT_TRUE(site_.Started()) << "the test site did not start"; }
  // Every test: no Chromium of the run is left (the run's folders are in its own folder).
  void TearDown() override {
    // A run that failed half-way is ended here, so that its Chromium's end can be seen.
    if (run_.Running()) {
      run_.KillOtherInstances();
      testutil::Terminate(run_.Pid());
    }
    const std::vector<std::string> left = testutil::ChromiumProcessesLeft(Needle(), 10000);
    EXPECT_TRUE(left.empty()) << left.size() << " Chromium process(es) left: " << left[0];
    if (HasFailure()) Dump(run_);
    // A real engine writes its disk cache into the instances' cache folders under %TEMP%, this process's.
    wchar_t temp[MAX_PATH];
    if (GetTempPathW(MAX_PATH, temp)) {
      testutil::RemoveTree(std::wstring(temp) + L"lzgmin");
      testutil::RemoveTree(std::wstring(temp) + L"lzgmin3game");
    }
  }
  std::string Needle() const { return testutil::UnixPathOf(run_.Dir()); }
  testing::AssertionResult StartReal(const std::string& home, ClientRun& run, std::vector<std::wstring> env = {}) {
    run.WriteConfig(Config(home));
    env.push_back(testutil::ChromiumForTests());
    if (!run.Start(L"", env)) return testing::AssertionFailure() << "no start";
    return testing::AssertionSuccess();
  }
  testing::AssertionResult StartReal(const std::string& home) { return StartReal(home, run_); }
  bool WaitMainEnd(const std::string& url, size_t count = 1, DWORD ms = 30000) const {
    return testutil::WaitUntil([&] { return MainEnds(run_, url).size() >= count; }, ms);
  }

  testutil::TestSite site_;
};

TEST_F(RealPages, TheHomeArrivesWithItsStatusAndItsFramesOnARealChromium) {
  const std::string home = site_.Url("site", "/game.html");
  ASSERT_TRUE(StartReal(home));
  ASSERT_TRUE(WaitMainEnd(home));
  EXPECT_EQ(MainEnds(run_, home)[0].Get("status"), "200");
  auto started = run_.Events("chromium_start");
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].Get("result"), "1") << started[0].Get("error");
  // Chromium keeps its cookies in the instance's cookie folder: it started once the client had named it.
  EXPECT_NE(started[0].Get("cookies").find("lzgmin/cookies"), std::string::npos) << started[0].Get("cookies");
  // The cross-site frame: asked for before its request left, then loaded with its own status, before the page.
  const std::string frame_url = site_.Url("site", "/frame.html", "localhost");
  ASSERT_TRUE(run_.WaitEvents("on_load_end", 1, [&](const TraceEvent& e) { return e.Get("url") == frame_url; }));
  double browse = -1, end = -1, page_end = -1;
  for (auto& e : run_.Trace()) {
    if (e.event == "on_before_browse" && e.Get("url") == frame_url && browse < 0) browse = e.ms;
    if (e.event == "on_load_end" && e.Get("url") == home) page_end = e.ms;
    if (e.event == "on_load_end" && e.Get("url") == frame_url) {
      end = e.ms;
      EXPECT_EQ(e.Get("frame"), "other");
      EXPECT_EQ(e.Get("status"), "200");
    }
  }
  EXPECT_GE(browse, 0);
  EXPECT_GE(end, browse);
  EXPECT_GE(page_end, end);
  // The server saw the page and the frame.
  size_t served = 0;
  for (const std::string& r : site_.Requests()) served += r.rfind("/game.html", 0) == 0 || r.rfind("/frame.html", 0) == 0;
  EXPECT_GE(served, 2u);
  ASSERT_TRUE(ExitCleanly());
}

// A home that fails in one of the ways a server can, and what the client hears of it.
struct Failure {
  const char* server;
  const char* error;
  const char* text;
  bool before_commit;  // the engine's error document follows (status 0), or the failed page's end with the code
};

class RealFailures : public RealPages, public testing::WithParamInterface<Failure> {};

TEST_P(RealFailures, ReachTheClientWithChromiumsCodeAndTheClientShowsItsErrorPage) {
  const Failure f = GetParam();
  const std::string home = site_.Url(f.server, "/game.html");
  ASSERT_TRUE(StartReal(home));
  ASSERT_TRUE(run_.WaitEvents("on_load_error", 1, nullptr, 30000));
  const TraceEvent error = run_.Events("on_load_error")[0];
  EXPECT_EQ(error.Get("error"), f.error);
  EXPECT_EQ(error.Get("text"), f.text);
  EXPECT_EQ(error.Get("url"), home);
  const std::string end_url = f.before_commit ? "chrome-error://chromewebdata/" : home;
  ASSERT_TRUE(WaitMainEnd(end_url));
  EXPECT_EQ(MainEnds(run_, end_url)[0].Get("status"), f.before_commit ? "0" : f.error);
  // The client's own page naming the error, on the real page.
  EXPECT_TRUE(run_.WaitEvents("load_url", 1, [](const TraceEvent& e) {
    return e.Get("url").rfind("data:text/html", 0) == 0;
  }, 5000));
  ASSERT_TRUE(ExitCleanly());
}

INSTANTIATE_TEST_SUITE_P(RealPages, RealFailures,
                         testing::Values(Failure{"refuse", "-102", "ERR_CONNECTION_REFUSED", true},
                                         Failure{"reset", "-101", "ERR_CONNECTION_RESET", true},
                                         Failure{"empty", "-324", "ERR_EMPTY_RESPONSE", true},
                                         Failure{"headers", "-354", "ERR_CONTENT_LENGTH_MISMATCH", false}),
                         [](const testing::TestParamInfo<Failure>& info) { return std::string(info.param.server); });

TEST_F(RealPages, AServerErrorAndASlowAnswerArriveAsAnswersAndACertificateErrorIsCancelled) {
  // 500: the server's own page, with its status: the game has arrived (an answer of the server).
  const std::string error = site_.Url("error", "/game.html");
  ASSERT_TRUE(StartReal(error));
  ASSERT_TRUE(WaitMainEnd(error));
  EXPECT_EQ(MainEnds(run_, error)[0].Get("status"), "500");
  EXPECT_EQ(run_.Events("on_load_error").size(), 0u);
  // A slow answer: the page arrives late, and whole.
  const std::string slow = site_.Url("site", "/slow?ms=2500");
  ASSERT_TRUE(run_.PageCommand(testutil::FromUtf8("navigate " + slow)));
  ASSERT_TRUE(WaitMainEnd(slow));
  EXPECT_EQ(MainEnds(run_, slow)[0].Get("status"), "200");
  // A self-signed certificate: the engine asks the client's certificate handler, which refuses it; the request
  // is cancelled, and the client shows its own page for the refused certificate.
  const std::string tls = site_.Url("tls", "/game.html");
  ASSERT_TRUE(run_.PageCommand(testutil::FromUtf8("navigate " + tls)));
  ASSERT_TRUE(run_.WaitEvents("on_load_error", 1));
  EXPECT_EQ(run_.Events("on_load_error")[0].Get("error"), "-3");
  ASSERT_EQ(run_.Events("certificate_error").size(), 1u);
  EXPECT_EQ(run_.Events("certificate_error")[0].Get("error"), "-202");
  ASSERT_EQ(run_.Events("on_certificate_error").size(), 1u);
  EXPECT_EQ(run_.Events("on_certificate_error")[0].Get("error"), "-202");
  EXPECT_EQ(run_.Events("on_certificate_error")[0].Get("result"), "0");
  EXPECT_TRUE(run_.WaitEvents("load_url", 1, [](const TraceEvent& e) { return e.Get("url").rfind("data:", 0) == 0; }))
      << "the client's page for a refused certificate";
  Sleep(1000);
  EXPECT_TRUE(MainEnds(run_, "chrome-error://chromewebdata/").empty()) << "an error document after a cancel";
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPages, AnUnreachableGameShowsTheErrorPageIsTriedAgainAndArrivesOnceTheServerIsUp) {
  const std::string home = site_.Url("late", "/game.html");
  ASSERT_TRUE(StartReal(home));
  auto loads = [&] {
    std::vector<TraceEvent> out;
    for (auto& e : run_.Events("load_url"))
      if (e.Get("url") == home) out.push_back(e);
    return out;
  };
  // Tried again 5 s after the first failure and 15 s after the second.
  const double wants[] = {5000, 15000};
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_TRUE(testutil::WaitUntil([&] { return loads().size() == i + 2; }, 40000)) << "retry " << i + 1;
    const auto fails = run_.Events("on_load_error");
    ASSERT_GE(fails.size(), i + 1);
    EXPECT_EQ(fails[i].Get("error"), "-102");
    const double waited = loads()[i + 1].ms - fails[i].ms;
    EXPECT_GE(waited, wants[i]) << "retry " << i + 1 << " early";
    EXPECT_LT(waited, wants[i] + 5000) << "retry " << i + 1 << " late";
    ASSERT_TRUE(run_.WaitEvents("on_load_error", i + 2));
  }
  // The client's record of the third failure follows its load error.
  EXPECT_TRUE(testutil::WaitUntil(
      [&] { return Records(run_, "Game page failed to load: error -102 ERR_CONNECTION_REFUSED") == 3u; }, 5000));
  // The server comes up; the next retry (30 s after the last failure) brings the game.
  site_.BringLateUp();
  ASSERT_TRUE(WaitMainEnd(home, 1, 45000));
  EXPECT_EQ(MainEnds(run_, home)[0].Get("status"), "200");
  EXPECT_EQ(loads().size(), 4u);
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPages, AnotherProgramsLinkLeavesTheGameAsItWas) {
  const std::string home = site_.Url("site", "/game.html");
  ASSERT_TRUE(StartReal(home));
  ASSERT_TRUE(WaitMainEnd(home));
  const size_t starts = run_.Events("on_load_start").size();
  ASSERT_TRUE(run_.PageCommand(L"click qq"));
  ASSERT_TRUE(run_.WaitEvents("on_before_browse", 1, [](const TraceEvent& e) {
    return e.Get("url").rfind("tencent://", 0) == 0;
  }));
  ASSERT_TRUE(run_.WaitEvents("on_load_error", 1));
  EXPECT_EQ(run_.Events("on_load_error")[0].Get("error"), "-3");
  EXPECT_EQ(run_.Events("on_protocol_execution").size(), 0u) << "the engine was asked to start a program";
  Sleep(1000);
  EXPECT_EQ(run_.Events("on_load_start").size(), starts) << "the game page was left";
  EXPECT_TRUE(MainEnds(run_, "chrome-error://chromewebdata/").empty());
  EXPECT_EQ(Records(run_, "Navigation to another program refused: address with scheme \"tencent\""), 1u);
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPages, APopupFromAClickStartsANewInstanceAndOneTheRulesRefuseOpensNothing) {
  const std::string home = site_.Url("site", "/game.html");
  ASSERT_TRUE(StartReal(home));
  ASSERT_TRUE(WaitMainEnd(home));
  // An address that is not the web's: refused by the client's rules, so no instance and no popup browser.
  ASSERT_TRUE(run_.PageCommand(L"popup 3 1 about:blank"));
  ASSERT_TRUE(run_.WaitEvents("on_before_popup", 1));
  EXPECT_EQ(run_.Events("on_before_popup")[0].Get("result"), "1");
  // A target=_blank link clicked on the page: on_before_popup with its address, then a new instance for it.
  ASSERT_TRUE(run_.PageCommand(L"click popup"));
  ASSERT_TRUE(run_.WaitEvents("on_before_popup", 2));
  const TraceEvent popup = run_.Events("on_before_popup")[1];
  const std::string target = site_.Url("site", "/popup.html");
  EXPECT_EQ(popup.Get("url"), target);
  EXPECT_EQ(popup.Get("gesture"), "1");
  EXPECT_EQ(popup.Get("disposition"), "3");
  EXPECT_EQ(popup.Get("result"), "1");
  ASSERT_TRUE(testutil::WaitUntil([&] {
    for (auto& e : run_.Trace())
      if (e.pid != run_.Pid() && e.event == "load_url" && e.Get("url") == target) return true;
    return false;
  }, 30000)) << "no new instance loaded the popup's address";
  EXPECT_EQ(run_.OtherInstances().size(), 1u);
  EXPECT_EQ(run_.Events("popup_created").size(), 0u);
  EXPECT_EQ(Records(run_, "New instance refused: address with scheme \"about\""), 1u);
  run_.KillOtherInstances();
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPages, APageThatClosesItselfAsksAndEndsTheClientCleanlyAfterItsBeforeUnloadRoundTrip) {
  const std::string home = site_.Url("site", "/bye.html");
  ASSERT_TRUE(StartReal(home));
  ASSERT_TRUE(WaitMainEnd(home));
  ASSERT_TRUE(run_.PageCommand(L"close"));
  // The client asks, as when the player closes it; "exit" ends it.
  ASSERT_TRUE(testutil::WaitUntil([&] { return run_.DialogVisible(); }, 10000));
  ASSERT_TRUE(run_.WaitEvents("on_before_close", 1));
  ASSERT_TRUE(ExitCleanly());
  EXPECT_EQ(run_.Events("do_close").size(), 1u);
  // The page's beforeunload handler made the close a round trip: the browser's last callback came after its
  // window had gone, not inside its destruction.
  const auto destroyed = run_.Events("browser_window_destroyed"), closed = run_.Events("on_before_close");
  ASSERT_EQ(destroyed.size(), 1u);
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_GE(closed[0].ms, destroyed[0].ms);
}

TEST_F(RealPages, AGamePagesWindowCloseIsRefusedByTheEngineAsItsHistoryHasTheFirstBlankPage) {
  // The browser's first page (about:blank) is an entry of its history, so the game page is the second: scripts
  // may close only windows they opened or whose history has one entry, and the engine refuses the close.
  const std::string home = site_.Url("site", "/closer.html");
  ASSERT_TRUE(StartReal(home));
  ASSERT_TRUE(WaitMainEnd(home));
  Sleep(2000);  // the page calls window.close() half a second after its load
  EXPECT_TRUE(run_.Running());
  EXPECT_EQ(run_.Events("do_close").size(), 0u);
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPages, ACookieOfThePageIsSentAgainAfterARestartAndNotByAnInstanceWithItsOwnFolders) {
  const std::string home = site_.Url("site", "/cookie.html");
  ASSERT_TRUE(StartReal(home));
  ASSERT_TRUE(WaitMainEnd(home));
  ASSERT_TRUE(ExitCleanly());
  auto cookies_of_home = [&] {
    std::vector<std::string> out;
    for (const std::string& r : site_.Requests())
      if (r.rfind("/cookie.html\t", 0) == 0) out.push_back(r.substr(r.find('\t') + 1));
    return out;
  };
  ASSERT_EQ(cookies_of_home().size(), 1u);
  EXPECT_EQ(cookies_of_home()[0], "");
  // Restarted with the same folders: the page's cookie goes with the request.
  ASSERT_TRUE(StartReal(home));
  ASSERT_TRUE(WaitMainEnd(home));
  ASSERT_EQ(cookies_of_home().size(), 2u);
  EXPECT_EQ(cookies_of_home()[1], "player=42");
  // A second instance of the same player's profile while the first runs: its own folders (slot 2), no cookie.
  ClientRun second;
  ASSERT_TRUE(StartReal(home, second, {L"APPDATA=" + run_.AppData()}));
  ASSERT_TRUE(testutil::WaitUntil([&] { return cookies_of_home().size() == 3; }, 30000));
  EXPECT_EQ(cookies_of_home()[2], "");
  ASSERT_TRUE(second.ExitThroughDialog());
  e2e::ExpectCleanEnd(second);
  EXPECT_TRUE(testutil::ChromiumProcessesLeft(testutil::UnixPathOf(second.Dir()), 10000).empty());
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPages, ARendererCrashBringsThePageBack) {
  const std::string home = site_.Url("site", "/game.html");
  ASSERT_TRUE(StartReal(home));
  ASSERT_TRUE(WaitMainEnd(home));
  ASSERT_TRUE(run_.PageCommand(L"crash"));
  ASSERT_TRUE(run_.WaitEvents("on_render_process_terminated", 1));
  EXPECT_EQ(run_.Events("on_render_process_terminated")[0].Get("status"), "2");
  ASSERT_TRUE(WaitMainEnd(home, 2)) << "the page did not come back";
  EXPECT_EQ(MainEnds(run_, home)[1].Get("status"), "200");
  EXPECT_EQ(Records(run_, "Game page reloaded (renderer ended)"), 1u);
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPages, ThePageCommandsWorkOnARealPage) {
  const std::string home = site_.Url("site", "/game.html");
  ASSERT_TRUE(StartReal(home));
  const std::string frame_url = site_.Url("site", "/frame.html", "localhost");
  ASSERT_TRUE(run_.WaitEvents("on_load_end", 1, [&](const TraceEvent& e) { return e.Get("url") == frame_url; }));
  ASSERT_TRUE(WaitMainEnd(home));
  // A link in the named sub-frame: that frame loads, the game stays.
  const std::string other = site_.Url("site", "/popup.html?in-frame", "localhost");
  ASSERT_TRUE(run_.PageCommand(testutil::FromUtf8("navigateframe other " + other)));
  ASSERT_TRUE(run_.WaitEvents("on_load_end", 1, [&](const TraceEvent& e) {
    return e.Get("url") == other && e.Get("frame") == "other" && e.Get("status") == "200";
  }));
  EXPECT_EQ(MainEnds(run_, home).size(), 1u);
  // A modified click the client lets load in place (a current-tab disposition).
  const std::string in_place = site_.Url("site", "/popup.html?in-place");
  ASSERT_TRUE(run_.PageCommand(testutil::FromUtf8("openurl 1 1 " + in_place)));
  ASSERT_TRUE(run_.WaitEvents("on_open_urlfrom_tab", 1));
  EXPECT_EQ(run_.Events("on_open_urlfrom_tab")[0].Get("result"), "0");
  ASSERT_TRUE(WaitMainEnd(in_place));
  // One more sub-process of the engine, at any time.
  const size_t launched = run_.Events("subprocess_launch").size();
  ASSERT_TRUE(run_.PageCommand(L"spawn utility"));
  ASSERT_TRUE(run_.WaitEvents("subprocess_launch", launched + 1));
  ASSERT_TRUE(ExitCleanly());
}

TEST_F(RealPages, AKilledClientLeavesNoChromium) {
  const std::string home = site_.Url("site", "/game.html");
  ASSERT_TRUE(StartReal(home));
  ASSERT_TRUE(WaitMainEnd(home));
  EXPECT_FALSE(testutil::ChromiumProcesses(Needle()).empty());
  HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, run_.Pid());
  ASSERT_TRUE(h);
  TerminateProcess(h, 0xDEAD);
  WaitForSingleObject(h, 5000);
  CloseHandle(h);
  // TearDown checks that its Chromium went with it.
}

}  // namespace
