// The running executable, whole-file reads, file existence, and paths as Windows compares them.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace lzg {

// A text read through a call of GetModuleFileNameW's kind (writes at most `size` characters, returns how many,
// and returns `size` when the text was cut), in a buffer grown until it fits; empty when the call fails.
std::wstring ReadWhole(const std::function<DWORD(wchar_t* buffer, DWORD size)>& read);

// The executable's full path, however long; empty only when Windows cannot tell it.
std::wstring ExePath();
// The executable's directory with a trailing delimiter; empty when the path is unknown.
std::wstring ExeDirectory();

// The file's first bytes, at most `max_bytes` of them; none when it cannot be opened or read.
struct FileStart {
  std::string bytes;
  bool whole = true;  // the bytes are the whole file
};
std::optional<FileStart> ReadFileStart(const std::wstring& path, size_t max_bytes);

// The whole file's bytes; none when it cannot be opened or read to its end, or is larger than `max_bytes`.
std::optional<std::string> ReadFileBytes(const std::wstring& path, size_t max_bytes);

// A file, not a directory, is there.
bool FileExists(const std::wstring& path);
bool DirectoryExists(const std::wstring& path);

// `path` as Windows compares names: full, with backslashes, in its long form, without a trailing separator (a
// drive's root keeps its own), in upper case. An 8.3 short name ("C:\Users\ADMINI~1") and its long name are one
// folder to the file system, so the longest part of the path that exists is written long; the rest, not made yet,
// stays as given.
std::wstring ComparablePath(const std::wstring& path);

}  // namespace lzg
