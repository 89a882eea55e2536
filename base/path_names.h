// One file or folder, however it is written, and a name for a kernel object of the session that stands for it.
#pragma once

#include <string>
#include <string_view>

namespace lzg {

// `path` as Windows compares paths, so that every spelling of one file or folder gives the same text: the full
// path in its long form (8.3 short names such as "ADMINI~1" spelled out as far as the path exists), backslashes,
// no trailing separator, upper case.
std::wstring ComparablePath(const std::wstring& path);

// "Local\lzgmin-<kind>-<hash of ComparablePath(path)>": `kind` is letters and dashes.
std::wstring PathObjectName(std::wstring_view kind, const std::wstring& path);

}  // namespace lzg
