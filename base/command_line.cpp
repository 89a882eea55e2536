/*
 * Splits a command line into arguments. CommandLineArguments calls NextArgument from the start,
 * drops the first result as the program path, and stops at the first empty one. FirstArgument and
 * SwitchValue both work on that list.
 */
#include "base/command_line.h"

namespace lzg {
namespace {

// Reads one argument starting at `at`; returns the position after it.
std::size_t NextArgument(std::wstring_view s, std::size_t at, std::wstring& arg) {
  // Reads past the end as a NUL, so every scan below stops at the view's end or at an embedded NUL
  // without a separate bounds check.
  auto ch = [&](std::size_t i) -> wchar_t { return i < s.size() ? s[i] : L'\0'; };
  for (;;) {
    while (ch(at) != L'\0' && ch(at) <= L' ') ++at;
    // Skips an empty quote pair and loops back over blanks, so `""  x` yields x.
    if (ch(at) == L'"' && ch(at + 1) == L'"') {
      at += 2;
    } else {
      break;
    }
  }
  arg.clear();
  while (ch(at) > L' ') {
    if (ch(at) == L'"') {
      ++at;
      while (ch(at) != L'\0' && ch(at) != L'"') arg.push_back(ch(at++));
      // An unclosed quote runs to the end; a closing quote is consumed only when present.
      if (ch(at) != L'\0') ++at;
    } else {
      arg.push_back(ch(at++));
    }
  }
  return at;
}

wchar_t FoldAscii(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

std::optional<std::wstring> SwitchValue(const std::vector<std::wstring>& args, std::wstring_view name) {
  const std::wstring prefix = L"--" + std::wstring(name) + L"=";
  // Scans from the back, so the last matching switch wins.
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    if (it->size() < prefix.size()) continue;
    bool same = true;
    // Only the prefix is compared, letters folded, so "--TYPE=gpu" matches name "type" and yields
    // "gpu".
    for (std::size_t i = 0; same && i < prefix.size(); ++i) same = FoldAscii((*it)[i]) == FoldAscii(prefix[i]);
    if (same) return it->substr(prefix.size());
  }
  return std::nullopt;
}

std::wstring FirstArgument(std::wstring_view command_line) {
  std::vector<std::wstring> args = CommandLineArguments(command_line);
  return args.empty() ? std::wstring() : std::move(args.front());
}

std::vector<std::wstring> CommandLineArguments(std::wstring_view command_line) {
  std::vector<std::wstring> args;
  std::wstring arg;
  std::size_t at = NextArgument(command_line, 0, arg);  // the program path
  for (;;) {
    at = NextArgument(command_line, at, arg);
    // Separators and empty quote pairs are skipped before an argument, so only the end gives an empty one.
    if (arg.empty()) break;
    args.push_back(arg);
  }
  return args;
}

}  // namespace lzg
