#include "config/config_file.h"

#include <windows.h>

#include <vector>

#include "base/log.h"
#include "base/path_names.h"
#include "base/text.h"
#include "config/config_int.h"

namespace lzg {
namespace {

constexpr DWORD kValueBuffer = 2048;  // longer values arrive cut to 2047 units

// A save or a read holds the lock for milliseconds; an instance that holds it longer has hung, and this one goes
// on: it reads without the lock, and does not write.
constexpr DWORD kLockWaitMs = 3000;

// A reader that opened the file without letting it be replaced (the launcher, through the profile functions)
// holds it for a moment; the replace waits that long for it.
constexpr int kReplaceTries = 40;
constexpr DWORD kReplacePauseMs = 25;

// The copy's bytes are the file's: far more than a configuration file ever holds is refused, not copied.
constexpr DWORD kMaxFileBytes = 16 * 1024 * 1024;

void RemoveCopy(const std::wstring& copy) {
  SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(copy.c_str());
}

// The file's bytes into a new file `copy`, dated now: the platform keeps files it parsed by name and time, and a
// copy dated as the file it came from could be taken for an earlier copy of that name.
DWORD CopyBytes(const std::wstring& from, const std::wstring& copy, DWORD attributes) {
  const HANDLE in = CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD error = 0;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(in, &size)) error = GetLastError();
  else if (size.QuadPart > kMaxFileBytes) error = ERROR_FILE_TOO_LARGE;
  HANDLE out = INVALID_HANDLE_VALUE;
  if (!error) {
    out = CreateFileW(copy.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
    if (out == INVALID_HANDLE_VALUE) error = GetLastError();
  }
  std::vector<char> chunk(64 * 1024);
  DWORD got = 0, put = 0;
  while (!error) {
    if (!ReadFile(in, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr))
      error = GetLastError();
    else if (got == 0)
      break;
    else if (!WriteFile(out, chunk.data(), got, &put, nullptr) || put != got)
      error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  }
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  CloseHandle(in);
  return error;
}

DWORD Flush(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return GetLastError();
  const DWORD error = FlushFileBuffers(h) ? 0 : GetLastError();
  CloseHandle(h);
  return error;
}

DWORD Replace(const std::wstring& copy, const std::wstring& path) {
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(copy.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = GetLastError();
    const bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
    if (!held || attempt == kReplaceTries) return error;
    Sleep(kReplacePauseMs);
  }
}

std::wstring FileName(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The named object of the session that stands for the file, owned by this thread while held.
class ConfigFile::Lock {
 public:
  explicit Lock(const std::wstring& path) {
    const std::wstring name = LockName(path);
    mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
    // Made by an instance of another account in this session: wait on it all the same.
    if (!mutex_ && GetLastError() == ERROR_ACCESS_DENIED)
      mutex_ = OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
    if (!mutex_) return;
    const DWORD wait = WaitForSingleObject(mutex_, kLockWaitMs);
    // Abandoned: its holder was killed; what it left (a copy) goes at the next save.
    held_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  }
  ~Lock() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  bool held() const { return held_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

ConfigFile::ConfigFile(std::wstring path) : path_(std::move(path)) {}

ConfigFile::~ConfigFile() = default;

std::wstring ConfigFile::CopyPath(const std::wstring& path) { return path + L".lzgmin-new"; }

std::wstring ConfigFile::LockName(const std::wstring& path) { return PathObjectName(L"config", path); }

void ConfigFile::ReadSection() {
  if (!lock_) lock_ = std::make_unique<Lock>(path_);
  std::vector<wchar_t> buf(32768);
  DWORD n;
  // A full buffer comes back with size - 2 units: read again, larger.
  while ((n = GetPrivateProfileSectionW(kConfigSection, buf.data(), static_cast<DWORD>(buf.size()), path_.c_str())) +
                 2 >=
             buf.size() &&
         buf.size() < (1u << 26))
    buf.resize(buf.size() * 2);
  entries_.clear();
  for (const wchar_t* p = buf.data(); p < buf.data() + n && *p; p += wcslen(p) + 1) {
    const std::wstring line(p);
    const size_t eq = line.find(L'=');
    // An entry without "=" has no value: a read of it gives the default, and hides later ones of its name.
    if (eq == std::wstring::npos)
      entries_.push_back({Lower(line), std::wstring(), false});
    else
      entries_.push_back({Lower(line.substr(0, eq)), line.substr(eq + 1), true});
  }
  section_read_ = true;
}

std::wstring ConfigFile::ReadString(const std::wstring& key, const std::wstring& def) const {
  if (section_read_) {
    const Entry* e = Find(key);
    if (e && e->has_value) return Unquoted(e->raw);
    // The platform drops a default's trailing blanks.
    std::wstring d = def.substr(0, def.find_last_not_of(L' ') + 1);
    return d.substr(0, kValueBuffer - 1);
  }
  std::vector<wchar_t> buf(kValueBuffer);
  DWORD n = GetPrivateProfileStringW(kConfigSection, key.c_str(), def.c_str(), buf.data(), kValueBuffer,
                                     path_.c_str());
  return std::wstring(buf.data(), n < kValueBuffer ? n : kValueBuffer - 1);
}

size_t ConfigFile::StoredLength(const std::wstring& key) const {
  const Entry* e = section_read_ ? Find(key) : nullptr;
  if (!e || !e->has_value) return 0;
  const std::wstring& v = e->raw;
  const bool quoted = v.size() > 1 && (v[0] == L'"' || v[0] == L'\'') && v.back() == v[0];
  return quoted ? v.size() - 2 : v.size();
}

std::int32_t ConfigFile::ReadInteger(const std::wstring& key, std::int32_t def) const {
  return ConfigIntOr(ReadString(key, L""), def);
}

void ConfigFile::Set(const std::wstring& key, const std::wstring& value) {
  const Entry* e = section_read_ ? Find(key) : nullptr;
  if (e && e->has_value && e->raw == value) return;
  queued_.emplace_back(key, value);
}

void ConfigFile::SetInteger(const std::wstring& key, std::int32_t value) { Set(key, std::to_wstring(value)); }

bool ConfigFile::Commit() {
  bool saved = true;
  if (!queued_.empty()) {
    const DWORD error = WriteQueued();
    if (error == 0) {
      for (const auto& [key, value] : queued_) {
        Entry* e = Find(key);
        if (e)
          *e = {e->key, value, true};
        else if (section_read_)
          entries_.push_back({Lower(key), value, true});
      }
    } else {
      std::wstring keys;
      for (const auto& entry : queued_) keys += (keys.empty() ? L"" : L", ") + entry.first;
      log::Write(FileName(path_) + L": " + keys + L" not saved: " + SystemErrorText(error));
      saved = false;
    }
    queued_.clear();
  }
  lock_.reset();
  return saved;
}

DWORD ConfigFile::WriteQueued() {
  if (!lock_) lock_ = std::make_unique<Lock>(path_);
  // Another instance is saving and has not finished in seconds: writing beside it could tear its copy.
  if (!lock_->held()) return ERROR_BUSY;
  const DWORD attributes = GetFileAttributesW(path_.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  // A read-only file, or a folder of that name, refuses the platform's write; the replace must not go round it.
  if (exists && (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) return ERROR_ACCESS_DENIED;
  const std::wstring copy = CopyPath(path_);
  RemoveCopy(copy);
  // Hidden or system, as the launcher may have made it; without a file the profile functions make a new one.
  DWORD error = exists ? CopyBytes(path_, copy, (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                                               FILE_ATTRIBUTE_ARCHIVE)) |
                                                    FILE_ATTRIBUTE_NORMAL)
                       : 0;
  for (const auto& [key, value] : queued_) {
    if (error) break;
    if (!WritePrivateProfileStringW(kConfigSection, key.c_str(), value.c_str(), copy.c_str()))
      error = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
  }
  if (!error) error = Flush(copy);
  if (!error) error = Replace(copy, path_);
  if (error) RemoveCopy(copy);
  return error;
}

std::wstring ConfigFile::Lower(std::wstring s) {
  if (!s.empty()) CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

// The first entry of that name, as the platform finds it.
ConfigFile::Entry* ConfigFile::Find(const std::wstring& key) {
  const std::wstring k = Lower(key);
  for (Entry& e : entries_)
    if (e.key == k) return &e;
  return nullptr;
}

const ConfigFile::Entry* ConfigFile::Find(const std::wstring& key) const {
  return const_cast<ConfigFile*>(this)->Find(key);
}

// What a read of the entry into the 2048-unit buffer gives: a value enclosed in a pair of the same quote loses
// them, and the copy is cut to 2047 units (the closing quote goes only when it fitted).
std::wstring ConfigFile::Unquoted(const std::wstring& raw) {
  std::wstring v = raw;
  bool quoted = false;
  if (v.size() > 1 && (v[0] == L'"' || v[0] == L'\'') && v.back() == v[0]) {
    quoted = true;
    v.erase(0, 1);
  }
  const size_t whole = v.size();
  if (v.size() > kValueBuffer - 1) v.resize(kValueBuffer - 1);
  if (quoted && kValueBuffer >= whole && !v.empty()) v.pop_back();
  return v;
}

}  // namespace lzg
