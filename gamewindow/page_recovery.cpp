/*
 * Turns the engine's load results into recovery decisions and into the pages and titles the player
 * sees. Free helpers sort a load into the game's arrival, a server error or a failure, pick a
 * growing retry delay, and build an error page as a percent-encoded data: address that
 * IsErrorPageAddress recognises later. PageRecovery keeps state across calls: recent renderer
 * reload times, pruned by age, that cap reloads within a window; a failure count that feeds
 * RetryDelayMs; and stopped_, which turns both answers off.
 */
#include "gamewindow/page_recovery.h"

#include <string_view>

#include "base/utf8.h"

namespace lzg {

namespace {

// ErrorPageAddress writes this prefix and IsErrorPageAddress tests for it, so both must share it
// exactly.
const wchar_t kErrorPagePrefix[] = L"data:text/html;charset=utf-8,";

struct NetError {
  int code;
  const wchar_t* name;
};

// The errors a player meets when the game's server cannot be reached (the engine's net_error_list).
constexpr NetError kNetErrors[] = {
    {-2, L"ERR_FAILED"},
    {-3, L"ERR_ABORTED"},
    {-6, L"ERR_FILE_NOT_FOUND"},
    {-7, L"ERR_TIMED_OUT"},
    {-21, L"ERR_NETWORK_CHANGED"},
    {-100, L"ERR_CONNECTION_CLOSED"},
    {-101, L"ERR_CONNECTION_RESET"},
    {-102, L"ERR_CONNECTION_REFUSED"},
    {-103, L"ERR_CONNECTION_ABORTED"},
    {-104, L"ERR_CONNECTION_FAILED"},
    {-105, L"ERR_NAME_NOT_RESOLVED"},
    {-106, L"ERR_INTERNET_DISCONNECTED"},
    {-107, L"ERR_SSL_PROTOCOL_ERROR"},
    {-109, L"ERR_ADDRESS_UNREACHABLE"},
    {-118, L"ERR_CONNECTION_TIMED_OUT"},
    {-130, L"ERR_PROXY_CONNECTION_FAILED"},
    {-137, L"ERR_NAME_RESOLUTION_FAILED"},
    {-200, L"ERR_CERT_COMMON_NAME_INVALID"},
    {-201, L"ERR_CERT_DATE_INVALID"},
    {-202, L"ERR_CERT_AUTHORITY_INVALID"},
    {-203, L"ERR_CERT_CONTAINS_ERRORS"},
    {-204, L"ERR_CERT_NO_REVOCATION_MECHANISM"},
    {-205, L"ERR_CERT_UNABLE_TO_CHECK_REVOCATION"},
    {-206, L"ERR_CERT_REVOKED"},
    {-207, L"ERR_CERT_INVALID"},
    {-208, L"ERR_CERT_WEAK_SIGNATURE_ALGORITHM"},
    {-210, L"ERR_CERT_NON_UNIQUE_NAME"},
    {-211, L"ERR_CERT_WEAK_KEY"},
    {-212, L"ERR_CERT_NAME_CONSTRAINT_VIOLATION"},
    {-213, L"ERR_CERT_VALIDITY_TOO_LONG"},
    {-302, L"ERR_UNKNOWN_URL_SCHEME"},
    {-310, L"ERR_TOO_MANY_REDIRECTS"},
    {-320, L"ERR_INVALID_RESPONSE"},
    {-324, L"ERR_EMPTY_RESPONSE"},
    {-355, L"ERR_INCOMPLETE_CHUNKED_ENCODING"},
};

}  // namespace

// Searches the table in order; an unlisted code still gets a name, e.g. -999 gives "ERR_-999".
std::wstring NetErrorName(int code) {
  for (const NetError& e : kNetErrors)
    if (e.code == code) return e.name;
  return L"ERR_" + std::to_wstring(code);
}

bool IsWebAddress(const std::wstring& url) {
  auto starts = [&](std::wstring_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
      wchar_t c = url[i];
      if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
      if (c != scheme[i]) return false;
    }
    return true;
  };
  return starts(L"http:") || starts(L"https:");
}

// The codes from -200 to -299 inclusive, the certificate block of the table.
bool IsCertificateError(int code) { return code <= -200 && code >= -299; }

// A status from outside the game's own main frame, a missing status or a non-web address counts as
// nothing; otherwise 400 and above is a server error, e.g. 503 gives kServerError and 200 gives
// kArrived.
GameAnswer GameAnswerOf(bool own_browser, bool main_frame, const std::wstring& url, int http_status) {
  if (!own_browser || !main_frame || http_status <= 0 || !IsWebAddress(url)) return GameAnswer::kNone;
  return http_status >= 400 ? GameAnswer::kServerError : GameAnswer::kArrived;
}

bool IsGameArrival(bool own_browser, bool main_frame, const std::wstring& url, int http_status) {
  return GameAnswerOf(own_browser, main_frame, url, http_status) == GameAnswer::kArrived;
}

// The abort and unknown-scheme codes and code 0 never count as failures, even in the game's own
// main frame.
bool IsGameLoadFailure(bool own_browser, bool main_frame, const std::wstring& failed_url, int error_code) {
  return own_browser && main_frame && error_code != 0 && error_code != kErrAborted &&
         error_code != kErrUnknownUrlScheme && IsWebAddress(failed_url);
}

// No failure or the first waits 5 s, the second 15 s, the third 30 s, and every later one 60 s.
std::uint32_t RetryDelayMs(int failures) {
  if (failures <= 1) return 5000;
  if (failures == 2) return 15000;
  if (failures == 3) return 30000;
  return 60000;
}

// Escapes the characters that could end text or a quoted attribute, so an address or the engine's
// text cannot break the page's markup.
std::wstring HtmlEscape(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += L"&quot;"; break;
      case L'\'': out += L"&#39;"; break;
      // A NUL would end the text early in some readers; nothing legitimate carries one.
      case L'\0': out += L"&#xFFFD;"; break;
      default: out += c;
    }
  }
  return out;
}

std::wstring ErrorPageHtml(int error_code, const std::wstring& error_text, const std::wstring& failed_url,
                           const std::wstring& retry_url) {
  const std::wstring name = NetErrorName(error_code);
  // For example, "ERR_TIMED_OUT (-7)".
  std::wstring detail = name + L" (" + std::to_wstring(error_code) + L")";
  // The engine's own text, when it says more than the name.
  if (!error_text.empty() && error_text != name && error_text != L"net::" + name) detail += L" " + error_text;
  // A certificate the client refused is no network fault: mostly the PC's clock, or something intercepting https.
  const wchar_t* const what = IsCertificateError(error_code)
                                  ? L"<h2>无法与游戏服务器建立安全连接</h2>"
                                    L"<p>服务器的安全证书未通过验证。请检查电脑的日期和时间是否正确；"
                                    L"安全软件或代理拦截 https 连接时也会这样。客户端会自动重试。</p>"
                                  : L"<h2>无法连接到游戏服务器</h2>"
                                    L"<p>请检查网络连接。客户端会自动重试。</p>";
  // Only detail, the failed address and the retry link are escaped; the heading and paragraph are
  // fixed text and go in as written.
  return L"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>无法连接游戏</title>"
         L"<style>body{font-family:sans-serif;background:#f4f4f4;color:#333;margin:40px}"
         L"p{margin:10px 0}a{color:#1a5fb4}</style></head><body>" +
         std::wstring(what) + L"<p>错误：" +
         HtmlEscape(detail) + L"</p><p>地址：" + HtmlEscape(failed_url) + L"</p><p><a href=\"" +
         HtmlEscape(retry_url) + L"\">立即重试</a></p></body></html>";
}

std::wstring MissingAddressPageHtml() {
  return L"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>缺少游戏地址</title>"
         L"<style>body{font-family:sans-serif;background:#f4f4f4;color:#333;margin:40px}p{margin:10px 0}</style>"
         L"</head><body><h2>缺少游戏地址</h2>"
         L"<p>客户端没有找到要打开的游戏地址（启动器写入的设置文件 zeRoVedi.dat 中没有）。</p>"
         L"<p>请关闭本窗口，从游戏启动器重新启动游戏。</p></body></html>";
}

// Percent-encodes the page's UTF-8 bytes and keeps only unreserved ASCII characters, so a space
// becomes "%20" and each byte of a multi-byte character becomes its own %XX triple.
std::wstring ErrorPageAddress(const std::wstring& html) {
  static const wchar_t kHex[] = L"0123456789ABCDEF";
  std::wstring out = kErrorPagePrefix;
  for (unsigned char b : ToUtf8(html)) {
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                            b == '-' || b == '.' || b == '_' || b == '~';
    if (unreserved) {
      out += static_cast<wchar_t>(b);
    } else {
      out += L'%';
      // High nibble first, then low: byte 0x3C becomes "%3C".
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

// rfind from position 0 tests only the prefix and does not scan the rest of the address.
bool IsErrorPageAddress(const std::wstring& url) { return url.rfind(kErrorPagePrefix, 0) == 0; }

std::wstring LoadingTitle(const std::wstring& game_title) { return game_title + L" 正在加载，请稍后..."; }

std::wstring ErrorTitle(const std::wstring& game_title, int error_code) {
  if (IsCertificateError(error_code))
    return game_title + L" 安全连接失败（" + NetErrorName(error_code) + L"），请检查电脑的日期和时间，稍后自动重试";
  return game_title + L" 无法连接游戏（" + NetErrorName(error_code) + L"），稍后自动重试";
}

std::wstring ServerErrorTitle(const std::wstring& game_title, int http_status) {
  return game_title + L" 游戏服务器返回错误（HTTP " + std::to_wstring(http_status) + L"），稍后自动重试";
}

std::wstring StoppedTitle(const std::wstring& game_title) {
  return game_title + L" 游戏页面已停止运行，请重新启动客户端";
}

// Times are pushed in call order, so the oldest sit at the front; popping stops at the first time
// still younger than kRendererWindowMs.
void PageRecovery::Expire(std::uint64_t now_ms) {
  while (!renderer_reloads_.empty() && now_ms - renderer_reloads_.front() >= kRendererWindowMs)
    renderer_reloads_.pop_front();
}

int PageRecovery::RecentRendererReloads(std::uint64_t now_ms) {
  Expire(now_ms);
  return static_cast<int>(renderer_reloads_.size());
}

// Only reloads inside the window count: with kMaxRendererReloads of them already recorded, the end
// gives up and is not recorded; otherwise it is recorded and a reload is allowed.
PageRecovery::Renderer PageRecovery::RendererEnded(std::uint64_t now_ms) {
  if (stopped_) return Renderer::kIgnore;
  Expire(now_ms);
  if (static_cast<int>(renderer_reloads_.size()) >= kMaxRendererReloads) return Renderer::kGiveUp;
  renderer_reloads_.push_back(now_ms);
  return Renderer::kReload;
}

// Returns 0 while stopped. The count stops at 1000 so it cannot overflow; after the fourth failure
// the delay stays at 60 s anyway.
std::uint32_t PageRecovery::LoadFailed() {
  if (stopped_) return 0;
  if (failures_ < 1000) ++failures_;
  return RetryDelayMs(failures_);
}

}  // namespace lzg
