// The first argument, the profile directories and what the first launch steps
// hand the engine and the game window.
#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "engine/engine_app.h"
#include "base/command_line.h"
#include "base/log.h"
#include "config/settings.h"
#include "launch/engine_setup.h"
#include "launch/launch_plan.h"
#include "launch/profile_folders.h"
#include "tests/support/scoped_env.h"
#include "tests/support/test_util.h"

namespace {

TEST(FirstArgument, SplittingRules) {
  struct Case {
    const wchar_t* command_line;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"", L""},
      {L"lzgmin.exe", L""},
      {L"lzgmin.exe   ", L""},
      {L"lzgmin.exe http://g/?a=1", L"http://g/?a=1"},
      {L"lzgmin.exe http://a http://b", L"http://a"},
      {L"\"C:\\Program Files\\lzg\\lzgmin.exe\" http://a b", L"http://a"},
      {L"lzgmin.exe \"\" http://a", L"http://a"},
      {L"lzgmin.exe \"\"http://a", L"http://a"},
      {L"lzgmin.exe \"\" \"\" http://a", L"http://a"},
      {L"lzgmin.exe \"\"", L""},
      {L"lzgmin.exe \"\" ", L""},
      {L"lzgmin.exe \"http://a/b c\" d", L"http://a/b c"},
      {L"lzgmin.exe http://a?x=\"1 2\"&y z", L"http://a?x=1 2&y"},
      {L"lzgmin.exe a\"b c\"d", L"ab cd"},
      {L"lzgmin.exe \"unterminated arg", L"unterminated arg"},
      {L"lzgmin.exe \"C:\\dir\\\" next", L"C:\\dir\\"},  // no escape character
      {L"lzgmin.exe a\\\"b c\"", L"a\\b c"},
      {L"lzgmin.exe\t\x01\x1F http://a", L"http://a"},
      {L"lzgmin.exe\x20\x21x", L"!x"},
      {L"\"lzg min.exe\"http://a", L""},  // still the program path
      {L"\"\" lzgmin.exe http://a", L"http://a"},
      {L"lzgmin.exe 中文地址 x", L"中文地址"},
      {L"lzgmin.exe --type=renderer --lang=zh-CN", L"--type=renderer"},
  };
  // The failure message carries the command line in UTF-8 so that a case with Chinese text or
  // control units can be told apart in the test output.
  for (const Case& c : cases) {
    EXPECT_EQ(lzg::FirstArgument(c.command_line), c.expected) << testutil::ToUtf8(c.command_line);
  }
  // The text ends at a zero unit, as a command line does.
  EXPECT_EQ(lzg::FirstArgument(std::wstring_view(L"p a\0b", 5)), L"a");
}

// Only the year and the month feed the cache name. The day is set mid-month so that no case sits
// on a month boundary.
SYSTEMTIME Date(WORD year, WORD month) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = 15;
  return t;
}

// Profile 0 maps to the lzgmin folder and profile 1 to lzgmin3game. The variable's own backslashes
// are kept as they are, and the parts are joined with forward slashes, so the expected paths mix
// both separators.
TEST(ProfileFolders, PathsPerProfile) {
  testutil::ScopedEnv env{{L"TEMP", L"C:\\users\\p\\Temp"}, {L"APPDATA", L"C:\\users\\p\\AppData\\Roaming"}};
  lzg::ProfileFolders d0 = lzg::ComputeProfileFolders(0, Date(2024, 6));
  EXPECT_EQ(d0.cache, L"C:\\users\\p\\Temp/lzgmin/cache2406");
  EXPECT_EQ(d0.cookies, L"C:\\users\\p\\AppData\\Roaming/lzgmin/cookies");
  EXPECT_EQ(d0.user_data, L"C:\\users\\p\\AppData\\Roaming/lzgmin/UserData");
  lzg::ProfileFolders d1 = lzg::ComputeProfileFolders(1, Date(2024, 6));
  EXPECT_EQ(d1.cache, L"C:\\users\\p\\Temp/lzgmin3game/cache2406");
  EXPECT_EQ(d1.cookies, L"C:\\users\\p\\AppData\\Roaming/lzgmin3game/cookies");
  EXPECT_EQ(d1.user_data, L"C:\\users\\p\\AppData\\Roaming/lzgmin3game/UserData");

  // A new month moves the cache only.
  lzg::ProfileFolders next = lzg::ComputeProfileFolders(0, Date(2024, 7));
  // The month enters the cache path only. Cookies and user data keep one path across months, so
  // they survive the monthly change of cache folder.
  EXPECT_EQ(next.cache, L"C:\\users\\p\\Temp/lzgmin/cache2407");
  EXPECT_EQ(next.cookies, d0.cookies);
  EXPECT_EQ(next.user_data, d0.user_data);
}

// The suffix is the last two digits of the year followed by the two-digit month. For example,
// 2009-01 gives 0901, and 2100-12 gives 0012 because the century drops out.
TEST(ProfileFolders, DateSuffix) {
  struct Case {
    WORD year, month;
    const wchar_t* suffix;
  };
  const Case cases[] = {{2024, 6, L"2406"}, {2009, 1, L"0901"}, {2100, 12, L"0012"}, {1999, 10, L"9910"}};
  for (const Case& c : cases) EXPECT_EQ(lzg::DateSuffix(Date(c.year, c.month)), c.suffix) << c.year;
}

// An unset, empty or too long variable leaves the folders built from it absent instead of
// producing a bad path. A TEMP of 1023 units is still taken, and one of 1024 is not.
TEST(ProfileFolders, UnusableVariablesLeaveTheirSettingsAlone) {
  testutil::ScopedEnv env;
  const std::wstring fits(1023, L'T'), too_long(1024, L'T'), huge(5000, L'A');
  struct Case {
    const char* what;
    std::optional<std::wstring> temp, appdata;
    bool cache, appdata_folders;
  };
  const Case cases[] = {
      {"TEMP unset", std::nullopt, L"C:\\a", false, true},
      {"TEMP empty", L"", L"C:\\a", false, true},
      {"APPDATA unset", L"C:\\t", std::nullopt, true, false},
      {"APPDATA empty", L"", L"", false, false},
      {"1023 units fit", fits, fits, true, true},
      {"1024 units do not", too_long, huge, false, false},
  };
  // Both variables are set anew in each case, so a case never inherits the previous case's values.
  // A nullopt in the table stands for an unset variable, as the case names say.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    env.Set(L"TEMP", c.temp);
    env.Set(L"APPDATA", c.appdata);
    lzg::ProfileFolders d = lzg::ComputeProfileFolders(1, Date(2030, 2));
    EXPECT_EQ(d.cache.has_value(), c.cache);
    EXPECT_EQ(d.cookies.has_value(), c.appdata_folders);
    EXPECT_EQ(d.user_data.has_value(), c.appdata_folders);
    // The path is compared only where one was produced. February 2030 gives the suffix 3002.
    if (c.cache) {
      EXPECT_EQ(*d.cache, *c.temp + L"/lzgmin3game/cache3002");
    }
    if (c.appdata_folders) {
      EXPECT_EQ(*d.user_data, *c.appdata + L"/lzgmin3game/UserData");
    }
  }
}

// The test's temporary folder serves as the program's folder. The configuration is written through
// ToAnsi, so the Chinese titles go into the file in the system's ANSI code page.
class Launch : public testing::Test {
 protected:
  void WriteConfig(const std::wstring& text) const {
    testutil::WriteBytes(dir_.File(L"zeRoVedi.dat"), testutil::ToAnsi(text));
  }
  lzg::LaunchPlan Prepare(const wchar_t* command_line) const { return lzg::PrepareLaunch(command_line, dir_.Dir()); }
  testutil::TempDir dir_;
  testutil::ScopedEnv env_;
};

// doUrl2 is the home address of profile 0, and the trimmed number in 52lzg.dat is appended to it
// as &tg=42. Any non-empty first argument selects profile 1 and becomes the home address as given,
// even text that is not an address. title_0 and title_1 supply each profile's window title.
TEST_F(Launch, ProfileAndHomeAddress) {
  env_.Set(L"TEMP", L"C:\\t");
  env_.Set(L"APPDATA", L"C:\\a");
  WriteConfig(L"[dump]\r\ndoUrl2=http://game/?u=1\r\nistui=1\r\ntitle_0=平台\r\ntitle_1=游戏\r\nistest=1\r\n");
  testutil::WriteBytes(dir_.File(L"52lzg.dat"), " 42 \r\n");
  struct Case {
    const wchar_t* command_line;
    const wchar_t* first_argument;
    int profile;
    const wchar_t* home;
    const wchar_t* title;
  };
  const Case cases[] = {
      {L"lzgmin.exe", L"", 0, L"http://game/?u=1&tg=42", L"平台"},
      {L"lzgmin.exe \"\"", L"", 0, L"http://game/?u=1&tg=42", L"平台"},
      {L"lzgmin.exe http://popup/x?y=2", L"http://popup/x?y=2", 1, L"http://popup/x?y=2", L"游戏"},
      {L"lzgmin.exe \"\" http://popup/", L"http://popup/", 1, L"http://popup/", L"游戏"},
      {L"lzgmin.exe not-an-address", L"not-an-address", 1, L"not-an-address", L"游戏"},
      {L"\"C:\\a b\\lzgmin.exe\" \"http://q/a b\"", L"http://q/a b", 1, L"http://q/a b", L"游戏"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testutil::ToUtf8(c.command_line));
    const lzg::LaunchPlan plan = Prepare(c.command_line);
    EXPECT_EQ(plan.first_argument, c.first_argument);
    EXPECT_EQ(plan.profile, c.profile);
    EXPECT_EQ(plan.settings.profile, c.profile);
    EXPECT_EQ(plan.homepage, c.home);
    EXPECT_EQ(plan.settings.title, c.title);
    // The profile's folders, where they reach the engine's settings.
    lzg::EngineApp app;
    // ConfigureEngineApp computes the cache from the current local date. The expected value
    // therefore takes its suffix from GetLocalTime as well, and not from a fixed date.
    lzg::ConfigureEngineApp(app, plan.profile);
    SYSTEMTIME now;
    GetLocalTime(&now);
    const std::wstring name = c.profile ? L"/lzgmin3game" : L"/lzgmin";
    EXPECT_EQ(app.Cache(), L"C:\\t" + name + L"/cache" + lzg::DateSuffix(now));
    EXPECT_EQ(app.Cookies(), L"C:\\a" + name + L"/cookies");
    EXPECT_EQ(app.UserDataPath(), L"C:\\a" + name + L"/UserData");
  }
}

// A missing file still counts as a read configuration and yields profile 0's defaults. The file
// exists only after SaveStartEntries writes the step entry.
TEST_F(Launch, NoConfigurationFile) {
  const lzg::LaunchPlan plan = Prepare(L"lzgmin.exe");
  EXPECT_EQ(plan.profile, 0);
  EXPECT_EQ(plan.homepage, L"");
  EXPECT_EQ(plan.settings.title, L"澜舟阁游戏");
  EXPECT_TRUE(plan.configuration_read);
  // The plan only reads; the start's save (which the launch sequence runs aside) makes the file.
  EXPECT_FALSE(testutil::Exists(dir_.File(L"zeRoVedi.dat")));
  EXPECT_TRUE(lzg::SaveStartEntries(plan.settings));
  EXPECT_EQ(testutil::IniValue(dir_.File(L"zeRoVedi.dat"), L"step"), L"GetConfig|GetConfig_02|");
}

// The plan knows no engine switches: an engine sub-process's command line is a first argument like any other.
// The launch sequence never prepares a plan in a sub-process (test_launch_e2e checks that the file stays).
TEST_F(Launch, PlanTakesAnEngineSwitchAsAnyFirstArgument) {
  // The file holds uid=u, yet after saving from this plan the uid entry reads empty. The step
  // entry is the same as in a start without a file.
  WriteConfig(L"[dump]\r\nuid=u\r\nip=00\r\n");
  const lzg::LaunchPlan plan = Prepare(L"lzgmin.exe --type=gpu-process --lang=zh-CN");
  EXPECT_EQ(plan.first_argument, L"--type=gpu-process");
  EXPECT_EQ(plan.profile, 1);
  EXPECT_TRUE(lzg::SaveStartEntries(plan.settings));
  EXPECT_EQ(testutil::IniValue(dir_.File(L"zeRoVedi.dat"), L"uid"), L"");
  EXPECT_EQ(testutil::IniValue(dir_.File(L"zeRoVedi.dat"), L"step"), L"GetConfig|GetConfig_02|");
}

// 52lzg.dat is opened with no sharing, so the launch cannot read it. The plan must neither throw
// nor lose the values read from the configuration. The home address then comes without the tg
// part.
TEST_F(Launch, ConfigurationFailureIsSwallowed) {
  WriteConfig(L"[dump]\r\nistui=1\r\ndoUrl2=http://g/\r\ntitle_0=读到了\r\n");
  testutil::WriteBytes(dir_.File(L"52lzg.dat"), "9");
  HANDLE lock = CreateFileW(dir_.File(L"52lzg.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  lzg::LaunchPlan plan;
  EXPECT_NO_THROW(plan = Prepare(L"lzgmin.exe"));
  CloseHandle(lock);
  EXPECT_EQ(plan.homepage, L"http://g/");
  EXPECT_EQ(plan.settings.title, L"读到了");
}

// Whatever the load throws (a file of some GiB once ended the start with std::length_error, no window and no
// log line), the start goes on with the defaults of its profile and says so in the log.
TEST_F(Launch, AFailingLoadStartsWithTheDefaults) {
  // The third argument of PrepareLaunch replaces the loader, so each case can inject a loader that
  // fails.
  struct Case {
    const wchar_t* command_line;
    int profile;
    const wchar_t* home;
  };
  const Case cases[] = {{L"lzgmin.exe", 0, L""}, {L"lzgmin.exe http://popup/", 1, L"http://popup/"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    std::string log_before;
    testutil::ReadBytes(lzg::log::FilePath(), log_before);
    lzg::LaunchPlan plan;
    EXPECT_NO_THROW(plan = lzg::PrepareLaunch(c.command_line, dir_.Dir(), [](const std::wstring&, int) -> lzg::Settings {
      throw std::length_error("basic_string::_M_create");
    }));
    EXPECT_EQ(plan.profile, c.profile);
    EXPECT_EQ(plan.homepage, c.home);
    EXPECT_EQ(plan.settings.exe_dir, dir_.Dir());
    EXPECT_EQ(plan.settings.profile, c.profile);
    EXPECT_EQ(plan.settings.title, L"澜舟阁游戏");
    EXPECT_EQ(plan.settings.own().size, lzg::kDefaultSize);
    EXPECT_EQ(plan.settings.preset, lzg::kDefaultPreset);
    EXPECT_FALSE(plan.configuration_read) << "nothing is saved from defaults";
    std::string log_after;
    testutil::ReadBytes(lzg::log::FilePath(), log_after);
    // The search starts after the log's earlier length. A line written by the previous case
    // therefore cannot satisfy this one.
    EXPECT_NE(log_after.find("The configuration could not be loaded", log_before.size()), std::string::npos);
  }
}

}  // namespace
