#include "gamewindow/placement.h"

#include <algorithm>
#include <limits>

namespace lzg {
namespace {
int Clamp32(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

int HalfRoundEven(int64_t n) {
  // floor(n / 2) and the remainder 0 or 1, also for negative n.
  int64_t q = n / 2;
  if (n % 2 != 0 && n < 0) --q;
  int64_t r = n - 2 * q;
  if (r != 0 && (q % 2 != 0)) ++q;
  return Clamp32(q);
}

int HalfTowardZero(int64_t n) { return Clamp32(n / 2); }

Point PresetPosition(int screen_w, int screen_h, int base_w, int base_h, int border_w, int border_h) {
  Point p;
  // Signed and strict, in 64 bits so that hostile configuration values cannot wrap.
  if (int64_t{screen_w} > int64_t{base_w} + border_w) {
    p.x = HalfRoundEven(int64_t{screen_w} - base_w - border_w);
  } else {
    p.x = Clamp32(-int64_t{HalfRoundEven(border_w)});
  }
  // The test counts the frame height and a margin of 6; the formula uses a fixed 50.
  if (int64_t{screen_h} > int64_t{base_h} + border_h + 6) {
    p.y = HalfRoundEven(int64_t{screen_h} - base_h - 50);
  } else {
    p.y = 0;
  }
  return p;
}

Point DialogPosition(int owner_left, int owner_top, int owner_client_w, int owner_client_h, int dialog_client_w,
                     int dialog_client_h) {
  Point p;
  p.x = Clamp32(int64_t{owner_left} + HalfTowardZero(int64_t{owner_client_w} - dialog_client_w));
  p.y = Clamp32(int64_t{owner_top} + HalfTowardZero(int64_t{owner_client_h} - dialog_client_h));
  return p;
}

Point CenterOn(const Rect& area, int width, int height, int min_left, int min_top) {
  // In 64 bits: window sizes from a configuration file may be anything.
  const auto axis = [](int start, int end, int size, int min) {
    int64_t v = int64_t{start} + (int64_t{end} - start - size) / 2;
    v = std::max<int64_t>(v, min);
    return static_cast<int>(std::min<int64_t>(v, std::numeric_limits<int>::max()));
  };
  return Point{axis(area.left, area.right, width, min_left), axis(area.top, area.bottom, height, min_top)};
}

namespace {
int64_t Overlap(int a0, int a1, int b0, int b1) { return std::max<int64_t>(0, int64_t{std::min(a1, b1)} - std::max(a0, b0)); }
// How far apart two intervals are (0 when they touch or overlap).
int64_t Gap(int a0, int a1, int b0, int b1) {
  return std::max<int64_t>({0, int64_t{b0} - a1, int64_t{a0} - b1});
}
}  // namespace

Rect WorkAreaFor(const Rect& window, const std::vector<Monitor>& monitors) {
  const Monitor* best = nullptr;
  int64_t best_area = 0;
  for (const Monitor& m : monitors) {
    const int64_t area = Overlap(window.left, window.right, m.bounds.left, m.bounds.right) *
                         Overlap(window.top, window.bottom, m.bounds.top, m.bounds.bottom);
    if (area > best_area) {
      best_area = area;
      best = &m;
    }
  }
  if (!best) {
    // Off every screen: the nearest one, by the squared distance between the rectangles.
    double best_distance = 0;
    for (const Monitor& m : monitors) {
      const double dx = static_cast<double>(Gap(window.left, window.right, m.bounds.left, m.bounds.right));
      const double dy = static_cast<double>(Gap(window.top, window.bottom, m.bounds.top, m.bounds.bottom));
      const double d = dx * dx + dy * dy;
      if (!best || d < best_distance) {
        best_distance = d;
        best = &m;
      }
    }
  }
  return best ? best->work : Rect{};
}

Point KeepInside(Point p, int width, int height, const Rect& area) {
  auto fit = [](int at, int size, int low, int high) {
    const int64_t last = int64_t{high} - std::max(size, 0);
    if (at > last) at = Clamp32(last);
    return std::max(at, low);  // larger than the area: its start
  };
  return Point{fit(p.x, width, area.left, area.right), fit(p.y, height, area.top, area.bottom)};
}

bool IsUsableClientSize(int width, int height, int all_width, int all_height) {
  return width > 0 && height > 0 && width <= all_width && height <= all_height;
}

}  // namespace lzg
