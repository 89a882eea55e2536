// The one way to the configuration file: created with its full path (opens nothing), used for a few reads and
// writes of section "dump" through the platform's private-profile functions, released at the end of the
// operation. Main thread.
//
// Several instances of the client, and the launcher, use the file. The client's instances serialise every read
// and write of it through one named object of the session (from the file's long path), and a write never leaves
// a torn file: the entries of one save go into a copy beside the file, written with the same profile functions
// (so text, encoding, order and other sections stay as the platform writes them), flushed, and put in place with
// one atomic replace. A reader that takes no lock, the launcher included, sees the old file or the new one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lzg {

// Every entry of the client lies in this section.
constexpr const wchar_t* kConfigSection = L"dump";

class ConfigFile {
 public:
  explicit ConfigFile(std::wstring path);
  ~ConfigFile();
  ConfigFile(const ConfigFile&) = delete;
  ConfigFile& operator=(const ConfigFile&) = delete;

  // Takes the file's lock, held until Commit or the end of this object, and reads the whole section once: one
  // version of the file, into which no other instance's write falls. Reads then come from it, by the platform's
  // rules for one entry.
  void ReadSection();

  std::wstring ReadString(const std::wstring& key, const std::wstring& def) const;
  // How long the entry's value is in the section read, without one pair of enclosing quotes: longer than what
  // ReadString gives when the platform's read cuts it. 0 for a missing entry.
  size_t StoredLength(const std::wstring& key) const;
  // The entry's text as an integer (config_int.h), or `def`.
  std::int32_t ReadInteger(const std::wstring& key, std::int32_t def) const;

  // Queues the entry for the next Commit, unless the section read holds that value already.
  void Set(const std::wstring& key, const std::wstring& value);
  void SetInteger(const std::wstring& key, std::int32_t value);

  // Writes the queued entries, in the order they were set, and lets the lock go. Nothing queued writes nothing.
  // False when they could not be written (a read-only file or folder, a file another program holds, a full
  // disk): the file then stays as it was, no copy is left, and one line of the log names the entries and the
  // system's error.
  bool Commit();

  // The copy a save writes before it replaces the file; one left by a killed instance goes at the next save.
  static std::wstring CopyPath(const std::wstring& path);
  // The name of the object of the session that the client's instances hold while they use the file at `path`
  // (however the path is spelled).
  static std::wstring LockName(const std::wstring& path);

 private:
  class Lock;
  struct Entry {
    std::wstring key;  // lower case
    std::wstring raw;  // as stored, quotes included
    bool has_value;
  };

  static std::wstring Lower(std::wstring s);
  Entry* Find(const std::wstring& key);
  const Entry* Find(const std::wstring& key) const;
  static std::wstring Unquoted(const std::wstring& raw);
  // The queued entries into a copy, and the copy in place of the file; 0 or the system's error.
  unsigned long WriteQueued();

  std::wstring path_;
  std::unique_ptr<Lock> lock_;
  std::vector<Entry> entries_;
  bool section_read_ = false;
  std::vector<std::pair<std::wstring, std::wstring>> queued_;
};

}  // namespace lzg
