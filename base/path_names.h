// A name for a kernel object of the session that stands for one file or folder, however its path is written.
#pragma once

#include <string>
#include <string_view>

namespace lzg {

// "Local\lzgmin-<kind>-<hash of ComparablePath(path)>" (files.h): `kind` is letters and dashes.
std::wstring PathObjectName(std::wstring_view kind, const std::wstring& path);

}  // namespace lzg
