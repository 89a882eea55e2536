/*
 * Draws and drives a custom non-client frame (title bar, borders, caption buttons, title-bar
 * items) for a window in place of the standard one. SkinManager reads a theme from a named folder
 * or packed file and tells its registered SkinProviders when the skin changes. Each SkinProvider
 * is attached to one window, gets that window's messages through OnMessage, turns window state
 * into a FrameInput and uses skin::ComputeFrameLayout for painting, hit testing and WM_NCCALCSIZE
 * alike. TitleBar and its items repaint through the provider that owns the bar. Manager, providers
 * and bars clear each other's back pointers when destroyed.
 */
#include "skin/skin.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "base/files.h"
#include "base/gdi.h"
#include "base/utf8.h"
#include "skin/raster.h"

namespace lzg {

using skin::Box;
using skin::FrameHit;
using skin::FrameLayout;
using skin::FramePart;

namespace {

// skin::Color holds red in bits 16..23, green in 8..15 and blue in 0..7, while COLORREF keeps red
// in the low byte, so the channels are unpacked and rebuilt: 0x336699 becomes RGB(0x33, 0x66,
// 0x99).
COLORREF Ref(skin::Color c) { return RGB((c >> 16) & 255, (c >> 8) & 255, c & 255); }

std::wstring Wide(const std::string& s) { return lzg::FromUtf8(s); }

// Whole small files only: a skin file beyond this is not a skin.
constexpr unsigned long long kMaxSkinFileBytes = 16 * 1024 * 1024;

// One process-wide hook shared by all title bars; while it is empty, OpenItem calls
// TrackPopupMenu.
TitleBar::TrackPopupFn& TrackPopupSeam() {
  static TitleBar::TrackPopupFn fn;
  return fn;
}

void GradientV(HDC dc, const RECT& r, skin::Color top, skin::Color bottom) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // TRIVERTEX channels are 16 bits wide, so each 8-bit channel goes into the high byte: 0xFF
  // becomes 0xFF00.
  TRIVERTEX v[2] = {{r.left, r.top, static_cast<COLOR16>(((top >> 16) & 255) << 8),
                     static_cast<COLOR16>(((top >> 8) & 255) << 8), static_cast<COLOR16>((top & 255) << 8), 0},
                    {r.right, r.bottom, static_cast<COLOR16>(((bottom >> 16) & 255) << 8),
                     static_cast<COLOR16>(((bottom >> 8) & 255) << 8), static_cast<COLOR16>((bottom & 255) << 8), 0}};
  // A single rectangle running from vertex 0's colour at the top to vertex 1's colour at the
  // bottom.
  GRADIENT_RECT g{0, 1};
  GdiGradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_V);
}

void GradientH(HDC dc, const RECT& r, skin::Color left, skin::Color right) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  TRIVERTEX v[2] = {{r.left, r.top, static_cast<COLOR16>(((left >> 16) & 255) << 8),
                     static_cast<COLOR16>(((left >> 8) & 255) << 8), static_cast<COLOR16>((left & 255) << 8), 0},
                    {r.right, r.bottom, static_cast<COLOR16>(((right >> 16) & 255) << 8),
                     static_cast<COLOR16>(((right >> 8) & 255) << 8), static_cast<COLOR16>((right & 255) << 8), 0}};
  GRADIENT_RECT g{0, 1};
  GdiGradientFill(dc, v, 2, &g, 1, GRADIENT_FILL_RECT_H);
}

void Fill(HDC dc, const RECT& r, skin::Color c) {
  // The DC_BRUSH stock brush paints in the DC's brush colour, so no brush is created or has to be
  // deleted.
  SetDCBrushColor(dc, Ref(c));
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

RECT R(const Box& b) { return {b.left, b.top, b.right, b.bottom}; }

// Any code unit at or above U+2E80 counts, which takes in the CJK blocks and every code point
// after them; the result only selects the font variant.
bool HasCjk(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0x2E80; });
}

// Composites a premultiplied canvas onto the DC at (x, y).
void Blend(HDC dc, const skin::Canvas& c, int x, int y) {
  if (c.width <= 0 || c.height <= 0) return;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof bmi.bmiHeader;
  bmi.bmiHeader.biWidth = c.width;
  // A negative height makes a top-down DIB, so row 0 of the canvas lands at the top.
  bmi.bmiHeader.biHeight = -c.height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  lzg::GdiObject<HBITMAP> bmp(CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bmp) return;
  // AC_SRC_ALPHA with a constant alpha of 255 expects premultiplied pixels, so canvas pixels are
  // copied unchanged.
  std::copy(c.px.begin(), c.px.end(), static_cast<uint32_t*>(bits));
  lzg::MemoryDC src(dc, bmp.get());
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  GdiAlphaBlend(dc, x, y, c.width, c.height, src.get(), 0, 0, c.width, c.height, bf);
}

void Text(HDC dc, const std::wstring& text, RECT r, UINT align, skin::Color color, skin::Color shadow, bool with_shadow) {
  // DT_NOPREFIX shows '&' literally. Text too wide for the box ends in an ellipsis.
  const UINT flags = align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
  SetBkMode(dc, TRANSPARENT);
  if (with_shadow) {
    RECT s = r;
    // The shadow is drawn one pixel lower and first, so the text lies over it.
    OffsetRect(&s, 0, 1);
    SetTextColor(dc, Ref(shadow));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &s, flags);
  }
  SetTextColor(dc, Ref(color));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
}

}  // namespace

// ---- Manager ------------------------------------------------------------------------------

SkinManager::~SkinManager() {
  // The loop runs on a local copy, so nothing can change the list under it. Each provider loses
  // its manager before SkinChanged, which makes Skinned() false there, gives the caption bits back
  // and recalculates the frame.
  active_ = false;
  std::vector<SkinProvider*> providers;
  providers.swap(providers_);
  for (SkinProvider* p : providers) {
    p->manager_ = nullptr;
    p->SkinChanged();
  }
}

void SkinManager::SetSkinName(const std::wstring& name) {
  // The name is kept even while inactive and is loaded when the skin is switched on; a failed load
  // turns the skin off.
  name_ = name;
  if (!active_) return;
  active_ = Load();
  NotifyProviders();
}

void SkinManager::SetActive(bool on) {
  if (on == active_) return;
  // Switching on only holds if Load succeeds; providers are told either way.
  active_ = on && Load();
  NotifyProviders();
}

void SkinManager::NotifyProviders() {
  // Iterates a copy, so a provider added or removed during a callback cannot invalidate the loop.
  for (SkinProvider* p : std::vector<SkinProvider*>(providers_)) p->SkinChanged();
}

bool SkinManager::Load() {
  error_.clear();
  // The name comes from the configuration file: it names an entry of the skin directory
  // and nothing outside it.
  if (name_.empty() || name_ == L"." || name_ == L".." || name_.find_first_of(L"\\/:*?\"<>|") != std::wstring::npos) {
    error_ = L"no skin of that name";
    return false;
  }
  std::wstring dir = directory_;
  while (!dir.empty() && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  const std::wstring folder = dir + L"\\" + name_;
  const std::wstring packed = folder + Wide(skin::kPackedSkinExtension);

  std::string ini, reason;
  // A folder takes precedence over a packed file of the same name.
  if (lzg::DirectoryExists(folder)) {
    if (auto bytes = ReadFileBytes(folder + L"\\" + Wide(skin::kSkinIniName), kMaxSkinFileBytes))
      ini = std::move(*bytes);
    else
      reason = "skin.ini missing or unreadable";
  } else if (lzg::FileExists(packed)) {
    std::map<std::string, std::string> files;
    const std::optional<std::string> bytes = ReadFileBytes(packed, kMaxSkinFileBytes);
    // UnpackSkin sets `reason` itself on failure, which leaves its branch empty.
    if (!bytes)
      reason = "packed file unreadable";
    else if (!skin::UnpackSkin(*bytes, files, reason))
      ;
    else if (auto it = files.find(skin::kSkinIniName); it == files.end())
      reason = "packed file has no skin.ini";
    else
      ini = it->second;
  } else {
    error_ = L"no skin of that name";
    return false;
  }
  skin::SkinTheme theme;
  // theme_ is only replaced by a fully parsed theme; on failure the old theme stays, but active_
  // becomes false.
  if (reason.empty() && skin::ParseSkinIni(ini, theme, reason)) {
    theme_ = theme;
    return true;
  }
  // Found but unreadable: say so where a developer looks; the window carries on unskinned.
  error_ = Wide(reason);
  OutputDebugStringW((L"Skin \"" + name_ + L"\" cannot be read: " + error_ + L"\n").c_str());
  return false;
}

// ---- Title bar ----------------------------------------------------------------------------

void TitleBarItem::SetCaption(const std::wstring& caption) {
  // Each setter repaints the whole frame at once through the owning provider. Without an owner it
  // only stores the value.
  caption_ = caption;
  bar_->Invalidate();
}

void TitleBarItem::SetAlign(ItemAlign align) {
  align_ = align;
  bar_->Invalidate();
}

void TitleBarItem::SetStyle(ItemStyle style) {
  style_ = style;
  bar_->Invalidate();
}

void TitleBarItem::SetFont(const std::wstring& name, int points) {
  font_name_ = name;
  font_size_ = points;
  bar_->Invalidate();
}

TitleBar::~TitleBar() {
  // Clears the provider's pointer, so the provider stops reaching this bar.
  if (owner_) owner_->title_bar_ = nullptr;
}

TitleBarItem& TitleBar::Add() {
  // Items are held by unique_ptr, so references returned earlier stay valid as more are added.
  items_.push_back(std::unique_ptr<TitleBarItem>(new TitleBarItem(this)));
  Invalidate();
  return *items_.back();
}

void TitleBar::SetItemMargin(int margin) {
  margin_ = margin;
  Invalidate();
}

void TitleBar::Invalidate() {
  if (owner_) owner_->Repaint();
}

// Replaces the process-wide hook; an empty function restores TrackPopupMenu.
void TitleBar::SetTrackPopupForTesting(TrackPopupFn fn) { TrackPopupSeam() = std::move(fn); }

// ---- Provider -----------------------------------------------------------------------------

SkinProvider::SkinProvider(SkinManager* manager) : manager_(manager) {
  // A null manager is allowed; such a provider never counts as skinned.
  if (manager_) manager_->providers_.push_back(this);
}

SkinProvider::~SkinProvider() {
  // Detach runs while manager_ is still set, because it reads Skinned() to decide whether the
  // frame must be recalculated. Cached fonts go last.
  Detach();
  if (title_bar_) title_bar_->owner_ = nullptr;
  if (manager_) std::erase(manager_->providers_, this);
  for (auto& [key, font] : fonts_) DeleteObject(font);
}

bool SkinProvider::Attach(HWND form) {
  // One window per provider: a second Attach fails until Detach.
  if (hwnd_ || !form || !IsWindow(form)) return false;
  hwnd_ = form;
  SkinChanged();
  return true;
}

void SkinProvider::Detach() {
  if (!hwnd_) return;
  HWND form = hwnd_;
  // Read before hwnd_ is cleared, because Skinned() depends on it.
  const bool was_skinned = Skinned();
  hwnd_ = nullptr;
  // hwnd_ is already null, so the WM_STYLECHANGING this sends is ignored by OnMessage and the
  // caption bits are not stripped again.
  if (caption_stripped_ && IsWindow(form))
    SetWindowLongW(form, GWL_STYLE, GetWindowLongW(form, GWL_STYLE) | static_cast<LONG>(saved_caption_));
  caption_stripped_ = false;
  // Makes Windows recompute and redraw its own frame.
  if (was_skinned && IsWindow(form))
    SetWindowPos(form, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void SkinProvider::SetTitleBar(TitleBar* bar) {
  // A bar has at most one owner and a provider at most one bar: the old bar is released, and the
  // new bar is taken from its previous owner.
  if (title_bar_) title_bar_->owner_ = nullptr;
  title_bar_ = bar;
  if (bar) {
    if (bar->owner_ && bar->owner_ != this) bar->owner_->title_bar_ = nullptr;
    bar->owner_ = this;
  }
  Repaint();
}

bool SkinProvider::Skinned() const { return hwnd_ && manager_ && manager_->Active(); }

void SkinProvider::SkinChanged() {
  // Hover and press state are dropped because the layout may change under them.
  hot_ = {};
  pressed_ = FramePart::kNowhere;
  if (!hwnd_) return;
  SyncCaptionStyle();
  // The frame's thickness changes with the skin: have Windows ask WM_NCCALCSIZE again.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
}

// A skinned window drops the WS_CAPTION bits for as long as it is skinned: with them, the
// default window procedure paints the standard caption on its own occasions (text, icon,
// activation), and Wine hands the caption area to the X window manager, which leaves our
// frame unseen. The bits come back when the skin goes.
void SkinProvider::SyncCaptionStyle() {
  const LONG style = GetWindowLongW(hwnd_, GWL_STYLE);
  // Marks the style change as ours, so the WM_STYLECHANGING it triggers is not treated as someone
  // else's.
  own_style_change_ = true;
  if (Skinned() && !caption_stripped_) {
    // Recorded only on the first strip; later changes by others update it in WM_STYLECHANGING.
    saved_caption_ = style & WS_CAPTION;
    caption_stripped_ = true;
    SetWindowLongW(hwnd_, GWL_STYLE, style & ~WS_CAPTION);
  } else if (!Skinned() && caption_stripped_) {
    caption_stripped_ = false;
    SetWindowLongW(hwnd_, GWL_STYLE, style | static_cast<LONG>(saved_caption_));
  }
  own_style_change_ = false;
}

HFONT SkinProvider::Font(const std::wstring& name, int points, bool bold, bool cjk) const {
  // Key: face name plus points*4, with bit 0 for bold and bit 1 for CJK, e.g. 8 pt bold CJK gives
  // 35. Fonts live until the provider is destroyed.
  const auto key = std::pair{name, points * 4 + (bold ? 1 : 0) + (cjk ? 2 : 0)};
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  LOGFONTW lf{};
  // The window's fonts do not scale with DPI. Windows draws Chinese in a small Latin face
  // through font linking at the linked face's own, slightly larger size (SimSun's 12 pixels
  // for Tahoma 8 pt); Wine would scale it to the Latin em, where strokes vanish.
  lf.lfHeight = -MulDiv(points, 96, 72) - (cjk ? 1 : 0);
  lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = ANTIALIASED_QUALITY;
  // Truncates to LF_FACESIZE-1 characters plus the terminator.
  lstrcpynW(lf.lfFaceName, name.c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&lf);
  fonts_[key] = font;
  return font;
}

int SkinProvider::TextWidth(HFONT font, const std::wstring& text) const {
  if (text.empty()) return 0;
  // Measured with the font selected into a memory DC.
  lzg::MemoryDC dc(nullptr, font);
  SIZE size{};
  GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

HICON SkinProvider::SmallIcon() const {
  // The icon set on the window comes first, then the class's small icon; null means the layout
  // gets no icon box.
  auto icon = reinterpret_cast<HICON>(SendMessageW(hwnd_, WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrW(hwnd_, GCLP_HICONSM));
  return icon;
}

skin::FrameInput SkinProvider::Input() const {
  // Item widths are measured with the same fonts PaintItems later selects, so layout and painting
  // agree.
  skin::FrameInput in;
  RECT wr{};
  GetWindowRect(hwnd_, &wr);
  in.width = wr.right - wr.left;
  in.height = wr.bottom - wr.top;
  const LONG style = GetWindowLongW(hwnd_, GWL_STYLE);
  // WS_SYSMENU and the box bits are separate from WS_CAPTION, so stripping the caption leaves them
  // readable here.
  in.close_button = style & WS_SYSMENU;
  in.min_button = style & WS_MINIMIZEBOX;
  in.max_button = style & WS_MAXIMIZEBOX;
  in.sizable = style & WS_THICKFRAME;
  in.maximized = IsZoomed(hwnd_);
  in.icon = SmallIcon() != nullptr;
  if (title_bar_) {
    in.item_margin = title_bar_->ItemMargin();
    for (const auto& item : title_bar_->items_) {
      skin::ItemInput it;
      it.right = item->GetAlign() == ItemAlign::kRight;
      it.button = item->Style() == ItemStyle::kButton;
      it.text_width = TextWidth(Font(item->FontName(), item->FontSize(), false, HasCjk(item->Caption())), item->Caption());
      in.items.push_back(it);
    }
  }
  return in;
}

FrameLayout SkinProvider::Layout() const {
  // An unskinned window gets an all-empty layout.
  if (!Skinned()) return {};
  const skin::FrameInput in = Input();
  FrameLayout l = skin::ComputeFrameLayout(in, manager_->Theme());
  // Mirrored boxes are in physical coordinates, the form Paint and HitTestFrame use.
  if (GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) l = skin::Mirror(l, in.width);
  return l;
}

// Converts a screen point into window coordinates through the window rectangle. Unlike Layout it
// does not check Skinned(); OnMessage calls it only for skinned windows.
FrameHit SkinProvider::HitAt(POINT screen) const {
  RECT wr{};
  GetWindowRect(hwnd_, &wr);
  const skin::FrameInput in = Input();
  FrameLayout l = skin::ComputeFrameLayout(in, manager_->Theme());
  if (GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) l = skin::Mirror(l, in.width);
  return skin::HitTestFrame(l, in, screen.x - wr.left, screen.y - wr.top);
}

void SkinProvider::Repaint() {
  // Paints at once through the window DC rather than invalidating; a hidden or unskinned window is
  // left alone.
  if (!Skinned() || !IsWindowVisible(hwnd_)) return;
  HDC dc = GetWindowDC(hwnd_);
  if (!dc) return;
  Paint(dc);
  ReleaseDC(hwnd_, dc);
}

// ---- Painting -----------------------------------------------------------------------------

void SkinProvider::Paint(HDC window_dc) {
  // Draws the whole window into an off-screen bitmap, then copies only the frame part onto the
  // window DC.
  const skin::SkinTheme& t = manager_->Theme();
  const skin::FrameInput in = Input();
  const bool rtl = GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYOUTRTL;
  FrameLayout l = skin::ComputeFrameLayout(in, t);
  if (rtl) l = skin::Mirror(l, in.width);
  const int w = in.width, h = in.height;
  if (w <= 0 || h <= 0) return;

  // The layout is physical already; a mirrored window DC would flip it a second time.
  const DWORD old_layout = GetLayout(window_dc);
  if (old_layout & LAYOUT_RTL) SetLayout(window_dc, 0);

  HDC dc = CreateCompatibleDC(window_dc);
  HBITMAP bmp = CreateCompatibleBitmap(window_dc, w, h);
  HGDIOBJ old_bmp = SelectObject(dc, bmp);

  const bool active = nc_active_;
  const int b = l.border, th = t.title_height;
  // The title gradient spans the full width; the side borders start below it.
  GradientV(dc, {0, 0, w, th}, active ? t.title_top : t.inactive_top, active ? t.title_bottom : t.inactive_bottom);
  Fill(dc, {0, th, b, h}, t.frame);
  Fill(dc, {w - b, th, w, h}, t.frame);
  Fill(dc, {0, h - b, w, h}, t.frame);
  // The gold line fades in and out at the ends.
  if (t.accent_height > 0) {
    const skin::Color base = active ? t.title_bottom : t.inactive_bottom;
    const skin::Color gold = active ? t.accent : t.inactive_text;
    // With w = 500, fade is 100: the line fades in over 0..100, is solid from 100 to 400 and fades
    // out over 400..500, in the title's last accent_height rows.
    const int y0 = th - t.accent_height, fade = w / 5;
    GradientH(dc, {0, y0, fade, th}, base, gold);
    Fill(dc, {fade, y0, w - fade, th}, gold);
    GradientH(dc, {w - fade, y0, w, th}, gold, base);
  }
  if (b > 0) {
    // A bevel: light line under the top edge, dark outline, dark line around the client.
    Fill(dc, {1, 1, w - 1, 2}, t.highlight);
    HBRUSH outer = CreateSolidBrush(Ref(t.border_outer));
    RECT all{0, 0, w, h};
    // FrameRect draws a one-pixel outline around the whole window.
    FrameRect(dc, &all, outer);
    DeleteObject(outer);
    if (b >= 2) {
      // Inner lines sit one pixel outside the client box on the left, right and bottom; a
      // one-pixel border would be painted over by them, so they need at least two.
      Fill(dc, {l.client.left - 1, th, l.client.left, l.client.bottom + 1}, t.border_inner);
      Fill(dc, {l.client.right, th, l.client.right + 1, l.client.bottom + 1}, t.border_inner);
      Fill(dc, {l.client.left - 1, l.client.bottom, l.client.right + 1, l.client.bottom + 1}, t.border_inner);
    }
  }

  // Caption buttons, anti-aliased on one canvas over the title bar.
  skin::Canvas canvas(w, th);
  const auto button = [&](const Box& box, FramePart part) {
    if (box.Empty()) return;
    // A pressed button shows as down only while the pointer is still over it; while any button is
    // pressed, the others do not light up.
    const bool down = pressed_ == part && pressed_over_;
    const bool hot = hot_.part == part && (pressed_ == FramePart::kNowhere || down);
    if (down || hot) {
      const skin::Color fill = part == FramePart::kClose ? (down ? t.close_pressed_fill : t.close_hover_fill)
                                                        : (down ? t.pressed_fill : t.hover_fill);
      skin::FillRoundRect(canvas, box.left, box.top, box.right, box.bottom, t.button_radius, fill, fill, 235);
    }
    const int opacity = active ? 255 : 150;
    const skin::Color glyph = (part == FramePart::kClose && (down || hot)) ? 0xFFFFFF : t.glyph;
    const float cx = (box.left + box.right) / 2.f, cy = (box.top + box.bottom) / 2.f;
    switch (part) {
      case FramePart::kClose:
        skin::StrokeLine(canvas, cx - 4.5f, cy - 4.5f, cx + 4.5f, cy + 4.5f, 1.6f, glyph, opacity);
        skin::StrokeLine(canvas, cx - 4.5f, cy + 4.5f, cx + 4.5f, cy - 4.5f, 1.6f, glyph, opacity);
        break;
      case FramePart::kMax:
        // Two glyph-coloured squares, each hollowed by a title_bottom square inside it; the
        // second, lower-left one covers part of the first.
        if (in.maximized) {  // restore: two overlapping windows
          skin::FillRoundRect(canvas, cx - 2, cy - 5, cx + 5, cy + 2, 1, glyph, glyph, opacity);
          skin::FillRoundRect(canvas, cx - 1, cy - 3, cx + 4, cy + 1, 0, t.title_bottom, t.title_bottom, 255);
          skin::FillRoundRect(canvas, cx - 5, cy - 2, cx + 2, cy + 5, 1, glyph, glyph, opacity);
          skin::FillRoundRect(canvas, cx - 4, cy, cx + 1, cy + 4, 0, t.title_bottom, t.title_bottom, 255);
        } else {
          skin::StrokeLine(canvas, cx - 5, cy - 4, cx + 5, cy - 4, 2.f, glyph, opacity);
          skin::StrokeLine(canvas, cx - 5, cy - 4, cx - 5, cy + 5, 1.2f, glyph, opacity);
          skin::StrokeLine(canvas, cx + 5, cy - 4, cx + 5, cy + 5, 1.2f, glyph, opacity);
          skin::StrokeLine(canvas, cx - 5, cy + 5, cx + 5, cy + 5, 1.2f, glyph, opacity);
        }
        break;
      case FramePart::kMin:
        skin::StrokeLine(canvas, cx - 5, cy + 4, cx + 5, cy + 4, 2.f, glyph, opacity);
        break;
      default:
        break;
    }
  };
  button(l.close, FramePart::kClose);
  button(l.max, FramePart::kMax);
  button(l.min, FramePart::kMin);

  // Button items: a gold rim around a gradient face.
  const bool has_items = title_bar_ && title_bar_->ItemCount() > 0;
  if (has_items) {
    for (int i = 0; i < title_bar_->ItemCount() && i < static_cast<int>(l.items.size()); ++i) {
      const Box& box = l.items[i];
      if (box.Empty() || title_bar_->Items(i).Style() != ItemStyle::kButton) continue;
      // An item shows as pressed while its dropdown menu is open.
      const bool down = open_item_ == i;
      const bool hot = hot_.part == FramePart::kItem && hot_.item == i;
      const skin::Color top = down ? t.item_pressed_top : hot ? t.item_hover_top : t.item_top;
      const skin::Color bottom = down ? t.item_pressed_bottom : hot ? t.item_hover_bottom : t.item_bottom;
      // The rim is the whole box in the border colour; the face goes on top of it, inset one pixel
      // with a radius one smaller.
      skin::FillRoundRect(canvas, box.left, box.top, box.right, box.bottom, t.item_radius, t.item_border, t.item_border,
                          active ? 255 : 170);
      skin::FillRoundRect(canvas, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, t.item_radius - 1, top,
                          bottom, 255);
    }
  }
  Blend(dc, canvas, 0, 0);

  // The icon is drawn only when the layout gave it a box.
  if (HICON icon = l.icon.Empty() ? nullptr : SmallIcon())
    DrawIconEx(dc, l.icon.left, l.icon.top, icon, l.icon.Width(), l.icon.Height(), 0, nullptr, DI_NORMAL);

  if (has_items) {
    PaintItems(dc, l);
  } else if (!l.caption.Empty()) {
    // No items: the window's own text, as a standard caption would show it.
    const int len = GetWindowTextLengthW(hwnd_);
    // Room for the terminator, then trimmed to the count GetWindowTextW actually copied.
    std::wstring text(static_cast<size_t>(len) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(hwnd_, text.data(), len + 1)));
    HGDIOBJ old_font = SelectObject(dc, Font(Wide(t.caption_font), t.caption_font_size, true, HasCjk(text)));
    // The shadow is drawn only while the window is active.
    Text(dc, text, R(l.caption), rtl ? DT_RIGHT : DT_LEFT, active ? t.text : t.inactive_text, t.text_shadow, active);
    SelectObject(dc, old_font);
  }

  // Copy the frame only; the client area belongs to the window.
  const int saved = SaveDC(window_dc);
  // The client area is left out, so copying the whole bitmap keeps the window's own client
  // painting.
  ExcludeClipRect(window_dc, l.client.left, l.client.top, l.client.right, l.client.bottom);
  BitBlt(window_dc, 0, 0, w, h, dc, 0, 0, SRCCOPY);
  RestoreDC(window_dc, saved);
  if (old_layout & LAYOUT_RTL) SetLayout(window_dc, old_layout);

  // The bitmap is deselected before it is deleted.
  SelectObject(dc, old_bmp);
  DeleteObject(bmp);
  DeleteDC(dc);
}

void SkinProvider::PaintItems(HDC dc, const FrameLayout& l) {
  const skin::SkinTheme& t = manager_->Theme();
  const bool active = nc_active_;
  // Bounded by both counts, since either may be the smaller one.
  for (int i = 0; i < title_bar_->ItemCount() && i < static_cast<int>(l.items.size()); ++i) {
    const Box& box = l.items[i];
    if (box.Empty()) continue;
    const TitleBarItem& item = title_bar_->Items(i);
    HGDIOBJ old_font = SelectObject(dc, Font(item.FontName(), item.FontSize(), false, HasCjk(item.Caption())));
    if (item.Style() == ItemStyle::kButton) {
      RECT r = R(box);
      // The caption of an open item moves one pixel down, like a pressed button.
      OffsetRect(&r, 0, open_item_ == i ? 1 : 0);
      Text(dc, item.Caption(), r, DT_CENTER, t.item_text, t.text_shadow, true);
    } else {
      // Info labels sit to the left, dim and without a shadow while inactive.
      Text(dc, item.Caption(), R(box), DT_LEFT, active ? t.text : t.inactive_text, t.text_shadow, active);
    }
    SelectObject(dc, old_font);
  }
}

// ---- Input --------------------------------------------------------------------------------

void SkinProvider::OpenItem(int index) {
  TitleBarItem& item = title_bar_->Items(index);
  // Without a menu, the click callback runs and no pressed state is shown.
  if (!item.DropdownMenu()) {
    if (item.on_click_) item.on_click_();
    return;
  }
  const FrameLayout l = Layout();
  // An item the layout found no room for opens no menu.
  if (index >= static_cast<int>(l.items.size()) || l.items[index].Empty()) return;
  RECT wr{};
  GetWindowRect(hwnd_, &wr);
  const Box& box = l.items[index];
  // The menu hangs from the item's bottom-left corner, bottom-right in right-to-left layouts.
  const bool rtl = GetWindowLongW(hwnd_, GWL_EXSTYLE) & WS_EX_LAYOUTRTL;
  // Screen coordinates; right-to-left windows anchor at the item's right edge.
  const int x = wr.left + (rtl ? box.right : box.left);
  const int y = wr.top + box.bottom;
  // Keeps the item drawn pressed during the modal menu loop.
  open_item_ = index;
  Repaint();
  HWND form = hwnd_;
  const UINT flags = TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON;
  if (TrackPopupSeam())
    TrackPopupSeam()(item.DropdownMenu(), flags, x, y, form);
  else
    TrackPopupMenu(item.DropdownMenu(), flags, x, y, 0, form, nullptr);
  // The menu's loop may have outlived the window.
  if (hwnd_ != form || !IsWindow(form)) return;
  // Back to normal only if the same window is still attached.
  open_item_ = -1;
  Repaint();
}

void SkinProvider::Click(FramePart part) {
  WPARAM command = 0;
  if (part == FramePart::kClose)
    command = SC_CLOSE;
  else if (part == FramePart::kMax)
    command = IsZoomed(hwnd_) ? SC_RESTORE : SC_MAXIMIZE;
  else if (part == FramePart::kMin)
    command = SC_MINIMIZE;
  // Posted, like the system menu's commands, so every way of closing takes the same path.
  if (command) PostMessageW(hwnd_, WM_SYSCOMMAND, command, 0);
}

// Every non-client message of a skinned window is handled here and nowhere else.
bool SkinProvider::OnMessage(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  // false means the caller handles the message as usual; only the attached window is handled here.
  if (hwnd != hwnd_ || !hwnd) return false;
  if (msg == WM_NCDESTROY) {
    // The window is going away: it is forgotten without its style being restored, and the message
    // still goes on to default handling.
    hwnd_ = nullptr;
    caption_stripped_ = false;
    return false;
  }
  if (!Skinned()) return false;
  const skin::SkinTheme& t = manager_->Theme();
  // The answer, and true: the message is the skin's.
  const auto answer = [result](LRESULT r) {
    *result = r;
    return true;
  };

  switch (msg) {
    case WM_NCCALCSIZE: {
      // With wp TRUE, rgrc[0] holds the proposed window rectangle and becomes the client
      // rectangle; otherwise lp is a plain RECT. It has to agree with the client box in
      // ComputeFrameLayout. Example: window {0,0,800,600}, border 4, title 30 gives client
      // {4,30,796,596}.
      RECT& r = wp ? reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : *reinterpret_cast<RECT*>(lp);
      const int b = IsZoomed(hwnd) ? 0 : t.border_width;
      r.left += b;
      // Clamped so a very small window gets an empty client area, not a negative one.
      r.right = std::max(r.left, r.right - b);
      r.top += t.title_height;
      r.bottom = std::max(r.top, r.bottom - b);
      return answer(0);
    }
    case WM_NCPAINT: {
      // Paints the whole frame through the window DC; the update region in wp is not used.
      HDC dc = GetWindowDC(hwnd);
      if (dc) {
        Paint(dc);
        ReleaseDC(hwnd, dc);
      }
      return answer(0);
    }
    case WM_NCACTIVATE:
      // Not passed to the default procedure, which would paint the standard caption; TRUE lets the
      // activation change go ahead.
      nc_active_ = wp != 0;
      Repaint();
      return answer(TRUE);
    case WM_SETTEXT:
    case WM_SETICON: {
      // The default procedure stores the text or icon first, then the frame is repainted to show
      // it.
      const LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      Repaint();
      return answer(r);
    }
    case WM_STYLECHANGING:
      // Someone else setting the style: keep their caption bits for later, not on the window.
      if (wp == static_cast<WPARAM>(GWL_STYLE) && !own_style_change_) {
        auto* ss = reinterpret_cast<STYLESTRUCT*>(lp);
        saved_caption_ = ss->styleNew & WS_CAPTION;
        ss->styleNew &= ~WS_CAPTION;
      }
      // Falls through to default handling, which applies the altered STYLESTRUCT.
      break;
    case WM_NCHITTEST: {
      // lp holds screen coordinates; GET_X_LPARAM keeps them signed for monitors left of or above
      // the primary one.
      const FrameHit hit = HitAt({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      switch (hit.part) {
        case FramePart::kClient: return answer(HTCLIENT);
        case FramePart::kCaption: return answer(HTCAPTION);
        case FramePart::kBorder: return answer(HTBORDER);
        case FramePart::kLeft: return answer(HTLEFT);
        case FramePart::kRight: return answer(HTRIGHT);
        case FramePart::kTop: return answer(HTTOP);
        case FramePart::kBottom: return answer(HTBOTTOM);
        case FramePart::kTopLeft: return answer(HTTOPLEFT);
        case FramePart::kTopRight: return answer(HTTOPRIGHT);
        case FramePart::kBottomLeft: return answer(HTBOTTOMLEFT);
        case FramePart::kBottomRight: return answer(HTBOTTOMRIGHT);
        case FramePart::kClose: return answer(HTCLOSE);
        case FramePart::kMax: return answer(HTMAXBUTTON);
        case FramePart::kMin: return answer(HTMINBUTTON);
        // Items report HTOBJECT; the button-down handler hit-tests again to find which item.
        case FramePart::kItem: return answer(HTOBJECT);
        case FramePart::kNowhere: return answer(HTNOWHERE);
      }
      return answer(HTNOWHERE);
    }
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
      const FrameHit hit = HitAt({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      // Capture routes the matching button-up, as a client WM_LBUTTONUP, here even if the pointer
      // leaves the window.
      if (hit.part == FramePart::kClose || hit.part == FramePart::kMax || hit.part == FramePart::kMin) {
        // Our own tracking: the default one would draw the standard buttons over ours.
        pressed_ = hit.part;
        pressed_over_ = true;
        SetCapture(hwnd);
        Repaint();
        // Answered here so the default procedure does not start its own caption-button tracking.
        return answer(0);
      }
      if (hit.part == FramePart::kItem) {
        // Items open on the press, not on the release.
        OpenItem(hit.item);
        return answer(0);
      }
      // Caption drags, borders and the client area go to default handling.
      break;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
      // Only while one of this class's own button presses is being tracked.
      if (pressed_ == FramePart::kNowhere) break;
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      // Under capture, coordinates are client-relative even outside the window; HitAt wants screen
      // coordinates.
      ClientToScreen(hwnd, &pt);
      const bool over = HitAt(pt).part == pressed_;
      if (msg == WM_MOUSEMOVE) {
        if (over != pressed_over_) {
          pressed_over_ = over;
          Repaint();
        }
        return answer(0);
      }
      const FramePart part = pressed_;
      // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED then finds no press and does not
      // repaint a second time.
      pressed_ = FramePart::kNowhere;
      ReleaseCapture();
      Repaint();
      // The command is only posted when the button is released over the button it was pressed on.
      if (over) Click(part);
      return answer(0);
    }
    case WM_CAPTURECHANGED:
      // Capture taken elsewhere cancels the press without a click.
      if (pressed_ != FramePart::kNowhere) {
        pressed_ = FramePart::kNowhere;
        Repaint();
      }
      break;
    case WM_NCMOUSEMOVE: {
      FrameHit hit = HitAt({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
      // Only caption buttons and items light up; any other part clears the hover.
      if (hit.part != FramePart::kClose && hit.part != FramePart::kMax && hit.part != FramePart::kMin &&
          hit.part != FramePart::kItem)
        hit = {};
      if (hit.part != hot_.part || hit.item != hot_.item) {
        hot_ = hit;
        Repaint();
      }
      // Each leave request ends after one WM_NCMOUSELEAVE, so it is renewed on every move.
      TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE | TME_NONCLIENT, hwnd, 0};
      TrackMouseEvent(&tme);
      break;
    }
    case WM_NCMOUSELEAVE:
      if (hot_.part != FramePart::kNowhere) {
        hot_ = {};
        Repaint();
      }
      break;
    case WM_GETMINMAXINFO: {
      // Maximised, the skinned window fills the work area exactly, its frame in view.
      DefWindowProcW(hwnd, msg, wp, lp);
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      MONITORINFO mi{sizeof mi};
      if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi)) {
        mmi->ptMaxPosition = {mi.rcWork.left - mi.rcMonitor.left, mi.rcWork.top - mi.rcMonitor.top};
        mmi->ptMaxSize = {mi.rcWork.right - mi.rcWork.left, mi.rcWork.bottom - mi.rcWork.top};
      }
      return answer(0);
    }
    case WM_SIZE:
    case WM_STYLECHANGED:
      // Changes made by this class are already redrawn by SkinChanged; the message still goes on
      // to default handling.
      if (!own_style_change_) RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      break;
    case WM_PRINT:
      if (lp & PRF_NONCLIENT) {
        // PrintWindow and friends: our frame, then the client area at its offset.
        HDC dc = reinterpret_cast<HDC>(wp);
        Paint(dc);
        const FrameLayout l = Layout();
        POINT old;
        // The client part is printed with the origin moved to the client corner, and without
        // PRF_NONCLIENT, so no standard frame is drawn over this one.
        OffsetViewportOrgEx(dc, l.client.left, l.client.top, &old);
        const LRESULT r = DefWindowProcW(hwnd, msg, wp, lp & ~PRF_NONCLIENT);
        SetViewportOrgEx(dc, old.x, old.y, nullptr);
        return answer(r);
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace lzg
