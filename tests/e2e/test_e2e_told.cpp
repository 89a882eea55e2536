// What the player, the launcher and support are told when something is wrong: a start without a game address,
// an engine that does not start (its exit code and the folder in the log), sizes in the file that give no usable
// window, an address cut to what the file's read keeps, and a chosen size that cannot be saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/client_test.h"
#include "tests/support/error_box.h"

namespace {

using e2e::ClientRun;

// The page a load_url event asked for, its data: address decoded (percent escapes, UTF-8 bytes).
std::string Decoded(const std::string& url) {
  std::string out;
  for (size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      out.push_back(static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(url[i]);
    }
  }
  return out;
}

int LogLinesWith(const ClientRun& run, const std::string& text) {
  int n = 0;
  for (const std::string& line : run.LogLines()) n += line.find(text) != std::string::npos;
  return n;
}

using Told = e2e::ClientTest;

// Every way the launcher can leave no game address: the client's own page says so and points to the launcher;
// nothing is retried, and the log has one line.
TEST_F(Told, NoGameAddressShowsThePageAndRetriesNothing) {
  struct Case {
    const char* what;
    const wchar_t* config;  // null: no file; L"<folder>": a folder of that name
  };
  const Case cases[] = {
      {"no file", nullptr},
      {"the file a folder", L"<folder>"},
      {"an empty file", L""},
      {"garbage", L"\x01\x02 这不是设置文件 ]]]\r\n==\r\n"},
      {"no [dump] line", L"doUrl2=http://game.example/play\r\nWidth_0=1000\r\n"},
      {"no doUrl2", L"[dump]\r\nWidth_0=1000\r\nHeight_0=720\r\n"},
      {"an empty doUrl2", L"[dump]\r\ndoUrl2=\r\n"},
      {"a blank doUrl2 and a promotion code", L"[dump]\r\ndoUrl2=   \r\nistui=1\r\n"},
  };
  bool waited_for_retries = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClientRun run;
    if (!c.config) {
      DeleteFileW(run.Config().c_str());
    } else if (std::wstring(c.config) == L"<folder>") {
      ASSERT_TRUE(CreateDirectoryW(run.Config().c_str(), nullptr));
    } else {
      run.WriteConfig(c.config);
    }
    testutil::WriteBytes(run.Dir() + L"52lzg.dat", "77\r\n");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitEvents("on_load_end", 1, [](const e2e::TraceEvent& e) {
      return e.Get("frame") == "main" && e.Get("url").rfind("data:", 0) == 0;
    }));
    const auto loads = run.Events("load_url");
    ASSERT_EQ(loads.size(), 1u);
    const std::string page = Decoded(loads[0].Get("url"));
    EXPECT_NE(page.find(testutil::ToUtf8(L"缺少游戏地址")), std::string::npos);
    EXPECT_NE(page.find(testutil::ToUtf8(L"从游戏启动器重新启动游戏")), std::string::npos);
    // Nothing comes back after the first retry's wait (5 s): once is enough to show it.
    if (!waited_for_retries) {
      waited_for_retries = true;
      Sleep(6500);
      EXPECT_EQ(run.Events("load_url").size(), 1u) << "the page was loaded again";
    }
    ASSERT_TRUE(run.ExitThroughDialog());
    e2e::ExpectCleanEnd(run);
    EXPECT_EQ(LogLinesWith(run, "No game address: zeRoVedi.dat gives none"), 1);
    EXPECT_EQ(LogLinesWith(run, "retry"), 0);
    EXPECT_EQ(LogLinesWith(run, "start: lzgmin 1.0.0.0, profile 0, slot 1, home (none)"), 1);
  }
}

// An engine that does not start: the message box stays as it is, and then the process ends with the code of its
// reason, which a launcher can tell from a player who played and left; the log names the folder it looked in.
TEST_F(Told, AnEngineThatDoesNotStartEndsWithItsReasonsCode) {
  struct Case {
    const char* what;
    const wchar_t* library;  // the stand-in variant put in place of cef\libcef.dll; null: no cef folder at all
    DWORD code;
    const char* reason;
  };
  const Case cases[] = {
      {"no cef folder", nullptr, 10, "engine files missing"},
      {"another version", L"v74_1_18_0", 11, "wrong engine version"},
      {"a 64-bit library", L"x64", 12, "engine library not for 32-bit x86"},
      {"a library without a function", L"no_display_get_alls", 14, "engine library lacks a function"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClientRun run;
    run.WriteConfig(L"[dump]\r\ndoUrl2=http://game.example/play\r\n");
    const std::wstring cef = run.Dir() + L"cef";
    if (c.library) {
      ASSERT_TRUE(CopyFileW((testutil::SelfDir() + L"standin-variants\\" + c.library + L"\\libcef.dll").c_str(),
                            (cef + L"\\libcef.dll").c_str(), FALSE));
    } else {
      testutil::RemoveTree(cef);
    }
    ASSERT_TRUE(run.Start());
    const testutil::ErrorBox box = testutil::AnswerErrorBox(run.Pid(), 20000);
    EXPECT_TRUE(box.found) << "no message box";
    ASSERT_TRUE(run.WaitExit(20000));
    EXPECT_EQ(run.ExitCode(), c.code);
    EXPECT_EQ(run.FindWindows().game, nullptr);
    const std::string folder =
        c.library ? testutil::ToUtf8(cef) + "\\" : testutil::ToUtf8(cef) + " (not found), checked in the current folder";
    EXPECT_EQ(LogLinesWith(run, "end: the engine did not start (" + std::string(c.reason) + "; engine folder " + folder),
              1);
    EXPECT_EQ(LogLinesWith(run, "exit code " + std::to_string(c.code)), 1);
    EXPECT_TRUE(testutil::ProcessesLeftIn(run.Dir(), 8000).empty());
  }
}

// Sizes in the file that give no usable window: the window gets the default size, the log says why, and the file
// keeps what it had until the player picks a preset.
TEST_F(Told, SizesThatGiveNoUsableWindowFallBackToTheDefault) {
  const struct {
    const char* what;
    const wchar_t* entries;
  } cases[] = {
      {"far too wide, negative height", L"Width_0=99999\r\nHeight_0=-5\r\n"},
      {"no height", L"Width_0=1000\r\nHeight_0=0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ClientRun run;
    run.WriteConfig(std::wstring(L"[dump]\r\ndoUrl2=http://game.example/play\r\nSizeIndex_0=2\r\n") + c.entries);
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitLoaded());
    const e2e::Geometry g = e2e::GeometryOf(run.Game());
    EXPECT_EQ(g.clientW, 1334);
    EXPECT_EQ(g.clientH, 750);
    const RECT work = e2e::WorkArea();
    EXPECT_LE(g.outer.right - g.outer.left, work.right - work.left) << "the window is wider than the screen";
    ASSERT_TRUE(run.ExitThroughDialog());
    e2e::ExpectCleanEnd(run);
    EXPECT_EQ(LogLinesWith(run, "(Width_0, Height_0 in zeRoVedi.dat) gives no usable window"), 1);
    std::string bytes;
    testutil::ReadBytes(run.Config(), bytes);
    EXPECT_NE(bytes.find(testutil::ToUtf8(c.entries)), std::string::npos) << "the file lost what it had";
  }
}

// Two things support could not see before: an address cut to the 2047 characters the file's read keeps, and a
// chosen size that cannot be saved (a read-only file); each is one line, with no address text.
TEST_F(Told, ACutAddressAndAnUnsavedSizeAreInTheLog) {
  const std::wstring address = L"http://game.example/play?token=" + std::wstring(2969, L'k');
  ASSERT_TRUE(StartGame(L"[dump]\r\ndoUrl2=" + address + L"\r\nistest=1\r\nstep=GetConfig|GetConfig_02|\r\n"));
  ASSERT_TRUE(SetFileAttributesW(run_.Config().c_str(), FILE_ATTRIBUTE_READONLY));
  // The title bar's menu: preset 4 (800 x 600).
  PostMessageW(run_.Game(), WM_COMMAND, 0x100 + 4, 0);
  ASSERT_TRUE(testutil::WaitUntil(
      [&] { return LogLinesWith(run_, "zeRoVedi.dat: Width_0, Height_0, SizeIndex_0 not saved: error ") == 1; },
      10000));
  EXPECT_EQ(e2e::GeometryOf(run_.Game()).clientW, 800) << "the window takes the size all the same";
  ASSERT_TRUE(ExitCleanly());
  SetFileAttributesW(run_.Config().c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(LogLinesWith(run_, "The game's address in zeRoVedi.dat has 3000 characters; only its first 2047 are used"),
            1);
  EXPECT_EQ(LogLinesWith(run_, "token="), 0);
}

}  // namespace
