/*
 * Hashes the ComparablePath form character by character, so differently written paths to one
 * folder share one object name.
 */
#include "base/path_names.h"

#include <cwchar>

#include "base/files.h"

namespace lzg {

std::wstring PathObjectName(std::wstring_view kind, const std::wstring& path) {
  unsigned long long hash = 14695981039346656037ull;
  for (wchar_t c : ComparablePath(path)) hash = (hash ^ static_cast<unsigned short>(c)) * 1099511628211ull;
  wchar_t hex[24];
  swprintf(hex, 24, L"%016llx", hash);
  return L"Local\\lzgmin-" + std::wstring(kind) + L"-" + hex;
}

}  // namespace lzg
