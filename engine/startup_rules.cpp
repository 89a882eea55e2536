/*
 * Works out, without any Windows call, what the engine needs at start-up. It reads the process
 * role from the "type" switch, builds the ordered browser switch list from SwitchOptions, and
 * lists the file names expected in the framework, resource and locale folders. It reads the
 * machine type from a PE image in two steps, first the DOS header and then the bytes at the offset
 * it gives. The message builders join their lines with CRLF and share one closing line naming the
 * needed binaries. Each StartFailure maps to an exit code and a log phrase.
 */
#include "engine/startup_rules.h"

#include "base/command_line.h"

#include <cstdio>

namespace lzg {
namespace {

// The engine's texts are ASCII; a locale-independent fold is all that is needed.
wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// Compares a whole string, not a prefix: "Renderer" matches L"renderer", but "renderer2" and
// "render" do not.
bool EqualsIgnoreCase(const std::wstring& a, const wchar_t* b) {
  size_t n = 0;
  for (; b[n]; ++n) {
    // Running past the end of `a` before `b` ends means `a` is shorter, so it fails here instead
    // of reading out of range.
    if (n >= a.size() || FoldAscii(a[n]) != FoldAscii(b[n])) return false;
  }
  // Catches the opposite case, where `a` is longer than `b`.
  return n == a.size();
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

const wchar_t kCrlf[] = L"\r\n";
const wchar_t kDocsLine[] =
    L"This client needs the Windows 32-bit binaries of CEF 74.1.19 (Chromium 74.0.3729.157); "
    L"copy them from the client's installation package into the \"cef\" folder.";

}  // namespace

ProcessType ParseProcessType(const std::vector<std::wstring>& args) {
  const std::optional<std::wstring> value = SwitchValue(args, L"type");
  // A process with no type switch is the main process; any unknown type gives kOther rather than
  // the browser role.
  if (!value) return ProcessType::kBrowser;
  if (EqualsIgnoreCase(*value, L"renderer")) return ProcessType::kRenderer;
  if (EqualsIgnoreCase(*value, L"zygote")) return ProcessType::kZygote;
  if (EqualsIgnoreCase(*value, L"gpu-process")) return ProcessType::kGpu;
  return ProcessType::kOther;
}

// With the default options the result is: --enable-accelerated-plugins, --enable-system-flash,
// --enable-media-stream=1, --enable-speech-input=1, --disable-gpu, --disable-gpu-compositing,
// --disable-gpu-shader-disk-cache, --site-per-process.
std::vector<BrowserSwitch> BuildBrowserSwitches(const SwitchOptions& o) {
  std::vector<BrowserSwitch> out;
  auto add = [&](const wchar_t* name) { out.push_back({name, L"", false}); };
  auto add_value = [&](const wchar_t* name, const wchar_t* value) { out.push_back({name, value, true}); };

  // The GPU plugin switch goes out only when both Flash and the GPU are on.
  if (o.flash_enabled) {
    if (o.enable_gpu) add(L"--enable-gpu-plugin");
    add(L"--enable-accelerated-plugins");
    add(L"--enable-system-flash");
  }
  // Media stream and speech input are always sent, with "1" or "0", so the engine always gets an
  // explicit choice from these options.
  add_value(L"--enable-media-stream", o.enable_media_stream ? L"1" : L"0");
  add_value(L"--enable-speech-input", o.enable_speech_input ? L"1" : L"0");
  if (!o.enable_gpu) {
    add(L"--disable-gpu");
    add(L"--disable-gpu-compositing");
  }
  if (o.single_process) add(L"--single-process");
  // Only 1 and 2 add a switch; 0 and any other value leave the engine's default.
  if (o.smooth_scrolling == 1) add(L"--enable-smooth-scrolling");
  if (o.smooth_scrolling == 2) add(L"--disable-smooth-scrolling");
  switch (o.autoplay_policy) {
    case AutoplayPolicy::kDocumentUserActivationRequired: add_value(L"--autoplay-policy", L"document-user-activation-required"); break;
    case AutoplayPolicy::kNoUserGestureRequired: add_value(L"--autoplay-policy", L"no-user-gesture-required"); break;
    case AutoplayPolicy::kUserGestureRequired: add_value(L"--autoplay-policy", L"user-gesture-required"); break;
    case AutoplayPolicy::kUserGestureRequiredForCrossOrigin:
      add_value(L"--autoplay-policy", L"user-gesture-required-for-cross-origin");
      break;
    // kDefault sends no --autoplay-policy at all.
    case AutoplayPolicy::kDefault: break;
  }
  if (o.fast_unload) add(L"--enable-fast-unload");
  if (o.disable_gpu_cache) add(L"--disable-gpu-shader-disk-cache");
  if (o.disable_safe_browsing) {
    add(L"--disable-client-side-phishing-detection");
    add(L"--safebrowsing-disable-auto-update");
    add(L"--safebrowsing-disable-download-protection");
  }
  if (o.mute_audio) add(L"--mute-audio");
  if (o.disable_web_security) add(L"--disable-web-security");
  if (o.disable_pdf_extension) add(L"--disable-pdf-extension");
  if (o.site_per_process) add(L"--site-per-process");
  if (o.disable_extensions) add(L"--disable-extensions");
  if (o.disable_background_networking) add(L"--disable-background-networking");
  if (o.metrics_recording_only) add(L"--metrics-recording-only");
  if (o.allow_file_access_from_files) add(L"--allow-file-access-from-files");
  if (o.allow_running_insecure_content) add(L"--allow-running-insecure-content");
  return out;
}

std::vector<std::wstring> FrameworkFileNames() {
  return {L"chrome_elf.dll",          L"libcef.dll",  L"d3dcompiler_47.dll", L"libEGL.dll", L"libGLESv2.dll",
          L"swiftshader\\libEGL.dll", L"swiftshader\\libGLESv2.dll", L"icudtl.dat"};
}

std::vector<std::wstring> ResourceFileNames(bool disable_extensions, bool check_dev_tools_resources) {
  std::vector<std::wstring> names = {L"natives_blob.bin", L"snapshot_blob.bin", L"v8_context_snapshot.bin",
                                     L"cef.pak",          L"cef_100_percent.pak", L"cef_200_percent.pak"};
  // The extensions pack is expected only while extensions stay enabled; DevTools resources are
  // checked only on request.
  if (!disable_extensions) names.push_back(L"cef_extensions.pak");
  if (check_dev_tools_resources) names.push_back(L"devtools_resources.pak");
  return names;
}

// An empty list stands for every locale the engine ships. Otherwise " de, en-US ," gives "de.pak"
// and "en-US.pak".
std::vector<std::wstring> LocaleFileNames(const std::wstring& locales_required) {
  std::wstring list = locales_required.empty()
                          ? L"am,ar,bg,bn,ca,cs,da,de,el,en-GB,en-US,es,es-419,et,fa,fi,fil,fr,gu,he,hi,hr,hu,id,it,ja,"
                            L"kn,ko,lt,lv,ml,mr,ms,nb,nl,pl,pt-BR,pt-PT,ro,ru,sk,sl,sr,sv,sw,ta,te,th,tr,uk,vi,zh-CN,zh-TW"
                          : locales_required;
  std::vector<std::wstring> names;
  size_t start = 0;
  // The `<=` lets the text after the last comma, or an empty list, pass once. Entries that are
  // empty after trimming are dropped.
  while (start <= list.size()) {
    size_t comma = list.find(L',', start);
    if (comma == std::wstring::npos) comma = list.size();
    std::wstring name = TrimBlanks(list.substr(start, comma - start));
    if (!name.empty()) names.push_back(name + L".pak");
    start = comma + 1;
  }
  return names;
}

std::wstring TrimBlanks(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  // An all-blank text leaves b == e and gives an empty string.
  return s.substr(b, e - b);
}

std::wstring ExtractFileName(const std::wstring& path) {
  size_t p = path.find_last_of(L"\\/");
  // A path ending in a delimiter gives an empty name; a path with no delimiter is returned whole.
  return p == std::wstring::npos ? path : path.substr(p + 1);
}

std::wstring IncludeTrailingPathDelimiter(const std::wstring& dir) {
  // An empty directory becomes "\", a root-relative path.
  if (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) return dir;
  return dir + L"\\";
}

// Each word holds two 16-bit parts, high then low: ms 0x004A0001 and ls 0x00130000 give 74.1.19.0.
FileVersion FileVersionFromWords(uint32_t ms, uint32_t ls) {
  return {ms >> 16, ms & 0xFFFFu, ls >> 16, ls & 0xFFFFu};
}

std::wstring FormatVersion(const FileVersion& v) {
  return std::to_wstring(v.major) + L"." + std::to_wstring(v.minor) + L"." + std::to_wstring(v.release) + L"." +
         std::to_wstring(v.build);
}

static uint32_t ReadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

std::optional<uint32_t> PeHeaderOffset(const uint8_t* first, size_t size) {
  if (!first || size < kDosHeaderBytes) return std::nullopt;
  if (first[0] != 'M' || first[1] != 'Z') return std::nullopt;
  // Offset 60 of the DOS header holds the file offset of the PE header, stored little-endian.
  uint32_t offset = ReadLe32(first + 60);
  // A zero offset would point back at the DOS header itself, so it counts as no PE header.
  if (offset == 0) return std::nullopt;
  return offset;
}

std::optional<uint16_t> PeMachine(const uint8_t* header, size_t size) {
  if (!header || size < kPeHeaderBytes) return std::nullopt;
  // The four bytes must be "PE" followed by two zero bytes, read as one little-endian word.
  if (ReadLe32(header) != 0x00004550u) return std::nullopt;
  // The machine field directly follows the signature, in bytes 4 and 5, little-endian.
  return static_cast<uint16_t>(header[4] | header[5] << 8);
}

std::wstring MissingFilesMessage(const std::wstring& missing_files) {
  return std::wstring(L"CEF3 binaries missing !") + kCrlf + kCrlf + L"The missing files are :" + kCrlf +
         TrimBlanks(missing_files);
}

std::wstring UnsupportedVersionMessage(const std::optional<FileVersion>& found) {
  std::wstring text = std::wstring(L"Unsupported CEF version !") + kCrlf + kCrlf + kDocsLine;
  // The version lines are added only when libcef.dll's version could be read.
  if (found) {
    text += std::wstring(kCrlf) + kCrlf + L"Expected libcef.dll version : " + FormatVersion(kExpectedCefVersion) +
            kCrlf + L"Found libcef.dll version : " + FormatVersion(*found);
  }
  return text;
}

std::wstring MachineMessage(uint16_t machine) {
  // An empty text tells the caller that a 32-bit x86 library passes.
  if (machine == kMachineI386) return std::wstring();
  if (machine == kMachineAmd64) {
    return L"Wrong CEF3 binaries !\r\n\r\nUse the 64 bit CEF3 binaries with 64 bits applications only.";
  }
  // Any machine other than i386 and AMD64 gets the generic text that names the binaries needed.
  return std::wstring(L"Unknown CEF3 binaries !") + kCrlf + kCrlf + kDocsLine;
}

std::wstring LoadErrorMessage(uint32_t error_code) {
  wchar_t hex[16];
  // Eight hex digits and the terminator fit in 16 wide characters: error 126 gives "0x0000007E".
  std::swprintf(hex, 16, L"%08X", static_cast<unsigned>(error_code));
  return std::wstring(L"Error loading libcef.dll") + kCrlf + kCrlf + L"Error code : 0x" + hex;
}

std::wstring MissingExportMessage() { return std::wstring(L"Unsupported CEF version !") + kCrlf + kCrlf + kDocsLine; }

int StartFailureExitCode(StartFailure failure) {
  switch (failure) {
    case StartFailure::kNone: return 0;
    case StartFailure::kMissingFiles: return 10;
    case StartFailure::kWrongVersion: return 11;
    case StartFailure::kWrongMachine: return 12;
    case StartFailure::kNotLoadable: return 13;
    case StartFailure::kMissingExport: return 14;
    case StartFailure::kInitializeFailed: return 15;
    case StartFailure::kOther: return 16;
  }
  // Reached only for a value outside the enumerators, which then counts as kOther.
  return 16;
}

const wchar_t* StartFailureText(StartFailure failure) {
  switch (failure) {
    case StartFailure::kNone: return L"started";
    case StartFailure::kMissingFiles: return L"engine files missing";
    case StartFailure::kWrongVersion: return L"wrong engine version";
    case StartFailure::kWrongMachine: return L"engine library not for 32-bit x86";
    case StartFailure::kNotLoadable: return L"engine library cannot be loaded";
    case StartFailure::kMissingExport: return L"engine library lacks a function";
    case StartFailure::kInitializeFailed: return L"engine initialisation failed";
    case StartFailure::kOther: return L"engine start failed";
  }
  // As with the exit code, a value outside the enumerators uses kOther's phrase.
  return L"engine start failed";
}

}  // namespace lzg
