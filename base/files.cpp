#include "base/files.h"

#include <windows.h>

#include <algorithm>
#include <utility>

namespace lzg {
namespace {

// A full path, without a trailing separator, with its longest existing part in its long form.
std::wstring LongForm(const std::wstring& full) {
  std::wstring head = full, tail;
  for (;;) {
    const DWORD size = GetLongPathNameW(head.c_str(), nullptr, 0);
    std::wstring long_head(size, L'\0');
    const DWORD n = size ? GetLongPathNameW(head.c_str(), long_head.data(), size) : 0;
    if (n && n < size) {
      long_head.resize(n);
      return long_head + tail;
    }
    const size_t cut = head.find_last_of(L'\\');
    // Down to the root ("C:\", "\\server\"): nothing below it exists.
    if (cut == std::wstring::npos || cut < 3) return full;
    tail = head.substr(cut) + tail;
    head.erase(cut);
  }
}

}  // namespace

std::wstring ReadWhole(const std::function<DWORD(wchar_t* buffer, DWORD size)>& read) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = read(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::wstring();
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    if (buffer.size() >= 65536) return std::wstring();  // beyond the longest path Windows has
    buffer.resize(buffer.size() * 2);
  }
}

std::wstring ExePath() {
  // A fixed buffer would turn a long installation path into no path at all.
  return ReadWhole([](wchar_t* buffer, DWORD size) { return GetModuleFileNameW(nullptr, buffer, size); });
}

std::wstring ExeDirectory() {
  const std::wstring path = ExePath();
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::optional<FileStart> ReadFileStart(const std::wstring& path, size_t max_bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) {
    CloseHandle(h);
    return std::nullopt;
  }
  // Never more than the bound in memory, whatever size the file says it has: a 32-bit process cannot hold a
  // file of some GiB.
  FileStart start;
  start.whole = static_cast<unsigned long long>(size.QuadPart) <= max_bytes;
  start.bytes.resize(start.whole ? static_cast<size_t>(size.QuadPart) : max_bytes);
  size_t got_total = 0;
  bool ok = true;
  while (got_total < start.bytes.size()) {
    const DWORD want = static_cast<DWORD>(std::min<size_t>(start.bytes.size() - got_total, 1u << 20));
    DWORD got = 0;
    if (!(ok = ReadFile(h, start.bytes.data() + got_total, want, &got, nullptr)) || got == 0) break;
    got_total += got;
  }
  // A file that grew while it was read still counts by the size it had.
  CloseHandle(h);
  if (!ok) return std::nullopt;
  start.bytes.resize(got_total);
  return start;
}

std::optional<std::string> ReadFileBytes(const std::wstring& path, size_t max_bytes) {
  std::optional<FileStart> start = ReadFileStart(path, max_bytes);
  if (!start || !start->whole) return std::nullopt;
  return std::move(start->bytes);
}

bool FileExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring ComparablePath(const std::wstring& path) {
  std::wstring full = ReadWhole([&](wchar_t* buffer, DWORD size) {
    // GetFullPathNameW answers a buffer too small with the size it needs, which is larger.
    const DWORD n = GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    return n >= size ? size : n;
  });
  if (full.empty()) full = path;
  for (wchar_t& c : full)
    if (c == L'/') c = L'\\';
  // "C:\" keeps its separator: it is the name of the root.
  while (full.size() > 1 && full.back() == L'\\' && !(full.size() == 3 && full[1] == L':')) full.pop_back();
  full = LongForm(full);
  if (!full.empty()) CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  return full;
}

}  // namespace lzg
