// The executable's path and directory, a path of any length read whole, the file checks, and paths compared as
// Windows compares them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>

#include "base/files.h"
#include "tests/support/test_util.h"

namespace {

TEST(Files, ExePathAndDirectoryOfThisProgram) {
  const std::wstring path = lzg::ExePath();
  const std::wstring dir = lzg::ExeDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), L'\\');
  EXPECT_EQ(path, dir + L"test_files.exe");
  EXPECT_TRUE(lzg::FileExists(path));
  EXPECT_FALSE(lzg::DirectoryExists(path));
  EXPECT_TRUE(lzg::DirectoryExists(dir));
  EXPECT_FALSE(lzg::FileExists(dir));
  EXPECT_FALSE(lzg::FileExists(dir + L"no such file"));
  EXPECT_FALSE(lzg::DirectoryExists(dir + L"no such folder"));
}

// Wine cannot start a program from a path longer than MAX_PATH, so the reading itself is driven with paths of every length around the buffer's steps, cut as GetModuleFileNameW cuts.
TEST(Files, APathOfAnyLengthIsReadWhole) {
  for (size_t length : {size_t{1}, size_t{259}, size_t{260}, size_t{261}, size_t{519}, size_t{520}, size_t{1040},
                        size_t{1500}, size_t{32767}}) {
    std::wstring path = L"C:\\";
    while (path.size() < length) path += static_cast<wchar_t>(L'a' + path.size() % 26);
    path.resize(length);
    int calls = 0;
    const std::wstring read = lzg::ReadWhole([&](wchar_t* buffer, DWORD size) -> DWORD {
      ++calls;
      const size_t n = std::min<size_t>(path.size(), size);
      path.copy(buffer, n);
      if (n == size) {
        buffer[size - 1] = L'\0';  // cut and terminated, as the system does
        return size;
      }
      buffer[n] = L'\0';
      return static_cast<DWORD>(n);
    });
    EXPECT_EQ(read, path) << "length " << length;
    EXPECT_LE(calls, 9) << "length " << length;
  }
  EXPECT_EQ(lzg::ReadWhole([](wchar_t*, DWORD) -> DWORD { return 0; }), L"");
  // A call that never fits ends, empty, instead of growing forever.
  EXPECT_EQ(lzg::ReadWhole([](wchar_t*, DWORD size) { return size; }), L"");
}

// One folder however it is written: full or relative, either slash, any case, a trailing separator, "." and "..",
// and 8.3 short names for any part that exists (a TEMP of "C:\Users\ADMINI~1\..." from one start, the long
// name from another). The part that does not exist yet is kept as written.
TEST(Files, PathsCompareAsWindowsComparesThem) {
  testutil::TempDir dir;
  const std::wstring user = dir / L"Administrator Long Name";
  const std::wstring temp = user + L"\\AppData Local Temp";
  ASSERT_TRUE(CreateDirectoryW(user.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
  const std::wstring short_temp = testutil::ShortPath(temp);
  const std::wstring short_user = testutil::ShortPath(user);
  ASSERT_FALSE(short_temp.empty());
  ASSERT_NE(short_temp, temp) << "no 8.3 names on this drive";
  auto upper = [](std::wstring s) {
    CharUpperBuffW(s.data(), static_cast<DWORD>(s.size()));
    return s;
  };
  auto slashed = [](std::wstring s) {
    std::replace(s.begin(), s.end(), L'\\', L'/');
    return s;
  };
  const std::wstring cache = L"\\lzgmin\\cache2412";  // not made yet
  struct Case {
    std::wstring a, b;
    bool same;
  } cases[] = {
      {temp, temp, true},
      {temp, short_temp, true},
      {temp, short_user + L"\\AppData Local Temp", true},
      {temp, user + L"\\" + short_temp.substr(short_temp.find_last_of(L'\\') + 1), true},
      {temp, short_temp + L"\\", true},
      {temp, slashed(short_temp) + L"/", true},
      {temp, upper(temp), true},
      {temp, dir / L"x\\..\\Administrator Long Name\\.\\AppData Local Temp", true},
      {temp + cache, short_temp + cache, true},
      {temp + cache, slashed(short_temp + cache), true},
      {temp + cache, upper(short_temp) + L"\\LZGMIN\\CACHE2412\\", true},
      {temp + cache, short_temp + cache + L"-2", false},
      {temp + cache, temp + L"\\lzgmin", false},
      {temp, user, false},
      {temp, short_user, false},
      {temp, temp + L" 2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testutil::ToUtf8(c.a) << " | " << testutil::ToUtf8(c.b));
    EXPECT_EQ(lzg::ComparablePath(c.a) == lzg::ComparablePath(c.b), c.same)
        << testutil::ToUtf8(lzg::ComparablePath(c.a)) << " | " << testutil::ToUtf8(lzg::ComparablePath(c.b));
  }
  // The long form, whole, as the comparison sees it; a drive's root keeps its separator.
  EXPECT_EQ(lzg::ComparablePath(short_temp + cache), upper(temp + cache));
  EXPECT_EQ(lzg::ComparablePath(L"c:/"), L"C:\\");
  EXPECT_EQ(lzg::ComparablePath(L"C:\\"), L"C:\\");
  EXPECT_EQ(lzg::ComparablePath(L"C:\\no such folder\\x\\"), L"C:\\NO SUCH FOLDER\\X");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
