#include "base/path_names.h"

#include <windows.h>

#include <cwchar>

#include "base/files.h"

namespace lzg {
namespace {

std::wstring FullPath(const std::wstring& path) {
  const std::wstring full = ReadWhole([&](wchar_t* buffer, DWORD size) {
    const DWORD n = GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    return n > size ? size : n;  // too small: the size it needs, which ReadWhole takes as "cut"
  });
  return full.empty() ? path : full;
}

// The long form of the part of `full` that exists, with the rest as it is: a folder that is not there yet has
// no other spelling, but the folders above it may.
std::wstring LongForm(const std::wstring& full) {
  size_t end = full.size();
  for (;;) {
    const std::wstring head = full.substr(0, end);
    const std::wstring long_head = ReadWhole([&](wchar_t* buffer, DWORD size) {
      const DWORD n = GetLongPathNameW(head.c_str(), buffer, size);
      return n > size ? size : n;
    });
    if (!long_head.empty()) return long_head + full.substr(end);
    // One folder up; the root ("C:\") keeps its separator.
    const size_t slash = end == 0 ? std::wstring::npos : full.find_last_of(L'\\', end - 1);
    if (slash == std::wstring::npos) return full;
    const size_t parent_end = slash == 2 && full[1] == L':' ? 3 : slash;
    if (parent_end == 0 || parent_end >= end) return full;
    end = parent_end;
  }
}

}  // namespace

std::wstring ComparablePath(const std::wstring& path) {
  std::wstring full = FullPath(path);
  for (wchar_t& c : full)
    if (c == L'/') c = L'\\';
  full = LongForm(full);
  // "C:\" keeps its separator: it is the name of the root.
  while (full.size() > 1 && full.back() == L'\\' && !(full.size() == 3 && full[1] == L':')) full.pop_back();
  if (!full.empty()) CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
  return full;
}

std::wstring PathObjectName(std::wstring_view kind, const std::wstring& path) {
  unsigned long long hash = 14695981039346656037ull;
  for (wchar_t c : ComparablePath(path)) hash = (hash ^ static_cast<unsigned short>(c)) * 1099511628211ull;
  wchar_t hex[24];
  swprintf(hex, 24, L"%016llx", hash);
  return L"Local\\lzgmin-" + std::wstring(kind) + L"-" + hex;
}

}  // namespace lzg
