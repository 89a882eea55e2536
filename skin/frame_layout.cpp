#include "skin/frame_layout.h"

#include <algorithm>

namespace lzg::skin {

namespace {

// Corners of a resizable frame grab a little more than the border itself.
constexpr int kCornerGrip = 12;
constexpr int kEdgeInset = 4;  // between the border and the outermost caption button

}  // namespace

int FrameWidth(const SkinTheme& theme, bool maximized) { return maximized ? 0 : 2 * theme.border_width; }

int FrameHeight(const SkinTheme& theme, bool maximized) {
  return theme.title_height + (maximized ? 0 : theme.border_width);
}

FrameLayout ComputeFrameLayout(const FrameInput& in, const SkinTheme& theme) {
  FrameLayout l;
  l.border = in.maximized ? 0 : theme.border_width;
  const int b = l.border;
  l.title = {0, 0, in.width, theme.title_height};
  l.client = {b, theme.title_height, in.width - b, in.height - b};
  if (l.client.right < l.client.left) l.client.right = l.client.left;
  if (l.client.bottom < l.client.top) l.client.bottom = l.client.top;

  // Everything in the bar is centred on the band above the accent line, below the top
  // border (which a maximised window hides).
  const int band_top = in.maximized ? 0 : b / 2;
  const int band_bottom = theme.title_height - theme.accent_height;
  const auto centred = [&](int h) {
    const int top = band_top + (band_bottom - band_top - h) / 2;
    return std::pair{top, top + h};
  };

  // Caption buttons from the right: close, maximise/restore, minimise.
  int right = in.width - b - kEdgeInset;
  const std::pair<int, int> btn = centred(theme.button_height);  // top, bottom
  const auto place = [&](Box& box) {
    box = {right - theme.button_width, btn.first, right, btn.second};
    right = box.left - theme.button_spacing;
  };
  if (in.close_button) place(l.close);
  // Windows shows both boxes when either style bit is there (the other disabled); the
  // skin shows only what works.
  if (in.close_button && in.max_button) place(l.max);
  if (in.close_button && in.min_button) place(l.min);
  int right_limit = right + theme.button_spacing - in.item_margin;

  int left = b + 6;
  if (in.icon) {
    const auto [top, bottom] = centred(in.icon_size);
    l.icon = {left, top, left + in.icon_size, bottom};
    left = l.icon.right + in.item_margin;
  }

  l.items.assign(in.items.size(), Box{});
  const auto [item_top, item_bottom] = centred(theme.item_height);
  const auto width_of = [&](const ItemInput& it) {
    return std::max(0, it.text_width) + (it.button ? 2 * theme.item_padding : 0);
  };
  // Right items first: they hold the controls, and the left ones give way.
  for (size_t i = 0; i < in.items.size(); ++i) {
    if (!in.items[i].right) continue;
    const int w = width_of(in.items[i]);
    if (right_limit - w < left) continue;  // no room at all
    l.items[i] = {right_limit - w, item_top, right_limit, item_bottom};
    right_limit = l.items[i].left - in.item_margin;
  }
  for (size_t i = 0; i < in.items.size(); ++i) {
    if (in.items[i].right) continue;
    const int w = width_of(in.items[i]);
    const int r = std::min(left + w, right_limit);
    if (r - left < 8) continue;
    // Info items are as tall as the band, so their text centres like the caption's.
    l.items[i] = in.items[i].button ? Box{left, item_top, r, item_bottom} : Box{left, band_top, r, band_bottom};
    left = r + in.item_margin;
  }
  l.caption = {left, band_top, std::max(left, right_limit), band_bottom};
  return l;
}

FrameLayout Mirror(const FrameLayout& layout, int width) {
  FrameLayout m = layout;
  const auto flip = [width](Box& box) {
    if (box.Empty()) return;
    box = {width - box.right, box.top, width - box.left, box.bottom};
  };
  for (Box* box : {&m.client, &m.title, &m.icon, &m.close, &m.max, &m.min, &m.caption}) flip(*box);
  for (Box& box : m.items) flip(box);
  return m;
}

FrameHit HitTestFrame(const FrameLayout& l, const FrameInput& in, int x, int y) {
  if (x < 0 || y < 0 || x >= in.width || y >= in.height) return {};
  if (l.client.Contains(x, y)) return {FramePart::kClient};
  if (l.close.Contains(x, y)) return {FramePart::kClose};
  if (l.max.Contains(x, y)) return {FramePart::kMax};
  if (l.min.Contains(x, y)) return {FramePart::kMin};

  const int b = l.border;
  const bool on_left = x < b, on_right = x >= in.width - b, on_top = y < b, on_bottom = y >= in.height - b;
  if (b > 0 && (on_left || on_right || on_top || on_bottom)) {
    if (!in.sizable) return {FramePart::kBorder};
    const bool near_left = x < kCornerGrip, near_right = x >= in.width - kCornerGrip;
    const bool near_top = y < kCornerGrip, near_bottom = y >= in.height - kCornerGrip;
    if (near_top && near_left) return {FramePart::kTopLeft};
    if (near_top && near_right) return {FramePart::kTopRight};
    if (near_bottom && near_left) return {FramePart::kBottomLeft};
    if (near_bottom && near_right) return {FramePart::kBottomRight};
    if (on_left) return {FramePart::kLeft};
    if (on_right) return {FramePart::kRight};
    if (on_top) return {FramePart::kTop};
    return {FramePart::kBottom};
  }
  for (size_t i = 0; i < l.items.size() && i < in.items.size(); ++i)
    if (in.items[i].button && l.items[i].Contains(x, y)) return {FramePart::kItem, static_cast<int>(i)};
  if (l.title.Contains(x, y)) return {FramePart::kCaption};
  return {FramePart::kBorder};
}

}  // namespace lzg::skin
