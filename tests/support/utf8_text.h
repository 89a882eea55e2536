// Platform-free: wide text as UTF-8, for the messages and comparisons of tests (wchar_t is UTF-16 on Windows and
// UTF-32 in the native build). An unpaired surrogate or a value beyond U+10FFFF becomes U+FFFD, as the system's
// own conversion makes it. Tests link the client's platform-free base (lzg_base_core) for it.
#pragma once

#include <string>
#include <string_view>

#include "base/utf8.h"

namespace testutil {

// The client's own encoder: the tests read what the client writes with the same rules.
inline std::string ToUtf8(std::wstring_view s) { return lzg::ToUtf8(s); }

// The bytes of percent-encoded text ("%E6%97%A0" and plain characters); a '%' without two hex digits stays.
inline std::string PercentDecoded(std::string_view s) {
  auto hex = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
  };
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace testutil
