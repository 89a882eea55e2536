// Several instances of the client on one configuration file at once, as players run them: processes that save
// entries of their own many times while others read it, as the client does (under the file's lock) and as the
// launcher does (through the profile functions, with no lock). No reader may ever see a torn file, no entry the
// launcher wrote may go, and every writer's last value must stay.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/settings.h"
#include "tests/support/test_util.h"

namespace {

using testutil::IniValue;

// What the launcher wrote before it started the instances.
const std::pair<const wchar_t*, const wchar_t*> kLauncherEntries[] = {
    {L"doUrl2", L"http://game.example/play?token=一二三"},
    {L"SkinName", L"Topaz 2017"},
    {L"uid", L"玩家一号"},
    {L"ip", L"0A1B2C"},
    {L"title_0", L"澜舟阁游戏平台"},
    {L"istest", L"1"},
    {L"step", L"GetConfig|GetConfig_02|"},
};
constexpr int kSaves = 40;
constexpr int kWriters = 4;  // 0 and 1 save their profile's size; the others entries of their own
constexpr int kReaders = 2;  // of each kind

std::wstring StopEventName(DWORD parent) { return L"Local\\lzgtest-config-sharing-" + std::to_wstring(parent); }

std::wstring WriterKey(int writer) { return L"writer" + std::to_wstring(writer); }

// ---- the roles, each a process of this executable ----

int Writer(int writer, const std::wstring& dir) {
  for (int k = 1; k <= kSaves; ++k) {
    bool saved;
    if (writer < 2) {
      lzg::Settings s = lzg::DefaultSettings(dir, writer);
      s.own().size = {1000 + k, 700 + k};
      s.own().preset = static_cast<std::uint8_t>(k % 7);
      saved = lzg::SaveSizeEntries(s);
    } else {
      lzg::ConfigFile ini(dir + lzg::kConfigFileName);
      ini.ReadSection();
      ini.SetInteger(WriterKey(writer), k);
      ini.SetInteger(WriterKey(writer) + L"_half", k / 2);
      saved = ini.Commit();
    }
    if (!saved) {
      std::fprintf(stderr, "writer %d: save %d failed\n", writer, k);
      return 1;
    }
  }
  return 0;
}

// Reads until told to stop; the number of reads goes into `<dir>reads-<name>.txt`.
template <class ReadOnce>
int Reader(const std::wstring& dir, const std::wstring& name, DWORD parent, ReadOnce read_once) {
  HANDLE stop = OpenEventW(SYNCHRONIZE, FALSE, StopEventName(parent).c_str());
  if (!stop) return 3;
  int reads = 0, bad = 0;
  do {
    bad += !read_once();
    ++reads;
  } while (WaitForSingleObject(stop, 0) == WAIT_TIMEOUT);
  CloseHandle(stop);
  testutil::WriteBytes(dir + L"reads-" + name + L".txt", std::to_string(reads));
  return bad ? 2 : 0;
}

// The client's start: one read of the section under the lock.
bool ClientReads(const std::wstring& dir) {
  const lzg::Settings s = lzg::LoadSettings(dir, 0);
  const bool whole = s.game_url == kLauncherEntries[0].second && s.skin_name == L"Topaz 2017" &&
                     s.title == L"澜舟阁游戏平台" && s.user_id == L"玩家一号" && s.is_test == 1;
  if (!whole) std::fprintf(stderr, "client reader: address \"%s\"\n", testutil::ToUtf8(s.game_url).c_str());
  return whole;
}

// The launcher: entry by entry through the profile functions, and the file's bytes, without any lock.
bool LauncherReads(const std::wstring& dir) {
  const std::wstring path = dir + lzg::kConfigFileName;
  for (const auto& [key, value] : kLauncherEntries) {
    const std::wstring now = IniValue(path, key);
    if (now != value) {
      std::fprintf(stderr, "launcher reader: %s is \"%s\"\n", testutil::ToUtf8(key).c_str(),
                   testutil::ToUtf8(now).c_str());
      return false;
    }
  }
  // The file's bytes, opened as a program that shares the file should (a replace holds its new file open for
  // deletion for a moment, so an open that does not share deletion may meet a sharing violation then).
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "launcher reader: the file cannot be opened (error %lu)\n", GetLastError());
    return false;
  }
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(h, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(h);
  if (bytes.find("[other]\r\nkeep=") == std::string::npos) {
    std::fprintf(stderr, "launcher reader: the file's bytes are not whole (%u bytes)\n",
                 static_cast<unsigned>(bytes.size()));
    return false;
  }
  return true;
}

bool IsRole(const std::wstring& arg) {
  return arg == L"--writer" || arg == L"--client-reader" || arg == L"--launcher-reader";
}

// The roles take the folder without its trailing separator: "C:\dir\" would escape its closing quote.
int RunRole(int argc, wchar_t** argv) {
  if (argc < 4) return 4;
  const std::wstring role = argv[1], dir = std::wstring(argv[2]) + L"\\";
  if (role == L"--writer" && argc == 4) return Writer(_wtoi(argv[3]), dir);
  if (argc != 5) return 4;
  const DWORD parent = static_cast<DWORD>(_wtoi(argv[3]));
  const std::wstring name = argv[4];
  if (role == L"--client-reader") return Reader(dir, name, parent, [&] { return ClientReads(dir); });
  if (role == L"--launcher-reader") return Reader(dir, name, parent, [&] { return LauncherReads(dir); });
  return 4;
}

// ---- the test ----

struct Child {
  std::wstring what;
  PROCESS_INFORMATION pi{};
};

Child Start(const std::wstring& what, const std::wstring& args) {
  Child c{what, {}};
  std::wstring cmd = L"\"" + testutil::SelfPath() + L"\" " + args;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (!CreateProcessW(testutil::SelfPath().c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &c.pi))
    ADD_FAILURE() << "cannot start " << testutil::ToUtf8(what);
  return c;
}

DWORD Finish(Child& c, DWORD ms) {
  DWORD code = 0xFFFFFFFF;
  if (!c.pi.hProcess) return code;
  if (WaitForSingleObject(c.pi.hProcess, ms) != WAIT_OBJECT_0) {
    ADD_FAILURE() << testutil::ToUtf8(c.what) << " did not end";
    TerminateProcess(c.pi.hProcess, 0xDEAD);
    WaitForSingleObject(c.pi.hProcess, 5000);
  }
  GetExitCodeProcess(c.pi.hProcess, &code);
  CloseHandle(c.pi.hThread);
  CloseHandle(c.pi.hProcess);
  c.pi = {};
  return code;
}

TEST(ConfigSharing, EveryWriteStaysAndEveryReaderSeesWholeFiles) {
  ASSERT_EQ(GetACP(), 936u) << "tests run with the Simplified Chinese code page";
  testutil::TempDir dir;
  const std::wstring path = dir.File(lzg::kConfigFileName);
  std::wstring text = L"[dump]\r\n";
  for (const auto& [key, value] : kLauncherEntries) text += std::wstring(key) + L"=" + value + L"\r\n";
  text += L"[other]\r\nkeep=其他程序的\r\n";
  testutil::WriteBytes(path, testutil::ToAnsi(text));

  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, StopEventName(GetCurrentProcessId()).c_str());
  ASSERT_NE(stop, nullptr);
  const std::wstring parent = std::to_wstring(GetCurrentProcessId());
  std::vector<Child> readers, writers;
  std::vector<std::wstring> reader_names;
  for (int i = 0; i < kReaders; ++i) {
    for (const wchar_t* kind : {L"client", L"launcher"}) {
      const std::wstring name = std::wstring(kind) + std::to_wstring(i);
      reader_names.push_back(name);
      readers.push_back(
          Start(name + L" reader", L"--" + std::wstring(kind) + L"-reader \"" + dir.Path() + L"\" " + parent + L" " + name));
    }
  }
  for (int w = 0; w < kWriters; ++w)
    writers.push_back(Start(L"writer " + std::to_wstring(w), L"--writer \"" + dir.Path() + L"\" " + std::to_wstring(w)));

  for (Child& w : writers) EXPECT_EQ(Finish(w, 600000), 0u) << testutil::ToUtf8(w.what);
  SetEvent(stop);
  for (Child& r : readers) EXPECT_EQ(Finish(r, 120000), 0u) << testutil::ToUtf8(r.what) << " saw a torn file";
  CloseHandle(stop);

  // The readers read while the writers wrote.
  for (const std::wstring& name : reader_names) {
    std::string reads;
    testutil::ReadBytes(dir.File(L"reads-" + name + L".txt"), reads);
    EXPECT_GE(std::atoi(reads.c_str()), 5) << testutil::ToUtf8(name);
  }
  // Every entry the launcher wrote, every writer's last value, the other section; no copy left.
  for (const auto& [key, value] : kLauncherEntries) EXPECT_EQ(IniValue(path, key), value) << testutil::ToUtf8(key);
  for (int p = 0; p < 2; ++p) {
    const std::wstring i = std::to_wstring(p);
    EXPECT_EQ(IniValue(path, L"Width_" + i), std::to_wstring(1000 + kSaves));
    EXPECT_EQ(IniValue(path, L"Height_" + i), std::to_wstring(700 + kSaves));
    EXPECT_EQ(IniValue(path, L"SizeIndex_" + i), std::to_wstring(kSaves % 7));
  }
  for (int w = 2; w < kWriters; ++w) {
    EXPECT_EQ(IniValue(path, WriterKey(w)), std::to_wstring(kSaves));
    EXPECT_EQ(IniValue(path, WriterKey(w) + L"_half"), std::to_wstring(kSaves / 2));
  }
  EXPECT_EQ(IniValue(path, L"keep", L"other"), L"其他程序的");
  EXPECT_FALSE(testutil::Exists(lzg::ConfigFile::CopyPath(path)));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && IsRole(argv[1])) return RunRole(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
