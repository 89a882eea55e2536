// Texts quoted for the log. Platform-free.
#pragma once

#include <string>

namespace lzg {

// The text in single quotes, inner single quotes doubled (as engine error texts are written to the log).
std::wstring QuotedStr(const std::wstring& text);

}  // namespace lzg
