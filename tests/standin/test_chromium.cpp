// The stand-in's own Chromium for real pages: started from this process through Wine, reached over its DevTools
// protocol, ended with the process that started it (a killed one too), and keeping its cookies in the folder it
// was given. Runs the Chromium that STANDIN_CHROMIUM names (Debian's chromium-headless-shell by default).
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin/chromium_process.h"
#include "standin/devtools_client.h"
#include "tests/support/chromium_processes.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_util.h"
#include "tests/support/wait.h"

namespace {

using nlohmann::json;
using standin::ChromiumProcess;
using standin::DevToolsClient;

std::string ChromiumExe() {
  auto exe = testutil::GetEnv(L"STANDIN_CHROMIUM");
  return exe && !exe->empty() ? testutil::ToUtf8(*exe) : std::string("/usr/bin/chromium-headless-shell");
}

ChromiumProcess::Folders FoldersIn(const std::wstring& dir, const std::wstring& profile, const std::wstring& cookies) {
  return {dir + profile, dir + L"cache", cookies.empty() ? std::wstring() : dir + cookies};
}

// A started Chromium and a connection to it.
struct Session {
  ChromiumProcess chromium;
  DevToolsClient devtools;
  std::mutex mu;
  std::vector<std::string> events;

  testing::AssertionResult Start(const ChromiumProcess::Folders& folders) {
    std::string error;
    if (!chromium.Start(ChromiumExe(), folders, 30000, &error)) return testing::AssertionFailure() << error;
    if (!devtools.Connect(
            chromium.Port(), chromium.BrowserPath(),
            [this](const std::string&, const std::string& method, const json&) {
              std::lock_guard<std::mutex> l(mu);
              events.push_back(method);
            },
            nullptr, &error))
      return testing::AssertionFailure() << "connect: " << error;
    return testing::AssertionSuccess();
  }
  json Call(const std::string& method, const json& params = json::object()) {
    json result;
    std::string error;
    EXPECT_TRUE(devtools.Call(method, params, {}, &result, &error)) << method << ": " << error;
    return result;
  }
  // The clean end the stand-in's shutdown takes: Chromium closes itself (writing its cookies), then the pipe goes.
  void Stop() {
    std::string error;
    devtools.Call("Browser.close", json::object(), {}, nullptr, &error, 5000);
    devtools.Close();
    chromium.Stop(15000);
  }
};

TEST(Chromium, StartsAnswersItsProtocolAndEndsWithNothingLeft) {
  testutil::TempDir dir;
  const std::string needle = standin::UnixPath(dir.Path());
  ASSERT_FALSE(needle.empty()) << "no Linux path: not under Wine?";
  Session s;
  ASSERT_TRUE(s.Start(FoldersIn(dir.Dir(), L"profile", L"cookies")));
  EXPECT_GT(s.chromium.Port(), 0);
  EXPECT_EQ(s.Call("Browser.getVersion").value("product", "").rfind("HeadlessChrome/", 0), 0u);

  // Events arrive with their method; a command the protocol lacks is an error, not an answer.
  s.Call("Target.setDiscoverTargets", {{"discover", true}});
  const std::string target = s.Call("Target.createTarget", {{"url", "about:blank"}}).value("targetId", "");
  EXPECT_FALSE(target.empty());
  EXPECT_TRUE(testutil::WaitUntil([&] {
    std::lock_guard<std::mutex> l(s.mu);
    return std::find(s.events.begin(), s.events.end(), "Target.targetCreated") != s.events.end();
  }, 5000));
  std::string error;
  EXPECT_FALSE(s.devtools.Call("Nope.nothing", json::object(), {}, nullptr, &error));
  EXPECT_NE(error.find("Nope.nothing"), std::string::npos) << error;

  // Headless, off the network but for loopback, DevTools on loopback only, and the client's folders.
  const std::vector<std::string> running = testutil::ChromiumProcesses(needle);
  ASSERT_FALSE(running.empty());
  for (const char* flag : {"--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                           "--disable-background-networking", "--disable-component-update", "--disable-sync",
                           "--remote-debugging-port=0", "--user-data-dir=", "--disk-cache-dir="})
    EXPECT_NE(running[0].find(flag), std::string::npos) << flag << " missing: " << running[0];

  s.Stop();
  EXPECT_TRUE(testutil::ChromiumProcessesLeft(needle, 5000).empty());
  EXPECT_FALSE(s.devtools.Connected());
  // What the shell laid out for Chromium is gone with it; the cookie database stays in its folder.
  EXPECT_FALSE(testutil::Exists(dir.File(L"profile\\Default\\Cookies")));
  EXPECT_FALSE(testutil::Exists(dir.File(L"profile\\DevToolsActivePort")));
}

TEST(Chromium, ATemporaryProfileGoesWithItsChromium) {
  testutil::TempDir temp;
  testutil::ScopedEnv env{{L"TEMP", temp.Path()}, {L"TMP", temp.Path()}};
  Session s;
  ASSERT_TRUE(s.Start({}));
  EXPECT_EQ(s.Call("Browser.getVersion").value("product", "").rfind("HeadlessChrome/", 0), 0u);
  s.Stop();
  EXPECT_TRUE(testutil::WaitUntil([&] {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((temp.Dir() + L"standin-chromium-*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return true;
    FindClose(h);
    return false;
  }, 5000)) << "the temporary profile is still there";
}

TEST(Chromium, ACookieStaysInItsCookieFolderAcrossRestarts) {
  testutil::TempDir dir;
  const double expires = static_cast<double>(std::time(nullptr)) + 3600;
  const json cookie = {{"name", "kept"}, {"value", "v1"}, {"domain", "127.0.0.1"}, {"path", "/"},
                       {"expires", expires}};
  {
    Session s;
    ASSERT_TRUE(s.Start(FoldersIn(dir.Dir(), L"profile", L"cookies")));
    s.Call("Storage.setCookies", {{"cookies", json::array({cookie})}});
    s.Stop();
  }
  EXPECT_TRUE(testutil::Exists(dir.File(L"cookies\\Cookies")));
  auto has_cookie = [&](const std::wstring& profile, const std::wstring& cookies) {
    Session s;
    EXPECT_TRUE(s.Start(FoldersIn(dir.Dir(), profile, cookies)));
    bool found = false;
    for (const json& c : s.Call("Storage.getCookies").value("cookies", json::array()))
      found = found || (c.value("name", "") == "kept" && c.value("value", "") == "v1");
    s.Stop();
    return found;
  };
  EXPECT_TRUE(has_cookie(L"profile", L"cookies")) << "the cookie did not outlive its Chromium";
  // The cookie lives in the cookie folder, not in the profile: another cookie folder, another store.
  EXPECT_FALSE(has_cookie(L"profile", L"cookies-2"));
  EXPECT_FALSE(has_cookie(L"profile-2", L"cookies-2"));
  EXPECT_TRUE(has_cookie(L"profile-2", L"cookies"));
}

// The child's part of the next test: starts Chromium in `dir`, says so in a file, and waits to be killed.
int RunChildHoldingChromium(const std::wstring& dir) {
  ChromiumProcess chromium;
  std::string error;
  if (!chromium.Start(ChromiumExe(), FoldersIn(dir, L"profile", L"cookies"), 30000, &error)) {
    std::fprintf(stderr, "child: %s\n", error.c_str());
    return 1;
  }
  testutil::WriteBytes(dir + L"ready", "1");
  Sleep(60000);
  return 0;
}

TEST(Chromium, ChromiumEndsWithAKilledBrowserProcess) {
  testutil::TempDir dir;
  const std::string needle = standin::UnixPath(dir.Path());
  const std::wstring exe = testutil::SelfPath();
  // The folder without its trailing separator: a backslash before the closing quote would escape it.
  std::wstring cmd = L"\"" + exe + L"\" --chromium-child=\"" + dir.Path() + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);
  const bool ready = testutil::WaitUntil([&] { return testutil::Exists(dir.File(L"ready")); }, 30000);
  EXPECT_TRUE(ready);
  EXPECT_FALSE(testutil::ChromiumProcesses(needle).empty());
  TerminateProcess(pi.hProcess, 0xDEAD);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  const std::vector<std::string> left = testutil::ChromiumProcessesLeft(needle, 10000);
  EXPECT_TRUE(left.empty()) << left.size() << " Chromium process(es) outlived their browser process: " << left[0];
  EXPECT_TRUE(testutil::WaitUntil([&] { return !testutil::Exists(dir.File(L"profile\\Default\\Cookies")); }, 5000));
}

}  // namespace

int main(int argc, char** argv) {
  const std::wstring child = L"--chromium-child=";
  int n = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &n);
  for (int i = 1; args && i < n; ++i) {
    const std::wstring a = args[i];
    if (a.rfind(child, 0) == 0) return RunChildHoldingChromium(a.substr(child.size()) + L"\\");
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
